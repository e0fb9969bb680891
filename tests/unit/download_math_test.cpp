// Downloads, the pure part: Content-Length values, progress and sentences.
#include <gtest/gtest.h>

#include <cmath>

#include "install/download.hpp"

namespace velmo {
namespace {

TEST(DownloadMath, ContentLengthValues) {
  struct Case {
    std::string_view value;
    std::uint64_t expected;
  };
  // Only ASCII digits with at most one leading plus are accepted. Every other form, whitespace
  // included, gives 0, as does a value past 2^64 - 1, so 0 stands both for a real zero and for
  // rejection.
  const Case cases[] = {
      {"400", 400},
      {"0", 0},
      {"+400", 400},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},  // one past 64 bits
      {"99999999999999999999", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"-5", 0},
      {"++5", 0},
      {"5+", 0},
      {" 5", 0},
      {"5 ", 0},
      {"\t5", 0},
      {"5\t", 0},
      {"1,2", 0},
      {"0x10", 0},
      {"1e3", 0},
      {"12\x7f", 0},
      {"12\xc3\xa9", 0},
      {std::string_view("1\0" "2", 3), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_content_length(c.value), c.expected) << '"' << c.value << '"';
  }
}

TEST(DownloadMath, TotalIsAtLeastOne) {
  // A missing, zero or unparsable length becomes 1, so the total is never zero.
  EXPECT_EQ(download_total(std::nullopt), 1u);
  EXPECT_EQ(download_total("0"), 1u);
  EXPECT_EQ(download_total("junk"), 1u);
  EXPECT_EQ(download_total("400"), 400u);
}

TEST(DownloadMath, ProgressValues) {
  struct Case {
    std::uint64_t written, total;
    float lo, hi, expected;
  };
  // Progress is lo plus the written fraction of hi - lo, capped at hi: 100 of 400 is 0.25, giving
  // 0.08 + 0.25 * 0.52 = 0.21. A total of 1 from an unknown length puts any written block at hi.
  const Case cases[] = {
      {100, 400, 0.08f, 0.60f, 0.08f + 0.25f * (0.60f - 0.08f)},
      {0, 400, 0.2f, 0.6f, 0.2f},
      {400, 400, 0.08f, 0.60f, 0.60f},
      {1, 1, 0.965f, 0.99f, 0.99f},           // no length: the first block reaches hi
      {5000, 1, 0.965f, 0.99f, 0.99f},        // and stays there
      {500, 400, 0.0f, 1.0f, 1.0f},           // more than announced never passes hi
      {3, 3, 0.3f, 0.3f, 0.3f},               // empty stretch
      {1ull << 40, 1ull << 41, 0.0f, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << "/" << c.total);
    EXPECT_EQ(download_progress(c.written, c.total, c.lo, c.hi), c.expected);
  }
}

TEST(DownloadMath, ProgressNeverGoesBackNorPassesHi) {
  // A total that is no multiple of the step, walked one block past the end, checks that progress
  // never falls and never exceeds hi.
  const std::uint64_t total = 1'000'003;
  float last = 0.08f;
  for (std::uint64_t written = 0; written <= total + 262144; written += 262144 / 7) {
    const float p = download_progress(written, total, 0.08f, 0.60f);
    EXPECT_GE(p, last);
    EXPECT_LE(p, 0.60f);
    last = p;
  }
}

TEST(DownloadMath, Sentences) {
  // Each sentence embeds the status code or the error text verbatim between fixed words.
  EXPECT_EQ(server_answered_sentence(404), "The server answered 404. Check DOWNLOAD_URL.");
  EXPECT_EQ(unreachable_sentence("timed out"),
            "Couldn't reach the server: timed out. Check your internet connection.");
}

TEST(DownloadMath, UrlsAreTheBaseAndTheFileName) {
  EXPECT_TRUE(DOWNLOAD_BASE.starts_with("https://"));
  EXPECT_TRUE(DOWNLOAD_BASE.ends_with("/vels/"));
  EXPECT_EQ(VERSION_URL, std::string(DOWNLOAD_BASE) + "version.txt");
  EXPECT_EQ(LAUNCHER_URL, std::string(DOWNLOAD_BASE) + "kovrun.exe");
  EXPECT_EQ(MINECRAFT_LIST_URL, std::string(DOWNLOAD_BASE) + "velmo-minecraft.txt");
  EXPECT_EQ(GAME_PACKAGE_URL, std::string(DOWNLOAD_BASE) + "velmo-game.zip");
}

}  // namespace
}  // namespace velmo
