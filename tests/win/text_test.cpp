// Windows' ordinal comparison ignoring case, as the system compares file names and
// orders environment names.
#include "platform/text_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace velmo {
namespace {

// Each UTF-16 unit upper-cased by the system's table (also beyond ASCII), then
// compared as a number: so '_' sorts after every letter, and there is neither
// expansion nor normalisation.
TEST(TextWin, OrdinalComparisonIgnoringCase) {
  const struct {
    std::u16string_view a, b;
    int order;
  } cases[] = {
      {u"Velmo", u"vELMO", 0},
      {u"uninstall.exe", u"UNINSTALL.EXE", 0},
      {u"\u00e4\u00f6\u00fc", u"\u00c4\u00d6\u00dc", 0},  // äöü, ÄÖÜ
      {u"\u03c9\u0434", u"\u03a9\u0414", 0},              // Greek and Cyrillic
      {u"stra\u00dfe", u"STRASSE", 1},                    // ß (0xDF) stays one unit
      {u"Ve\u0301lmo", u"V\u00e9lmo", -1},                // no normalisation
      {u"Path", u"P_X", -1},                              // 'A' (0x41) before '_' (0x5F)
      {u"pa", u"P_", -1},                                 // 'a' is taken as 'A', never as 0x61
      {u"VELMO_X", u"velmoa", 1},
      {u"\u00e9", u"\u00ca", -1},  // é as É (0xC9) before Ê (0xCA)
      {u"=C:", u"=::", 1},
      {u"=D:", u"ALLUSERSPROFILE", -1},
      {u"Velmo", u"Velmo2", -1},  // a text before the longer texts it begins
      {u"VELMO_SELF_DELETE_DIR", u"VELMO_SELF_DELETE_EXE", -1},
      {u"", u"", 0},
      {u"", u"a", -1},
  };
  const auto sign = [](int n) { return (n > 0) - (n < 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(as_wide(c.a)) + " | " + narrow(as_wide(c.b)));
    EXPECT_EQ(sign(compare_ordinal_ignore_case(c.a, c.b)), c.order);
    EXPECT_EQ(sign(compare_ordinal_ignore_case(c.b, c.a)), -c.order);
    EXPECT_EQ(equals_ordinal_ignore_case(c.a, c.b), c.order == 0);
    EXPECT_EQ(equals_ordinal_ignore_case(c.b, c.a), c.order == 0);
  }
}

// What an ANSI program (the system's tar) gets whole, with the code page of the
// tests' locale, 1252: a character the code page lacks fails, also where the
// system would put a look-alike in its place.
TEST(TextWin, WhatSurvivesTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  const struct {
    std::u16string_view text;
    bool survives;
  } cases[] = {
      {u"C:\\Users\\Public\\velmo-minecraft-12.zip", true},
      {u"C:\\Users\\Ren\u00e9e \u20ac", true},          // é and € are in 1252
      {u"C:\\\u0100.tar", false},                       // Ā would become A
      {u"C:\\Users\\\u0418\u0432\u0430\u043d", false},  // Cyrillic
      {u"C:\\\u4e2d\u6587", false},
      {u"C:\\\U0001F600", false},
      {u"C:\\\xD800x", false},  // an unpaired surrogate
      {u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(as_wide(c.text)));
    EXPECT_EQ(survives_ansi_code_page(c.text), c.survives);
  }
}

}  // namespace
}  // namespace velmo
