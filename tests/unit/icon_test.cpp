/*
 * Checks the generated window icon: its 64x64 RGBA size, a set of known pixels (transparent
 * corners, a gradient body, white plus-sign bars) and counts of opaque and white pixels, with
 * every pixel that is not opaque fully transparent. pixel_at reads the four channels of one pixel
 * from the byte buffer.
 */
#include "main/icon.hpp"

#include <gtest/gtest.h>

#include <array>

namespace velmo {
namespace {

using Pixel = std::array<int, 4>;

Pixel pixel_at(const ui::IconData& icon, int x, int y) {
  // Row-major with four bytes per pixel: (20, 20) starts at (20 * 64 + 20) * 4 = 5200.
  const std::size_t i = static_cast<std::size_t>(y * icon.width + x) * 4;
  return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

TEST(WindowIcon, IsSixtyFourSquareRgba) {
  const ui::IconData icon = make_window_icon();
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.height, 64);
  // 64 * 64 pixels * 4 bytes = 16384.
  EXPECT_EQ(icon.rgba.size(), 16384u);
}

TEST(WindowIcon, KnownPixels) {
  const ui::IconData icon = make_window_icon();
  struct Case {
    int x, y;
    Pixel expected;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}},           {3, 3, {0, 0, 0, 0}},           {4, 4, {150, 32, 64, 255}},
      {0, 32, {139, 29, 59, 255}},    {20, 20, {135, 28, 57, 255}},   {50, 50, {106, 21, 45, 255}},
      {32, 32, {255, 255, 255, 255}}, {28, 32, {255, 255, 255, 255}}, {63, 63, {0, 0, 0, 0}},
      // the plus sign's ends: columns 29..34 over rows 18..45 and the other way round
      {29, 18, {255, 255, 255, 255}}, {34, 45, {255, 255, 255, 255}}, {18, 29, {255, 255, 255, 255}},
      {45, 34, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_at(icon, c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
  }
  // just outside the bars: gradient, not white
  EXPECT_NE(pixel_at(icon, 28, 18)[1], 255);
  EXPECT_NE(pixel_at(icon, 29, 17)[1], 255);
  EXPECT_NE(pixel_at(icon, 46, 34)[1], 255);
}

TEST(WindowIcon, OpaqueAndWhiteCounts) {
  const ui::IconData icon = make_window_icon();
  int opaque = 0, white = 0, other = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Pixel p = pixel_at(icon, x, y);
      if (p[3] == 255) {
        ++opaque;
        if (p == Pixel{255, 255, 255, 255}) ++white;
      } else if (p != Pixel{0, 0, 0, 0}) {
        ++other;
      }
    }
  }
  EXPECT_EQ(opaque, 3928);
  // Two 6x28 bars crossing in a 6x6 square: 168 + 168 - 36 = 300 white pixels.
  EXPECT_EQ(white, 300);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace velmo
