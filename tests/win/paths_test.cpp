// Paths compared as Windows compares them: the system's own comparison of names
// (ordinal, ignoring case; see text_test.cpp) under the component parser.
#include "platform/paths_win.hpp"

#include <gtest/gtest.h>

#include "platform/text_win.hpp"

namespace velmo {
namespace {

TEST(PathsWin, PathsInOtherLetterCaseAndSeparators) {
  const std::filesystem::path dir = LR"(C:\Users\Me\AppData\Local\Programs\Velmo)";
  const std::filesystem::path typed = LR"(c:\users\me\appdata\local\programs\velmo\uninstall.exe)";
  EXPECT_TRUE(same_path(typed, dir / L"Uninstall.exe"));
  EXPECT_TRUE(same_path(LR"(C:/USERS/ME/AppData/Local/Programs/VELMO)", dir));
  EXPECT_FALSE(same_path(typed, dir));
  EXPECT_TRUE(path_within(typed, dir));
  EXPECT_TRUE(path_within(dir, LR"(c:\users\me)"));
  EXPECT_FALSE(path_within(typed, LR"(C:\Users\Me\AppData\Local\Programs\Velmo2)"));
  EXPECT_FALSE(path_within(typed, L""));
}

}  // namespace
}  // namespace velmo
