// Decoding registry text values.
#include "platform/registry_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

// Each UTF-16 unit becomes two bytes, low byte first, which is the layout the decoder reads. For
// example, u'A' (0x41) gives 0x41, 0x00.
std::vector<std::uint8_t> le(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : units) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

struct DecodeCase {
  const char* name;
  std::uint32_t type;
  std::u16string data;
  std::u16string expected;
};

TEST(DecodeRegistryText, TextTypes) {
  // Type 1 loses all trailing NULs but keeps inner ones. Type 7 joins its NUL-separated entries
  // with '\n', keeping empty middle entries. An unpaired surrogate becomes U+FFFD, while a valid
  // pair is kept.
  const DecodeCase cases[] = {
      {"plain with NUL", 1, std::u16string(u"C:\\Games\\Velmo\0", 15), u"C:\\Games\\Velmo"},
      {"no NUL at all", 1, u"C:\\V", u"C:\\V"},
      {"empty", 1, u"", u""},
      {"only NULs", 1, std::u16string(3, u'\0'), u""},
      {"trailing NULs all removed", 1, std::u16string(u"ab\0\0\0", 5), u"ab"},
      {"inner NUL kept in REG_SZ", 1, std::u16string(u"a\0b\0", 4), std::u16string(u"a\0b", 3)},
      {"expand kept as written", 2, std::u16string(u"%LOCALAPPDATA%\\Programs\\Velmo\0", 30),
       u"%LOCALAPPDATA%\\Programs\\Velmo"},
      {"multi A,B", 7, std::u16string(u"A\0B\0\0", 5), u"A\nB"},
      {"multi empty middle", 7, std::u16string(u"A\0\0B\0\0", 6), u"A\n\nB"},
      {"lone high then text", 1, u"a\xD800" u"b", u"a\uFFFDb"},
      {"lone low", 1, u"a\xDC00" u"b", u"a\uFFFDb"},
      {"high at end", 1, u"ab\xD83D", u"ab\uFFFD"},
      {"high then high then low", 1, u"\xD800\xD83D\xDE00", u"\uFFFD\U0001F600"},
      {"pair kept", 1, u"x\U0001F600y", u"x\U0001F600y"},
      {"non-ASCII", 1, u"C:\\Пользователи\\Velmo", u"C:\\Пользователи\\Velmo"},
  };
  for (const auto& c : cases) {
    const auto bytes = le(c.data);
    const auto text = decode_registry_text(c.type, bytes);
    // ASSERT stops this test at the first case that gives no value, before *text is dereferenced.
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST(DecodeRegistryText, OddLastByteIsIgnored) {
  auto bytes = le(u"AB");
  // A trailing odd byte can't form a UTF-16 unit, so it is dropped. A single byte therefore gives
  // empty text rather than no value.
  bytes.push_back(0x43);
  EXPECT_EQ(decode_registry_text(1, bytes), u"AB");
  const std::uint8_t one[] = {0x41};
  EXPECT_EQ(decode_registry_text(1, one), u"");
}

TEST(DecodeRegistryText, TypesWithoutTextGiveNothing) {
  const auto bytes = le(u"C:\\V");
  // Any other type in this list gives no value, even though the bytes would decode as text.
  for (std::uint32_t type : {0u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(decode_registry_text(type, bytes)) << type;
  }
}

}  // namespace
}  // namespace velmo
