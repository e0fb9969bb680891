#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include "main/mode.hpp"

namespace velmo {
namespace {

TEST(Paths, ComponentComparison) {
  EXPECT_TRUE(paths_equal(u"C:\\Games\\Velmo\\uninstall.exe", u"C:/Games//Velmo/./uninstall.exe"));
  EXPECT_FALSE(paths_equal(u"C:\\Games\\Velmo", u"C:\\Games\\velmo"));
  EXPECT_TRUE(path_starts_with(u"C:\\Games\\Velmo\\uninstall.exe", u"C:\\Games\\Velmo"));
  EXPECT_TRUE(path_starts_with(u"C:\\Games\\Velmo\\a\\b.exe", u"C:\\Games\\Velmo\\"));
  EXPECT_FALSE(path_starts_with(u"C:\\Games\\Velmo2\\uninstall.exe", u"C:\\Games\\Velmo"));
  EXPECT_FALSE(path_starts_with(u"C:\\Games", u"C:\\Games\\Velmo"));
  EXPECT_FALSE(path_starts_with(u"D:\\Games\\Velmo\\x", u"C:\\Games\\Velmo"));
  // An empty or relative base must not match an absolute path.
  EXPECT_FALSE(path_starts_with(u"C:\\Games\\Velmo\\x", u""));
  EXPECT_FALSE(path_starts_with(u"C:\\Games\\Velmo\\x", u"Velmo"));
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
