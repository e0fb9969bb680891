#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include "main/mode.hpp"

namespace velmo {
namespace {

// Stands in here for Windows' comparison of names (equals_ordinal_ignore_case:
// ordinal, ignoring case); ASCII letters are all the cases below need.
bool same_name_ascii(std::u16string_view a, std::u16string_view b) {
  const auto upper = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool same_bytes(std::u16string_view a, std::u16string_view b) { return a == b; }

TEST(Paths, EqualityComparesComponentsByTheGivenNameComparison) {
  struct Case {
    std::u16string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {u"C:\\Games\\Velmo\\uninstall.exe", u"C:/Games//Velmo/./uninstall.exe", true},
      {u"C:\\Games\\Velmo\\uninstall.exe", u"c:\\games\\velmo\\UNINSTALL.EXE", true},
      {u"C:\\Games\\Velmo\\", u"C:\\Games\\Velmo", true},
      {u"C:\\Games\\Velmo", u"C:\\Games\\Velmo2", false},
      {u"C:\\Games\\Velmo", u"C:\\Games", false},
      {u"C:\\Games", u"D:\\Games", false},
      {u"C:\\Games", u"C:Games", false},
      {u"\\\\Server\\Share\\x", u"//server/SHARE/X", true},
      {u"\\\\server\\share\\x", u"\\\\server\\other\\x", false},
      {u"\\\\server\\share\\x", u"\\\\serv\\ershare\\x", false},
      {u"\\\\?\\C:\\Velmo", u"\\\\?\\c:\\VELMO", true},
      {u"\\\\?\\C:\\a/b", u"\\\\?\\C:\\a\\b", false},  // "/" is part of a name there
      {u"\\\\?\\C:\\Velmo", u"C:\\Velmo", false},
      // Windows takes the "UNC" of a "\\?\UNC\" path in any letter case.
      {u"\\\\?\\UNC\\server\\share\\x", u"\\\\?\\unc\\SERVER\\share\\X", true},
      {u"", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " | " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(paths_equal(c.a, c.b, same_name_ascii), c.equal);
    EXPECT_EQ(paths_equal(c.b, c.a, same_name_ascii), c.equal);
  }
  // Letter case is the comparison's alone, the prefix's included.
  EXPECT_TRUE(paths_equal(u"C:\\Velmo", u"C:/Velmo", same_bytes));
  EXPECT_FALSE(paths_equal(u"C:\\Velmo", u"C:\\velmo", same_bytes));
  EXPECT_FALSE(paths_equal(u"C:\\Velmo", u"c:\\Velmo", same_bytes));
}

TEST(Paths, PrefixTestComparesComponentsByTheGivenNameComparison) {
  struct Case {
    std::u16string_view path, base;
    bool inside;
  };
  const Case cases[] = {
      {u"C:\\Games\\Velmo\\uninstall.exe", u"C:\\Games\\Velmo", true},
      {u"c:\\games\\velmo\\uninstall.exe", u"C:\\Games\\Velmo", true},
      {u"C:/Games/Velmo/a/b.exe", u"C:\\Games\\Velmo\\", true},
      {u"C:\\Games\\Velmo", u"C:\\GAMES\\VELMO", true},
      {u"\\\\SERVER\\share\\Velmo\\x", u"//server/share/velmo", true},
      {u"C:\\Games\\Velmo2\\uninstall.exe", u"C:\\Games\\Velmo", false},
      {u"C:\\Games", u"C:\\Games\\Velmo", false},
      {u"D:\\Games\\Velmo\\x", u"C:\\Games\\Velmo", false},
      // An empty or relative base must not match an absolute path.
      {u"C:\\Games\\Velmo\\x", u"", false},
      {u"C:\\Games\\Velmo\\x", u"Velmo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + " | " +
                 std::string(c.base.begin(), c.base.end()));
    EXPECT_EQ(path_starts_with(c.path, c.base, same_name_ascii), c.inside);
  }
}

TEST(Paths, Join) {
  EXPECT_EQ(join_path(u"C:\\Games", u"Velmo"), u"C:\\Games\\Velmo");
  EXPECT_EQ(join_path(u"C:\\", u"Velmo"), u"C:\\Velmo");
  EXPECT_EQ(join_path(u"", u"Velmo"), u"Velmo");
}

TEST(Mode, ChoiceFromArgumentsAndName) {
  struct Case {
    std::vector<std::u16string> args;
    std::optional<std::u16string> exe;
    bool uninstall;
  };
  const Case cases[] = {
      {{u"setup.exe", u"--uninstall"}, u"C:\\x\\setup.exe", true},
      {{u"--uninstall"}, u"C:\\x\\setup.exe", true},
      {{u"a", u"--Uninstall"}, u"C:\\x\\setup.exe", false},
      {{u"a", u"-uninstall"}, u"C:\\x\\setup.exe", false},
      {{u"a", u"/uninstall"}, u"C:\\x\\setup.exe", false},
      {{u"a"}, u"C:\\x\\uninstall.exe", true},
      {{u"a"}, u"C:\\x\\Uninstall.exe", true},
      {{u"a"}, u"C:\\x\\UNINSTALL.EXE", true},
      {{u"a"}, u"C:\\x\\uninstall", true},
      {{u"a"}, u"C:\\x\\uninstall.old.exe", false},
      {{u"a"}, u"C:\\x\\uninstaller.exe", false},
      {{u"a"}, u"C:\\x\\setup.exe", false},
      {{u"a"}, std::nullopt, false},
      {{u"a"}, u"C:\\", false},
      {{u"a"}, u"C:\\x\\..", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_uninstall_mode(c.args, c.exe), c.uninstall)
        << (c.exe ? std::string(c.exe->begin(), c.exe->end()) : "(none)");
  }
}

TEST(Mode, FileStem) {
  EXPECT_EQ(file_stem(u"C:\\a\\.profile"), u".profile");
  EXPECT_EQ(file_stem(u"C:\\a\\b.c.d"), u"b.c");
  EXPECT_EQ(file_stem(u"C:\\a\\noext"), u"noext");
  EXPECT_EQ(file_stem(u"C:\\"), std::nullopt);
}

}  // namespace
}  // namespace velmo
