/*
 * Checks the animated background: compute_background fills a BG_BYTES buffer of four bytes per
 * pixel for a time in seconds, and light_frame gives each light's direction, extent and reach at
 * that time. The tests pin a few pixels and the light frames at time zero, check that every pixel
 * is opaque, that light one repeats after 30 s and the whole image after 1560 s, and that the
 * SSE2, AVX2 and default calls give the bench reference loop's bytes exactly. A buffer of the
 * wrong length must end the process.
 */
#include "bg/background.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../../bench/background_reference.hpp"

namespace velmo {
namespace {

using Pixel = std::array<int, 4>;

std::vector<std::uint8_t> image_at(float t) {
  // Filled with 0xAB so a byte the renderer never writes stays visible.
  std::vector<std::uint8_t> pixels(BG_BYTES, 0xAB);
  compute_background(pixels, t);
  return pixels;
}

Pixel pixel_at(const std::vector<std::uint8_t>& image, int x, int y) {
  // Rows of BG_WIDTH pixels, four bytes each, with alpha at offset 3.
  const std::size_t i = static_cast<std::size_t>(y * BG_WIDTH + x) * 4;
  return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

TEST(Background, LightsAtTimeZero) {
  const float expected_reach[3] = {0.77f, 0.72f, 0.82f};
  const float expected_angle[3] = {60, 240, 150};
  for (std::size_t i = 0; i < LIGHTS.size(); ++i) {
    const LightFrame f = light_frame(LIGHTS[i], 0.0f);
    const float a = expected_angle[i] * 3.14159265f / 180.0f;
    EXPECT_NEAR(f.dx, std::sin(a), 1e-6) << i;
    // Angle 0 gives direction (0, -1) and 90 degrees gives (1, 0).
    EXPECT_NEAR(f.dy, -std::cos(a), 1e-6) << i;
    // The extent is how far a 240 by 160 box reaches along the direction; at 60 degrees it is
    // 0.866 × 240 + 0.5 × 160 ≈ 287.8.
    EXPECT_NEAR(f.extent, std::fabs(std::sin(a)) * 240 + std::fabs(std::cos(a)) * 160, 1e-3) << i;
    EXPECT_NEAR(f.reach, expected_reach[i], 1e-6) << i;
  }
}

TEST(Background, StillImagePixels) {
  const auto image = image_at(0.0f);
  EXPECT_EQ(pixel_at(image, 0, 0), (Pixel{56, 15, 20, 255}));
  EXPECT_EQ(pixel_at(image, 0, 159), (Pixel{68, 16, 27, 255}));
  EXPECT_EQ(pixel_at(image, 239, 159), (Pixel{29, 8, 19, 255}));
}

TEST(Background, EveryPixelOpaqueAndEveryByteWritten) {
  for (float t : {0.0f, 7.3f, 15.0f, 333.3f, 1559.9f}) {
    const auto image = image_at(t);
    for (std::size_t i = 3; i < image.size(); i += 4) ASSERT_EQ(image[i], 255) << "t=" << t;
    // the 0xAB fill is overwritten: the base colour never reaches 171 in green
    for (std::size_t i = 1; i < image.size(); i += 4) ASSERT_LT(image[i], 0xAB) << "t=" << t;
  }
}

TEST(Background, LightOneRepeatsAfterItsPeriodOthersMoveOn) {
  const LightFrame a0 = light_frame(LIGHTS[0], 0.0f), a30 = light_frame(LIGHTS[0], 30.0f);
  // Compared exactly, not within a tolerance.
  EXPECT_EQ(a0.dx, a30.dx);
  EXPECT_EQ(a0.dy, a30.dy);
  EXPECT_EQ(a0.reach, a30.reach);
  EXPECT_NE(light_frame(LIGHTS[1], 0.0f).dx, light_frame(LIGHTS[1], 30.0f).dx);
  EXPECT_NE(light_frame(LIGHTS[2], 0.0f).dx, light_frame(LIGHTS[2], 30.0f).dx);
}

TEST(Background, WholeImageRepeatsAfter1560Seconds) {
  for (float t : {0.0f, 12.5f, 101.0f}) {
    // 1560 is the least common multiple of 30, 40 and 52, the periods listed in times_to_compare;
    // each byte may still differ by one between t and t + 1560.
    const auto a = image_at(t), b = image_at(t + 1560.0f);
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1) << "t=" << t;
  }
  // and it does move in between
  EXPECT_NE(image_at(0.0f), image_at(10.0f));
}

// Frame times where the lights' phases wrap or are about to: 0, every multiple of
// each period (and of the whole cycle, 1560 s) and the floats on either side of
// it, near the start and near a million seconds; then times spread over the
// first cycle and out to ten million seconds.
std::vector<float> times_to_compare() {
  std::vector<float> times{0.0f, 30.0f, 1560.0f, 1e6f};
  const auto around = [&](float t) {
    times.push_back(t);
    times.push_back(std::nextafter(t, 0.0f));
    times.push_back(std::nextafter(t, std::numeric_limits<float>::infinity()));
  };
  for (const float period : {30.0f, 40.0f, 52.0f, 1560.0f}) {
    for (int k = 1; k <= 40; ++k) around(static_cast<float>(k) * period);
    // The largest multiple of the period not above 1e6: for 30 s, 33333 × 30 = 999990.
    const float near_million = std::floor(1e6f / period) * period;
    for (int k = 0; k < 3; ++k) around(near_million + static_cast<float>(k) * period);
  }
  around(1e6f);
  for (int i = 0; i < 1200; ++i) times.push_back(static_cast<float>(i) * 1.3371f);  // to 1604 s
  // Log-spaced from 10^3 up to 10^(3 + 299/75), about 9.7 million seconds.
  for (int i = 0; i < 300; ++i) times.push_back(std::pow(10.0f, 3.0f + static_cast<float>(i) / 75.0f));
  return times;
}

const char* path_name(BackgroundPath path) { return path == BackgroundPath::Sse2 ? "SSE2" : "AVX2"; }

class BackgroundPathTest : public testing::TestWithParam<BackgroundPath> {};

TEST_P(BackgroundPathTest, GivesThePlainLoopsBytes) {
  const BackgroundPath path = GetParam();
  if (!background_path_supported(path)) GTEST_SKIP() << "no " << path_name(path) << " on this processor";
  const std::vector<float> times = times_to_compare();
  // Four fixed times, 129 per period across four periods, three around 1e6 and 1500 spread ones
  // give 2023.
  ASSERT_GE(times.size(), 2000u);

  // The plain loop is slow in the sanitized debug build: the times are shared
  // out between threads, each noting the first time its images differ.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::string> mismatches(workers);
  {
    // The jthreads join when this block ends, before mismatches is read.
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        std::vector<std::uint8_t> expected(BG_BYTES), actual(BG_BYTES);
        // Worker w takes every workers-th time starting at w, writes only its own slot of
        // mismatches, and stops at its first mismatch.
        for (std::size_t i = w; i < times.size() && mismatches[w].empty(); i += workers) {
          bench::reference_background(expected, times[i]);
          // Refilled each round, so a byte the path skips shows up as a mismatch.
          std::fill(actual.begin(), actual.end(), std::uint8_t{0xAB});
          compute_background(actual, times[i], path);
          if (actual != expected) {
            char text[32];
            std::snprintf(text, sizeof text, "t=%.9g", times[i]);
            mismatches[w] = text;
          }
        }
      });
    }
  }
  for (const std::string& mismatch : mismatches) EXPECT_EQ(mismatch, "");
}

INSTANTIATE_TEST_SUITE_P(Background, BackgroundPathTest,
                         testing::Values(BackgroundPath::Sse2, BackgroundPath::Avx2),
                         [](const testing::TestParamInfo<BackgroundPath>& info) { return path_name(info.param); });

// Without a path argument compute_background must still match the reference.
TEST(Background, TheWindowsOwnCallGivesThePlainLoopsBytes) {
  std::vector<std::uint8_t> expected(BG_BYTES);
  for (const float t : {0.0f, 30.0f, 1e6f}) {
    bench::reference_background(expected, t);
    EXPECT_EQ(image_at(t), expected) << "t=" << t;
  }
}

TEST(BackgroundDeathTest, WrongBufferLengthEndsTheProcess) {
  std::vector<std::uint8_t> short_buffer(BG_BYTES - 4);
  // Four bytes short; the empty pattern accepts any message the dying process prints.
  EXPECT_DEATH(compute_background(short_buffer, 0.0f), "");
}

}  // namespace
}  // namespace velmo
