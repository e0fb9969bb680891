// Paths compared as Windows compares them: the system's own comparison of names
// (ordinal, ignoring case) under the component parser.
#include "platform/paths_win.hpp"

#include <gtest/gtest.h>

#include "platform/text_win.hpp"

namespace velmo {
namespace {

TEST(PathsWin, NamesCompareOrdinallyIgnoringCase) {
  struct Case {
    std::u16string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {u"Velmo", u"vELMO", true},
      {u"uninstall.exe", u"UNINSTALL.EXE", true},
      {u"\u00e4\u00f6\u00fc", u"\u00c4\u00d6\u00dc", true},  // äöü, ÄÖÜ
      {u"\u03c9\u0434", u"\u03a9\u0414", true},              // Greek and Cyrillic
      {u"stra\u00dfe", u"STRASSE", false},                   // ordinal: no expansion
      {u"Ve\u0301lmo", u"V\u00e9lmo", false},                // ordinal: no normalisation
      {u"Velmo", u"Velmo2", false},
      {u"", u"", true},
      {u"", u"a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(as_wide(c.a)) + " | " + narrow(as_wide(c.b)));
    EXPECT_EQ(same_path_name(c.a, c.b), c.same);
    EXPECT_EQ(same_path_name(c.b, c.a), c.same);
  }
}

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
