#include "main/chrome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "main/draw.hpp"

namespace velmo {
namespace {

constexpr ui::Rect WINDOW{0, 0, 960, 640};
using Kind = Screen::Kind;

TEST(Card, RectanglePerPageWhenFadedIn) {
  struct Case {
    Kind kind;
    float y0, y1;
  };
  const Case cases[] = {
      {Kind::InstallForm, 154, 526},   {Kind::Installing, 209, 471}, {Kind::Uninstalling, 209, 471},
      {Kind::Installed, 206, 474},     {Kind::Uninstalled, 206, 474}, {Kind::UninstallForm, 166, 514},
      {Kind::Error, 184, 496},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_rect(WINDOW, c.kind, 1.0f), (ui::Rect{160, c.y0, 800, c.y1}))
        << static_cast<int>(c.kind);
  }
}

TEST(Card, StartsTenPointsLowAndFollowsTheWindowOrigin) {
  EXPECT_EQ(card_rect(WINDOW, Kind::InstallForm, 0.0f), (ui::Rect{160, 164, 800, 536}));
  EXPECT_EQ(card_rect(WINDOW, Kind::InstallForm, 0.5f), (ui::Rect{160, 159, 800, 531}));
  EXPECT_EQ(card_rect({100, 50, 1060, 690}, Kind::Error, 1.0f), (ui::Rect{260, 234, 900, 546}));
}

TEST(Card, FadeEasesOverQuarterSecond) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(card_fade(5.0, nan), 0.0f);     // page not painted yet
  EXPECT_EQ(card_fade(5.0, 5.0), 0.0f);     // its first frame
  EXPECT_EQ(card_fade(4.0, 5.0), 0.0f);     // clock before the page: clamped
  EXPECT_NEAR(card_fade(5.13, 5.0), 0.5f, 1e-5);
  EXPECT_EQ(card_fade(5.26, 5.0), 1.0f);
  EXPECT_EQ(card_fade(100.0, 5.0), 1.0f);
  // the page appears once s passes 0.6, about 0.147 s in
  EXPECT_LT(card_fade(5.146, 5.0), 0.6f);
  EXPECT_GT(card_fade(5.149, 5.0), 0.6f);
}

TEST(Embers, FixedParameters) {
  const auto embers = compute_embers(WINDOW, 0.0f);
  const float radii[3] = {1.0f, 1.5f, 2.0f};
  const ui::Color32 colours[4] = {{45, 28, 31, 51}, {60, 37, 42, 69}, {76, 47, 53, 87}, {92, 57, 64, 105}};
  for (int i = 0; i < EMBER_COUNT; ++i) {
    EXPECT_EQ(embers[i].radius, radii[i % 3]) << i;
    EXPECT_EQ(embers[i].color, colours[i % 4]) << i;
  }
  // ember 0: left edge, phase 0, 10 points below the window at t = 0
  EXPECT_EQ(embers[0].center, (ui::Vec2{0, 650}));
  EXPECT_FALSE(embers[0].visible);
  // ember 1: start x 53/97, phase 29/53
  const float f = 29.0f / 53.0f;
  EXPECT_NEAR(embers[1].center.x, 53.0f / 97.0f * 960 + std::sin(4 * 3.14159265f * f) * 18, 1e-3);
  EXPECT_NEAR(embers[1].center.y, 650 - f * 660, 1e-3);
}

TEST(Embers, RiseThroughTheWindowAndShowOnlyInsideTheMargin) {
  bool ember0_seen = false, ember0_left_of_edge = false;
  for (float t = 0; t < 240; t += 0.25f) {
    const auto embers = compute_embers(WINDOW, t);
    for (int i = 0; i < EMBER_COUNT; ++i) {
      const Ember& e = embers[i];
      ASSERT_GE(e.center.y, -10.0f - 1e-3f);
      ASSERT_LE(e.center.y, 650.0f + 1e-3f);
      const bool inside = e.center.x >= 10 && e.center.x <= 950 && e.center.y >= 10 && e.center.y <= 630;
      ASSERT_EQ(e.visible, inside) << "ember " << i << " t " << t;
    }
    ember0_seen |= embers[0].visible;
    ember0_left_of_edge |= embers[0].center.x < 0;
  }
  EXPECT_TRUE(ember0_seen);          // it sways into the window...
  EXPECT_TRUE(ember0_left_of_edge);  // ...and out past its left edge
}

TEST(Embers, OneRiseTakesThePeriod) {
  // ember 0 (period 34 s) is back at its start after one period
  const auto a = compute_embers(WINDOW, 1.0f), b = compute_embers(WINDOW, 35.0f);
  EXPECT_NEAR(a[0].center.y, b[0].center.y, 1e-2);
  EXPECT_NEAR(a[0].center.x, b[0].center.x, 1e-2);
  // at mid-rise it is in the middle of the window height
  EXPECT_NEAR(compute_embers(WINDOW, 17.0f)[0].center.y, 650 - 0.5f * 660, 1e-3);
}

}  // namespace
}  // namespace velmo
