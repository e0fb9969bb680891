/*
 * Runs is_product_folder_name over a table of UTF-16 paths. A path passes when its last component,
 * after trailing separators and "." are dropped, is the product name in any ASCII case with either
 * slash. Roots, drive-only, empty, "..", changed letters, an added combining accent and UNC share
 * roots fail.
 */
#include "install/folder_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

TEST(FolderName, LastComponentIsTheProductNameInAnyAsciiCase) {
  struct Case {
    std::u16string_view path;
    bool passes;
  };
  const Case cases[] = {
      {u"C:\\Games\\Velmo", true},
      {u"D:\\Games\\velmo", true},
      {u"D:\\Games\\VELMO", true},
      {u"D:\\Games\\Velmo\\", true},
      {u"D:\\Games\\Velmo\\.", true},
      {u"D:\\Games\\Velmo\\.\\\\", true},
      {u"D:/Games/vElMo/", true},
      {u"Velmo", true},
      {u"\\\\?\\C:\\Velmo", true},
      {u"D:\\Games\\Velmo2", false},
      {u"D:\\Games\\Velm", false},
      {u"D:\\Games\\Velmo\\..", false},
      {u"C:\\", false},
      {u"C:", false},
      {u"", false},
      {u".", false},
      {u"\\\\server\\share", false},
      {u"\\\\server\\share\\Velmo", true},
      {u"\\\\?\\UNC\\server\\Velmo", false},  // a share, not a folder
      {u"\\\\?\\unc\\server\\Velmo", false},
      {u"\\\\?\\unc\\server\\share\\Velmo", true},
      {u"D:\\Games\\Ve\u0301lmo", false},
  };
  for (const auto& c : cases) {
    // The message narrows each UTF-16 unit to a char, which reads well for these ASCII paths.
    EXPECT_EQ(is_product_folder_name(c.path), c.passes)
        << std::string(c.path.begin(), c.path.end());
  }
}

}  // namespace
}  // namespace velmo
