// The Minecraft file list: line splitting, trimming, comments; bad names; the
// progress slices and labels of the parts.
#include "install/minecraft.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Names = std::vector<std::string>;

// Each case pairs a list text with the names minecraft_list_names must return: lines split on line
// feeds only, one carriage return dropped and the rest trimmed, and blank lines and lines that
// start with '#' after trimming skipped.
TEST(MinecraftList, Names) {
  const struct {
    const char* what;
    std::string text;
    Names names;
  } cases[] = {
      {"empty text", "", {}},
      {"CRLF with a comment and an empty line",
       "mc.zip.001\r\n  # comment\r\n\r\nmc.zip.002\r\n",
       {"mc.zip.001", "mc.zip.002"}},
      {"last line without a line feed", "a\nb", {"a", "b"}},
      {"only blanks and comments", "\n   \n#x\n\t# y\r\n\r\n", {}},
      {"one carriage return removed, the rest trimmed", "a\r\r\nb\n", {"a", "b"}},
      {"Unicode white space trimmed",
       "\xC2\xA0\xE3\x80\x80name\xE2\x80\xA8\xC2\x85\n\xE2\x80\x8A\n",
       {"name"}},
      {"zero-width space is not white space", "\xE2\x80\x8Bx\n", {"\xE2\x80\x8Bx"}},
      {"'#' later in a line is part of the name", "a#b\n x # y \n", {"a#b", "x # y"}},
      {"inner spaces kept", " part one \n", {"part one"}},
      {"carriage return alone does not split", "a\rb\n", {"a\rb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(minecraft_list_names(c.text), c.names) << c.what;
}

// A name is bad when it holds a slash, a backslash or "..", even inside a longer name; a lone dot
// and single dots elsewhere pass.
TEST(MinecraftList, BadNames) {
  for (const char* bad : {"a/b", "/a", "a\\b", "..", "a..b", "..a", "x/../y"})
    EXPECT_TRUE(is_bad_part_name(bad)) << bad;
  for (const char* good : {"a.b.c", ".", ".a", "a.", "mc.zip.001", "a#b", "%2e"})
    EXPECT_FALSE(is_bad_part_name(good)) << good;
}

TEST(MinecraftList, SlicesAndLabels) {
  const ProgressSlice first = minecraft_part_slice(0, 2);
  const ProgressSlice second = minecraft_part_slice(1, 2);
  // Part i of n covers i/n to (i+1)/n of the 0.065 span that starts at 0.88: part 0 of 2 is 0.88
  // to 0.9125, and part 1 starts where part 0 ends.
  EXPECT_EQ(first.lo, 0.88f);
  EXPECT_EQ(first.hi, 0.5f * 0.065f + 0.88f);
  EXPECT_FLOAT_EQ(first.hi, 0.9125f);
  EXPECT_EQ(second.lo, first.hi);
  EXPECT_EQ(second.hi, 0.065f + 0.88f);
  EXPECT_FLOAT_EQ(second.hi, 0.945f);

  const ProgressSlice only = minecraft_part_slice(0, 1);
  EXPECT_EQ(only.lo, 0.88f);
  EXPECT_EQ(only.hi, 0.945f);

  // Divide, multiply, add, all in 32-bit floats.
  volatile float i = 2, n = 7;
  // volatile keeps the compiler from folding the expected value, so it is worked out at run time
  // in floats, as the function does.
  EXPECT_EQ(minecraft_part_slice(2, 7).lo, i / n * 0.065f + 0.88f);

  // Labels count from 1: index 1 of 5 reads (2/5).
  EXPECT_EQ(minecraft_part_label(0, 1), "Downloading Minecraft files (1/1)");
  EXPECT_EQ(minecraft_part_label(1, 5), "Downloading Minecraft files (2/5)");
  EXPECT_EQ(minecraft_part_label(11, 12), "Downloading Minecraft files (12/12)");
}

}  // namespace
}  // namespace velmo
