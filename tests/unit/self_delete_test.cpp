// The self-delete slot, the cmd argument text and the child's environment.
#include "install/self_delete.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SelfDeleteSlot, TakeEmptiesAndStoreReplaces) {
  EXPECT_FALSE(take_pending_self_delete());
  store_pending_self_delete({"C:/first/uninstall.exe", "C:/first"});
  store_pending_self_delete({"C:/second/uninstall.exe", ""});
  const auto taken = take_pending_self_delete();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->exe_path, "C:/second/uninstall.exe");
  EXPECT_TRUE(taken->dir_to_remove.empty());
  EXPECT_FALSE(take_pending_self_delete());
}

TEST(SelfDeleteCommand, ArgumentTextNamesTheVariables) {
  EXPECT_EQ(self_delete_arguments(false),
            u"/V:OFF /C ping 127.0.0.1 -n 3 >nul & del /f /q \"%VELMO_SELF_DELETE_EXE%\"");
  EXPECT_EQ(self_delete_arguments(true),
            u"/V:OFF /C ping 127.0.0.1 -n 3 >nul & del /f /q \"%VELMO_SELF_DELETE_EXE%\""
            u" & rmdir \"%VELMO_SELF_DELETE_DIR%\"");
}

TEST(SelfDeleteCommand, PercentNames) {
  const struct {
    std::u16string_view text;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"C:\\Velmo\\uninstall.exe", {}},
      {u"C:\\%PATH%\\Velmo", {u"PATH"}},
      {u"C:\\50%off%x\\Velmo", {u"off"}},
      {u"C:\\a%b%c%d\\Velmo", {u"b", u"c"}},  // every neighbouring pair
      {u"C:\\%%\\x", {}},
      {u"C:\\%CD:~0,2%\\x", {u"CD", u"CD:~0,2"}},
      {u"C:\\%=C:%\\x", {u"=C", u"=C:"}},
      {u"C:\\100%\\x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_names(c.text), c.names) << std::string(c.text.begin(), c.text.end());
  }
}

std::u16string block_of(const std::vector<std::u16string>& strings) {
  std::u16string block;
  for (const auto& s : strings) block += s + u'\0';
  return block + u'\0';
}

