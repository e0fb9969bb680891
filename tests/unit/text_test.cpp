/*
 * Checks the text and process helpers as plain functions, with no shared state: UTF-16 to UTF-8
 * conversion, UTF-8 validation and lossy decoding, trimming Unicode white space, formatting OS
 * error messages, quoting command-line arguments, and finding a program along a search path. Most
 * tests are tables of input and expected output.
 */
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace velmo {
namespace {

// Each unpaired surrogate becomes one U+FFFD (EF BF BD). For D800 D800 DC00, the first D800 has no
// low partner and is replaced, while the second pairs with DC00 into U+10000 (F0 90 80 80). A low
// surrogate before a high one is two replacements.
TEST(Text, Utf16ToUtf8ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"C:\\Games", "C:\\Games"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xef\xbf\xbd" "b"},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
       "\xef\xbf\xbd\xf0\x90\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.in), c.out);
}

// Invalid inputs are a byte never used in UTF-8, a lead byte cut short, an encoded surrogate and
// an overlong form.
TEST(Text, Utf8Validation) {
  EXPECT_TRUE(is_valid_utf8("plain \xc3\xa9 \xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // encoded surrogate
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  // Lossy decoding turns the bad byte into one U+FFFD and keeps the bytes around it.
  EXPECT_EQ(utf8_to_utf16("a\xff" "b"), u"a\uFFFDb");
}

TEST(Text, TrimUnicodeWhiteSpace) {
  EXPECT_EQ(trim_unicode_white_space(" \t1.2.3\r\n"), "1.2.3");
  EXPECT_EQ(trim_unicode_white_space("\xc2\xa0x\xe3\x80\x80"), "x");       // U+00A0, U+3000
  EXPECT_EQ(trim_unicode_white_space("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // U+200B is not
  // U+0085 counts as white space here, so this trims to nothing.
  EXPECT_EQ(trim_unicode_white_space(" \xc2\x85 "), "");
}

TEST(Text, OsErrorFormat) {
  EXPECT_EQ(format_os_error("Access is denied.\r\n", 5), "Access is denied. (os error 5)");
  // The message's trailing CR LF is dropped, and the code is still appended after a space when the
  // message is empty.
  EXPECT_EQ(format_os_error("", 2), " (os error 2)");
}

TEST(Process, ArgumentQuoting) {
  struct Case {
    std::u16string_view in, out;
  };
  const Case cases[] = {
      {u"-xf", u"-xf"},
      {u"C:\\Temp\\velmo-game-12.zip", u"C:\\Temp\\velmo-game-12.zip"},
      {u"C:\\Users\\A B\\x.zip", u"\"C:\\Users\\A B\\x.zip\""},
      {u"C:\\A B\\", u"\"C:\\A B\\\\\""},
      {u"tab\there", u"\"tab\there\""},
      {u"", u"\"\""},
      {u"a\"b", u"a\\\"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_argument(c.in), c.out);
  // The program name is quoted even without spaces, while plain arguments stay bare.
  EXPECT_EQ(build_command_line(u"tar", {u"-xf", u"C:\\A B\\z.zip", u"-C", u"C:\\out"}),
            u"\"tar\" -xf \"C:\\A B\\z.zip\" -C C:\\out");
}

// Folders are tried in order with "\tar.exe" appended, and the first path the predicate accepts
// wins. The empty entry never yields a bare "tar.exe".
TEST(Process, SearchOrderTakesFirstFolderThatHasTheProgram) {
  const std::vector<std::u16string> folders = {u"C:\\app", u"", u"C:\\Windows\\system32",
                                               u"C:\\Windows", u"C:\\tools"};
  auto only = [](std::u16string want) {
    return [want](const std::u16string& p) { return p == want; };
  };
  EXPECT_EQ(find_program_in(u"tar", folders, only(u"C:\\tools\\tar.exe")), u"C:\\tools\\tar.exe");
  EXPECT_EQ(find_program_in(u"tar", folders, [](const std::u16string&) { return true; }),
            u"C:\\app\\tar.exe");
  EXPECT_EQ(find_program_in(u"tar", folders, only(u"tar.exe")), std::nullopt);
  // Empty entries are dropped and quotes around an entry are removed.
  EXPECT_EQ(split_path_variable(u"C:\\a;;\"C:\\b c\";"),
            (std::vector<std::u16string>{u"C:\\a", u"C:\\b c"}));
}

}  // namespace
}  // namespace velmo
