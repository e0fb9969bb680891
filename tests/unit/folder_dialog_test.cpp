// The folder dialog's start folder as text: the install folder's parent, and the
// "\\?\" prefix the shell cannot parse.
#include "main/folder_dialog.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text.hpp"

namespace velmo {
namespace {

TEST(FolderDialogParent, Table) {
  struct Case {
    std::u16string_view install_dir;
    std::optional<std::u16string_view> parent;
  };
  const Case cases[] = {
      {u"C:\\Games\\Velmo", u"C:\\Games"},
      {u"C:\\Games\\Velmo\\", u"C:\\Games"},
      {u"C:\\Games\\Velmo\\\\\\", u"C:\\Games"},
      {u"C:\\Games\\\\Velmo", u"C:\\Games"},
      {u"C:\\Games\\Velmo\\.", u"C:\\Games"},
      {u"C:/Games/Velmo", u"C:/Games"},
      {u"C:/Games/Velmo/", u"C:/Games"},
      {u"C:\\Velmo", u"C:\\"},
      {u"C:\\Velmo\\", u"C:\\"},
      {u"C:/Velmo/", u"C:/"},
      {u"C:\\", std::nullopt},
      {u"C:\\\\", std::nullopt},
      {u"C:/", std::nullopt},
      {u"C:", std::nullopt},
      {u"\\\\server\\share", std::nullopt},
      {u"\\\\server\\share\\", std::nullopt},
      {u"\\\\server\\share\\Velmo", u"\\\\server\\share\\"},
      {u"\\\\server\\share\\Velmo\\", u"\\\\server\\share\\"},
      {u"//server/share/Velmo/", u"//server/share/"},
      {u"\\\\?\\C:\\Games\\Velmo", u"\\\\?\\C:\\Games"},
      {u"\\\\?\\C:\\Games\\Velmo\\", u"\\\\?\\C:\\Games"},
      {u"\\\\?\\C:\\Velmo\\", u"\\\\?\\C:\\"},
      {u"\\\\?\\C:\\", std::nullopt},
      {u"\\\\?\\C:\\Games/Velmo/", u"\\\\?\\C:\\"},  // "/" is part of a name there
      {u"\\\\?\\UNC\\server\\share\\Velmo\\", u"\\\\?\\UNC\\server\\share\\"},
      {u"\\\\?\\UNC\\server\\share\\", std::nullopt},
      {u"\\\\?\\unc\\server\\share\\", std::nullopt},
      {u"C:\\Games\\..", std::nullopt},
      {u"Programs\\Velmo\\", u"Programs"},
      {u"Velmo", std::nullopt},
      {u"Velmo\\", std::nullopt},
      {u"\\Velmo", u"\\"},
      {u"\\", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> parent = folder_dialog_parent(c.install_dir);
    // The expected view is turned into an owned optional string so both sides compare as the same
    // type.
    EXPECT_EQ(parent, c.parent ? std::optional<std::u16string>(*c.parent) : std::nullopt)
        << utf16_to_utf8(c.install_dir) << " gave " << (parent ? utf16_to_utf8(*parent) : "none");
  }
}

TEST(FolderDialogParent, VerbatimPrefixRemoved) {
  struct Case {
    std::u16string_view path, shown;
  };
  const Case cases[] = {
      {u"\\\\?\\C:\\Games", u"C:\\Games"},
      {u"\\\\?\\C:\\", u"C:\\"},
      {u"\\\\?\\UNC\\server\\share\\", u"\\\\server\\share\\"},
      {u"\\\\?\\UNC\\server\\share\\Games", u"\\\\server\\share\\Games"},
      {u"\\\\?\\unc\\server\\share\\Games", u"\\\\server\\share\\Games"},
      {u"C:\\Games", u"C:\\Games"},
      {u"\\\\server\\share\\", u"\\\\server\\share\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_verbatim_prefix(c.path), c.shown) << utf16_to_utf8(c.path);
  }
}

}  // namespace
}  // namespace velmo