// Windows' name order for ASCII names: each unit upper-cased, then compared as a
// number (the Windows build asks the system, which does the same for every unit).
int compare_upper_ordinal(std::u16string_view a, std::u16string_view b) {
  const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

TEST(SelfDeleteCommand, EnvironmentBlockSplitsAndRebuilds) {
  const std::vector<std::u16string> strings{u"=C:=C:\\x", u"Keep=a=b", u"Off=1", u"Path=C:\\w"};
  EXPECT_EQ(environment_strings(block_of(strings)), strings);
  EXPECT_EQ(environment_strings(std::u16string(2, u'\0')), std::vector<std::u16string>{});
  EXPECT_EQ(environment_block(strings, {u"OFF"}, {{u"path", u"D:\\y"}}, compare_upper_ordinal),
            block_of({u"=C:=C:\\x", u"Keep=a=b", u"path=D:\\y"}));
  EXPECT_EQ(environment_block({}, {}, {}, compare_upper_ordinal), std::u16string(1, u'\0'));
}

// The block is sorted by name, case ignored, each unit compared upper-cased:
// '_' (0x5F) then sorts after every letter, and "=X:" entries come first. The
// added variables take their places among the others.
TEST(SelfDeleteCommand, EnvironmentBlockIsSortedByNameIgnoringCase) {
  const std::vector<std::u16string> parent{
      u"windir=C:\\windows",    u"VELMO_SELF_DELETE_EXEC=1", u"velmoa=2",
      u"=C:=C:\\x",             u"Velmo_Self_Delete_Dis=3",  u"VELMO-X=4",
      u"VELMO=5",               u"P_X=6",                    u"=::=::\\",
      u"Path=C:\\w",            u"VELMO_SELF_DELETE_E=7",    u"ALLUSERSPROFILE=8",
      u"Velmo_Self_Delete_F=9", u"=D:=D:\\y"};
  const auto env =
      self_delete_environment(parent, u"C:\\V\\u.exe", u"C:\\V", compare_upper_ordinal);
  ASSERT_TRUE(env);
  EXPECT_EQ(environment_strings(*env),
            (std::vector<std::u16string>{
                u"=::=::\\", u"=C:=C:\\x", u"=D:=D:\\y", u"ALLUSERSPROFILE=8",
                u"Path=C:\\w", u"P_X=6",  // 'A' before '_'
                u"VELMO=5",               // a name before the longer names it begins
                u"VELMO-X=4",             // '-' after the name's end, whatever '=' would say
                u"velmoa=2",              // 'A' before '_', whatever the case
                u"VELMO_SELF_DELETE_DIR=C:\\V", u"Velmo_Self_Delete_Dis=3",
                u"VELMO_SELF_DELETE_E=7", u"VELMO_SELF_DELETE_EXE=C:\\V\\u.exe",
                u"VELMO_SELF_DELETE_EXEC=1", u"Velmo_Self_Delete_F=9", u"windir=C:\\windows"}));
}

TEST(SelfDeleteCommand, EnvironmentCarriesPathsUnchanged) {
  const std::vector<std::u16string> parent{u"OFF=f", u"Other=1", u"PATH=C:\\w",
                                           u"VELMO_SELF_DELETE_DIR=stale"};
  const std::u16string exe = u"C:\\My Games\\50%off%x\\Velmo\\uninstall.exe";
  const std::u16string dir = u"C:\\My Games\\50%off%x\\Velmo";
  auto env = self_delete_environment(parent, exe, dir, compare_upper_ordinal);
  ASSERT_TRUE(env);
  EXPECT_EQ(*env, block_of({u"Other=1", u"PATH=C:\\w", u"VELMO_SELF_DELETE_DIR=" + dir,
                            u"VELMO_SELF_DELETE_EXE=" + exe}));
  // No folder: no folder variable, and a stale one from the parent is not passed on.
  env = self_delete_environment(parent, u"C:\\x y\\uninstall.exe", u"", compare_upper_ordinal);
  ASSERT_TRUE(env);
  EXPECT_EQ(*env, block_of({u"OFF=f", u"Other=1", u"PATH=C:\\w",
                            u"VELMO_SELF_DELETE_EXE=C:\\x y\\uninstall.exe"}));
  // A lone surrogate stays as it is, so the command names that very file.
  const std::u16string lone = std::u16string(u"C:\\a") + char16_t(0xD800) + u"\\u.exe";
  env = self_delete_environment({}, lone, u"", compare_upper_ordinal);
  ASSERT_TRUE(env);
  EXPECT_EQ(*env, block_of({u"VELMO_SELF_DELETE_EXE=" + lone}));
}

TEST(SelfDeleteCommand, PathNamingAVariableThatCantBeLeftOutGetsNoEnvironment) {
  const std::u16string_view folders[] = {
      u"C:\\%velmo_self_delete_exe%", u"C:\\%VELMO_SELF_DELETE_DIR%", u"C:\\%CD%",
      u"C:\\%errorlevel%",           u"C:\\%RANDOM:~0,1%",          u"C:\\a%DATE%b%TIME%",
      u"C:\\%__CD__%"};
  for (std::u16string_view folder : folders) {
    const std::u16string exe = std::u16string(folder) + u"\\u.exe";
    EXPECT_FALSE(self_delete_environment({}, exe, u"", compare_upper_ordinal));
    EXPECT_FALSE(self_delete_environment({}, u"C:\\V\\u.exe", folder, compare_upper_ordinal));
  }
  EXPECT_TRUE(
      self_delete_environment({}, u"C:\\%CDX%\\u.exe", u"C:\\%DATES%", compare_upper_ordinal));
}

}  // namespace
}  // namespace velmo
