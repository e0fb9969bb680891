/*
 * Unit tests for the path helpers and for choosing the uninstall mode. paths_equal,
 * path_starts_with and relative_path split paths into a prefix and components, and leave every
 * name comparison to the function they are given. Each test passes either same_name_ascii, which
 * ignores ASCII letter case, or same_bytes, which compares exactly, and so shows that letter case
 * is decided by that comparison alone. Most tests run a table of cases in a loop, and SCOPED_TRACE
 * names the failing pair.
 */
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include "main/mode.hpp"

namespace velmo {
namespace {

// Stands in here for Windows' comparison of names (equals_ordinal_ignore_case:
// ordinal, ignoring case); ASCII letters are all the cases below need.
bool same_name_ascii(std::u16string_view a, std::u16string_view b) {
  // Only a–z are folded. Every other unit, non-ASCII letters included, passes through unchanged,
  // so this is a narrower rule than the system's own.
  const auto upper = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
  };
  // The lengths are checked first, so the loop below can index both views with the same i.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// This compares exact units, with no case folding. It is used to show that separators are still
// normalized while letter case is not: "C:\\Velmo" equals "C:/Velmo", but not "C:\\velmo".
bool same_bytes(std::u16string_view a, std::u16string_view b) { return a == b; }

TEST(Paths, EqualityComparesComponentsByTheGivenNameComparison) {
  struct Case {
    std::u16string_view a, b;
    bool equal;
  };
  // A trailing separator, doubled separators and "." steps are ignored. The "serv\\ershare" case
  // shows that whole components are compared, not the joined text. The "C:Games" case shows that a
  // drive-relative path never equals a rooted one.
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
    // The trace builds narrow strings by converting each UTF-16 unit to a char. It is readable
    // here because every case is ASCII.
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " | " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(paths_equal(c.a, c.b, same_name_ascii), c.equal);
    // Both argument orders are checked, so the equality must be symmetric for every case.
    EXPECT_EQ(paths_equal(c.b, c.a, same_name_ascii), c.equal);
  }
  // Letter case is the comparison's alone, the prefix's included.
  EXPECT_TRUE(paths_equal(u"C:\\Velmo", u"C:/Velmo", same_bytes));
  EXPECT_FALSE(paths_equal(u"C:\\Velmo", u"C:\\velmo", same_bytes));
  // The drive letter also goes through the given comparison, so with exact comparison "C:" and
  // "c:" differ.
  EXPECT_FALSE(paths_equal(u"C:\\Velmo", u"c:\\Velmo", same_bytes));
}

TEST(Paths, PrefixTestComparesComponentsByTheGivenNameComparison) {
  struct Case {
    std::u16string_view path, base;
    bool inside;
  };
  // A path equal to its base counts as inside. "Velmo2" is not inside "Velmo" because whole
  // components are compared, not text prefixes.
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
    // The path comes first and the base second. The test is not symmetric, so the order matters:
    // "C:\\Games" is not inside "C:\\Games\\Velmo".
    EXPECT_EQ(path_starts_with(c.path, c.base, same_name_ascii), c.inside);
  }
}

TEST(Paths, RelativePathBetweenFoldersOfOneVolume) {
  struct Case {
    std::u16string_view from, to;
    std::optional<std::u16string_view> relative;
  };
  // In the first case the shared components are C:, Users, Ivan and AppData. FROM has two more
  // (Roaming, kovrun), which gives "..\\..", followed by TO's remaining
  // Local\\Temp\\velmo-minecraft-12.zip. Output always uses backslashes, and identical folders
  // give ".".
  const Case cases[] = {
      {u"C:\\Users\\Ivan\\AppData\\Roaming\\kovrun",
       u"C:\\Users\\Ivan\\AppData\\Local\\Temp\\velmo-minecraft-12.zip",
       u"..\\..\\Local\\Temp\\velmo-minecraft-12.zip"},
      // Names compare as the system compares them; TO's spelling is kept.
      {u"c:\\users\\IVAN\\appdata\\roaming", u"C:\\Users\\Ivan\\AppData\\Local\\a.zip",
       u"..\\Local\\a.zip"},
      {u"C:/a/b/", u"C:\\a\\.\\c//x.zip", u"..\\c\\x.zip"},
      {u"C:\\a\\b", u"C:\\A\\B\\", u"."},
      {u"C:\\a", u"C:\\a\\b\\c.zip", u"b\\c.zip"},
      {u"C:\\a\\b\\c", u"C:\\a", u"..\\.."},
      {u"C:\\", u"C:\\x.zip", u"x.zip"},
      {u"C:\\a", u"C:\\", u".."},
      {u"C:\\Games\\Velmo", u"C:\\Games\\Velmo2\\x", u"..\\Velmo2\\x"},
      {u"\\\\server\\share\\a", u"//SERVER/share/b/x.zip", u"..\\b\\x.zip"},
      // Nothing between volumes, from or to a relative path, through a ".." step, or
      // with a device or verbatim prefix.
      {u"C:\\a", u"D:\\a\\x.zip", std::nullopt},
      {u"\\\\server\\share\\a", u"\\\\server\\other\\a", std::nullopt},
      {u"C:\\a", u"\\\\server\\share\\a", std::nullopt},
      {u"a\\b", u"C:\\a\\x.zip", std::nullopt},
      {u"C:\\a", u"C:x.zip", std::nullopt},
      {u"C:\\a", u"\\a\\x.zip", std::nullopt},
      {u"C:\\a", u"", std::nullopt},
      {u"C:\\a\\..\\b", u"C:\\b\\x.zip", std::nullopt},
      {u"C:\\a", u"C:\\a\\..\\x.zip", std::nullopt},
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\b", std::nullopt},
      {u"\\\\.\\C:\\a", u"\\\\.\\C:\\b", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from.begin(), c.from.end()) + " -> " +
                 std::string(c.to.begin(), c.to.end()));
    EXPECT_EQ(relative_path(c.from, c.to, same_name_ascii), c.relative);
  }
  // Letter case is the comparison's alone.
  EXPECT_EQ(relative_path(u"C:\\Users\\IVAN\\x", u"C:\\Users\\Ivan\\y", same_bytes),
            u"..\\..\\Ivan\\y");
}

TEST(Paths, Join) {
  EXPECT_EQ(join_path(u"C:\\Games", u"Velmo"), u"C:\\Games\\Velmo");
  // A base that already ends in a separator gets no second one, and an empty base returns the name
  // alone.
  EXPECT_EQ(join_path(u"C:\\", u"Velmo"), u"C:\\Velmo");
  EXPECT_EQ(join_path(u"", u"Velmo"), u"Velmo");
}

TEST(Mode, ChoiceFromArgumentsAndName) {
  struct Case {
    std::vector<std::u16string> args;
    std::optional<std::u16string> exe;
    bool uninstall;
  };
  // The flag counts only as exactly "--uninstall", case-sensitive, and it counts even as the first
  // argument. Otherwise the executable's stem must equal "uninstall" ignoring case.
  // "uninstall.old.exe" has the stem "uninstall.old", and a path with no file name, or no path at
  // all, gives false.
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
  // Only the last extension is removed. A name whose only dot is its first character keeps the
  // whole name.
  EXPECT_EQ(file_stem(u"C:\\a\\.profile"), u".profile");
  EXPECT_EQ(file_stem(u"C:\\a\\b.c.d"), u"b.c");
  EXPECT_EQ(file_stem(u"C:\\a\\noext"), u"noext");
  // A root path has no file name, so no stem is returned.
  EXPECT_EQ(file_stem(u"C:\\"), std::nullopt);
}

}  // namespace
}  // namespace velmo
