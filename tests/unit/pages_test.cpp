#include "main/pages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/text.hpp"

namespace velmo {
namespace {

// Ten points per character, one per full stop: "..." is narrow, so the cut
// shows how many characters fit and never mistakes bytes for characters.
float test_width(std::string_view text) {
  float width = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    width += c == '.' ? 1.0f : 10.0f;
  }
  return width;
}

// Ten points per byte: a cut inside a multi-byte character would measure
// differently from a cut between characters.
float byte_width(std::string_view text) {
  float width = 0;
  for (unsigned char c : text) width += c == '.' ? 1.0f : 10.0f;
  return width;
}

TEST(PathCut, Table) {
  struct Case {
    const char* name;
    std::string text;
    float limit;
    float (*measure)(std::string_view);
    std::string shown;
  };
  const Case cases[] = {
      {"fits with room", "C:\\abc", 100, test_width, "C:\\abc"},
      {"width equal to the limit shows whole", "C:\\abc", 60, test_width, "C:\\abc"},
      {"slightly wider drops one character", "ABCDEFG", 69, test_width, "ABCDEF..."},
      {"much wider keeps the beginning", "C:\\Users\\u1\\AppData", 53, test_width, "C:\\Us..."},
      {"one character that does not fit", "A", 5, test_width, "..."},
      {"empty text with a negative limit", "", -1, test_width, "..."},
      {"no candidate fits", "ABC", 12, test_width, "..."},
      {"two-byte characters cut whole", "\xC3\xA9\xC3\xA9\xC3\xA9", 45, byte_width,
       "\xC3\xA9\xC3\xA9..."},
      {"four-byte character kept whole", "a\xF0\x9F\x98\x80" "b", 25, test_width,
       "a\xF0\x9F\x98\x80..."},
      {"cyrillic folder cut between characters",
       "C:\\\xD0\xA1\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82\\Velmo", 53, test_width,
       "C:\\\xD0\xA1\xD0\xBF..."},
  };
  for (const Case& c : cases) {
    const std::string shown = cut_path_text(c.text, c.limit, c.measure);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_TRUE(is_valid_utf8(shown)) << c.name;
  }
}

TEST(PathCut, MeasuresCandidatesFromLongestDown) {
  std::vector<std::string> measured;
  const auto measure = [&](std::string_view text) {
    measured.emplace_back(text);
    return test_width(text);
  };
  EXPECT_EQ(cut_path_text("ABCD", 23, measure), "AB...");
  const std::vector<std::string> expected = {"ABCD", "ABC...", "AB..."};
  EXPECT_EQ(measured, expected);
}

TEST(Percent, RoundsTheFloatProductHalfAwayFromZeroAndSaturates) {
  struct Case {
    float progress;
    std::int32_t percent;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0},       {0.004f, 0},      {0.945f, 95},    {0.955f, 96},
      {0.5f, 50},      {1.0f, 100},      {-0.006f, -1},   {1e30f, 2147483647},
      {inf, 2147483647}, {-1e30f, -2147483647 - 1}, {std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_percent(c.progress), c.percent) << c.progress;
}

TEST(ProgressBar, NeverNarrowerThanEightPointsNorWiderThanTheTrack) {
  struct Case {
    float progress;
    float width;
  };
  const Case cases[] = {
      {0.0f, 8.0f}, {0.01f, 8.0f}, {0.5f, 286.0f}, {1.0f, 572.0f},
      {2.0f, 572.0f}, {-1.0f, 8.0f}, {std::nanf(""), 8.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_bar_width(c.progress, 572.0f), c.width) << c.progress;
}

}  // namespace
}  // namespace velmo
