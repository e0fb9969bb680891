/*
 * Tests the drawing helpers: colour scale and blend, the 32-point outline of a rounded rectangle,
 * the triangle fans built from that outline, and draw_text with its synthetic bold. The fan tests
 * share expect_fan_topology for the index layout. The text tests go through paint_text, which runs
 * one frame of a ui::Context at a chosen density and collects every painted vertex in order. It
 * sets the global bold_face_loaded only for that frame.
 */
#include "main/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

// Tolerance for coordinates computed through sin and cos.
constexpr float EPS = 1e-4f;

void expect_point(ui::Vec2 actual, float x, float y, const char* what) {
  EXPECT_NEAR(actual.x, x, EPS) << what;
  EXPECT_NEAR(actual.y, y, EPS) << what;
}

TEST(ColourArithmetic, ScaleAndBlend) {
  struct Case {
    ui::Color32 actual, expected;
  };
  // scale multiplies all four channels, alpha included, and clamps the result to 0..255. blend
  // interpolates each channel and rounds.
  const Case cases[] = {
      {scale(WARNING, 0.85f), {197, 136, 77, 217}},
      {scale(ACCENT, 0.2f), {45, 28, 31, 51}},
      {scale(ACCENT, 0.27f), {60, 37, 42, 69}},
      {scale(ACCENT, 0.34f), {76, 47, 53, 87}},
      {scale(ACCENT, 0.41f), {92, 57, 64, 105}},
      {scale(WHITE, 2.0f), {255, 255, 255, 255}},     // clamped high
      {scale(WHITE, -1.0f), {0, 0, 0, 0}},            // clamped low
      {blend(CRIMSON, CRIMSON_DARK, 0.0f), CRIMSON},
      {blend(CRIMSON, CRIMSON_DARK, 1.0f), CRIMSON_DARK},
      {blend({0, 0, 0, 0}, WHITE, 0.5f), {128, 128, 128, 128}},  // 127.5 + 0.5, alpha too
      {blend(CRIMSON, CRIMSON_DARK, 0.5f), {125, 26, 53, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << int(c.expected.r) << "," << int(c.expected.g) << ","
                                    << int(c.expected.b) << "," << int(c.expected.a);
  }
}

TEST(RoundedRectPoints, OutlineOfTheExampleRectangle) {
  // Each corner gets 8 points, 32 in all, going clockwise on screen from the end of the top edge:
  // top-right, bottom-right, bottom-left, then top-left.
  const auto p = rounded_rect_points({0, 0, 100, 50}, 10);
  ASSERT_EQ(p.size(), 32u);
  // Eight points cover 90 degrees in seven steps of about 12.857 degrees, so the second point lies
  // at -90 + 12.857 = -77.142857 degrees around the corner centre (90, 10).
  const float a = -77.142857f * 3.14159265f / 180.0f;
  expect_point(p[0], 90, 0, "first");
  expect_point(p[1], 90 + 10 * std::cos(a), 10 + 10 * std::sin(a), "second");
  expect_point(p[7], 100, 10, "8th");
  expect_point(p[8], 100, 40, "9th");
  expect_point(p[15], 90, 50, "16th");
  expect_point(p[16], 10, 50, "17th");
  expect_point(p[24], 0, 10, "25th");
  expect_point(p[31], 10, 0, "last");
}

TEST(RoundedRectPoints, RadiusZeroCollapsesEachCornerToItsPoint) {
  // Radius 0 still yields 8 points per corner, all equal to the corner itself.
  const auto p = rounded_rect_points({5, 6, 25, 16}, 0);
  const ui::Vec2 corners[4] = {{25, 6}, {25, 16}, {5, 16}, {5, 6}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 8; ++k) expect_point(p[c * 8 + k], corners[c].x, corners[c].y, "corner");
  }
}

// Vertex 0 is the centre and 1..32 are the outline. Triangle k joins 0, k and k + 1, and the last
// wraps from 32 back to 1, giving 32 triangles and 96 indices.
void expect_fan_topology(const ui::Mesh& mesh) {
  ASSERT_EQ(mesh.vertices.size(), 33u);
  ASSERT_EQ(mesh.indices.size(), 96u);
  for (std::uint32_t k = 1; k <= 31; ++k) {
    EXPECT_EQ(mesh.indices[(k - 1) * 3], 0u);
    EXPECT_EQ(mesh.indices[(k - 1) * 3 + 1], k);
    EXPECT_EQ(mesh.indices[(k - 1) * 3 + 2], k + 1);
  }
  EXPECT_EQ(mesh.indices[93], 0u);
  EXPECT_EQ(mesh.indices[94], 32u);
  EXPECT_EQ(mesh.indices[95], 1u);
}

TEST(RoundedFan, TexturedCoversTheRectangleInTextureSpace) {
  const ui::Rect rect{100, 200, 340, 360};
  // The texture id is passed through, and each uv is the position's fraction across the rectangle,
  // so the centre (220, 280) maps to (0.5, 0.5).
  const ui::Mesh mesh = rounded_fan_textured(rect, 12, 7);
  expect_fan_topology(mesh);
  EXPECT_EQ(mesh.texture, 7u);
  expect_point(mesh.vertices[0].pos, 220, 280, "centre");
  expect_point(mesh.vertices[0].uv, 0.5f, 0.5f, "centre uv");
  const auto points = rounded_rect_points(rect, 12);
  for (std::size_t i = 1; i < mesh.vertices.size(); ++i) {
    const ui::Vertex& v = mesh.vertices[i];
    EXPECT_EQ(v.pos, points[i - 1]);
    EXPECT_NEAR(v.uv.x, (v.pos.x - 100) / 240, EPS);
    EXPECT_NEAR(v.uv.y, (v.pos.y - 200) / 160, EPS);
    EXPECT_EQ(v.color, WHITE);
  }
  // The first outline point is (328, 200), where the top edge meets the radius-12 arc: (328 - 100)
  // / 240 across and 0 down.
  expect_point(mesh.vertices[1].uv, 228.0f / 240.0f, 0, "first outline uv");
}

TEST(RoundedFan, DiagonalGradientFromCornerToCorner) {
  const ui::Color32 a = CRIMSON, b = CRIMSON_DARK;
  // The gradient runs from a at the top-left to b at the bottom-right, so the other two corners
  // and the centre sit half way.
  const ui::Mesh mesh = rounded_fan_diagonal({0, 0, 40, 40}, 0, a, b);
  expect_fan_topology(mesh);
  EXPECT_EQ(mesh.texture, ui::WHITE_TEXTURE);
  EXPECT_EQ(mesh.vertices[0].color, blend(a, b, 0.5f));
  EXPECT_EQ(mesh.vertices[0].uv, (ui::Vec2{0, 0}));
  // vertices 1..8: top-right corner, 9..16 bottom-right, 17..24 bottom-left, 25..32 top-left
  EXPECT_EQ(mesh.vertices[1].color, blend(a, b, 0.5f));  // the other diagonal
  EXPECT_EQ(mesh.vertices[9].color, b);
  EXPECT_EQ(mesh.vertices[17].color, blend(a, b, 0.5f));
  EXPECT_EQ(mesh.vertices[25].color, a);
}

TEST(RoundedFan, DiagonalCentreIsHalfWayAlsoWithRadius) {
  // Radius 11 puts the first outline point at x = 210 - 11. t is the x offset plus the y offset
  // over width plus height: (189 + 0) / (200 + 40).
  const ui::Mesh mesh = rounded_fan_diagonal({10, 10, 210, 50}, 11, CRIMSON, CRIMSON_DARK);
  EXPECT_EQ(mesh.vertices[0].color, blend(CRIMSON, CRIMSON_DARK, 0.5f));
  // first outline point (199, 10): t = 189 / 240
  EXPECT_EQ(mesh.vertices[1].color, blend(CRIMSON, CRIMSON_DARK, 189.0f / 240.0f));
}

TEST(RoundedFan, HorizontalGradientOverTheCallersSpan) {
  // A bar over the first quarter of a 400-point track starting at x = 100.
  const ui::Mesh mesh = rounded_fan_horizontal({100, 0, 200, 8}, 0, CRIMSON, ACCENT, 100, 400);
  expect_fan_topology(mesh);
  EXPECT_EQ(mesh.vertices[25].color, CRIMSON);                          // x = 100
  EXPECT_EQ(mesh.vertices[1].color, blend(CRIMSON, ACCENT, 0.25f));     // x = 200
  EXPECT_EQ(mesh.vertices[0].color, blend(CRIMSON, ACCENT, 0.125f));    // centre x = 150
  // clamped outside the span
  const ui::Mesh wide = rounded_fan_horizontal({0, 0, 600, 8}, 0, CRIMSON, ACCENT, 100, 400);
  EXPECT_EQ(wide.vertices[25].color, CRIMSON);
  EXPECT_EQ(wide.vertices[1].color, ACCENT);
}

TEST(RoundedFan, EmptyRectangleGivesNoGarbageColours) {
  // Width plus height is zero here, and the bar's span is zero too. Each case must still give the
  // first colour rather than an undefined one.
  const ui::Mesh mesh = rounded_fan_diagonal({5, 5, 5, 5}, 0, CRIMSON, CRIMSON_DARK);
  EXPECT_EQ(mesh.vertices[1].color, CRIMSON);
  const ui::Mesh bar = rounded_fan_horizontal({5, 5, 5, 5}, 0, CRIMSON, ACCENT, 5, 0);
  EXPECT_EQ(bar.vertices[1].color, CRIMSON);
}

// Holds what one paint_text frame produced: draw_text's returned rectangle and the rightmost
// vertex x across all meshes.
struct Painted {
  ui::Rect rect;
  std::vector<ui::Vertex> vertices;  // of every paint, in paint order
  float max_x = 0;
};

Painted paint_text(ui::Context& ctx, const ui::FontId& font, bool bold_loaded, ui::Color32 colour,
                   float pixels_per_point = 10, float x = 40) {
  // bold_face_loaded is global, and it is reset to false before returning so later tests start
  // with no bold face.
  bold_face_loaded = bold_loaded;
  ui::Context::FrameInput input;
  input.screen_rect = {0, 0, 960, 640};
  input.pixels_per_point = pixels_per_point;
  ctx.begin_frame(std::move(input));
  Painted out;
  out.rect = draw_text(ctx.painter(), x, 13.5f, "VELMO", font, colour);
  for (const ui::Mesh& mesh : ctx.end_frame().meshes) {
    out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (const ui::Vertex& v : mesh.vertices) out.max_x = std::max(out.max_x, v.pos.x);
  }
  bold_face_loaded = false;
  return out;
}

TEST(DrawText, SyntheticBoldOnlyForTheBoldFamilyWithoutABoldFace) {
  auto ctx = std::make_shared<ui::Context>();
  // The unbolded layout's size gives the expected rectangle's size.
  const ui::Vec2 size = ctx->layout_no_wrap("VELMO", FONT_TITLE_BAR_NAME, TITLE_TEXT)->size;
  const Painted once = paint_text(*ctx, FONT_TITLE_BAR_NAME, true, TITLE_TEXT);
  const Painted twice = paint_text(*ctx, FONT_TITLE_BAR_NAME, false, TITLE_TEXT);
  const Painted regular = paint_text(*ctx, ui::FontId::proportional(13), false, TITLE_TEXT);

  ASSERT_GT(once.vertices.size(), 0u);
  // Without a loaded bold face, the bold family is painted twice, doubling the vertices, with the
  // second copy about 0.7 points to the right. With a bold face loaded, or with a regular font,
  // the text is painted once.
  EXPECT_EQ(twice.vertices.size(), 2 * once.vertices.size());
  EXPECT_NEAR(twice.max_x - once.max_x, 0.7f, 0.01f);
  EXPECT_EQ(regular.vertices.size(), once.vertices.size());
  // the rectangle is the first paint's, from (x, y), whatever the colour
  const ui::Rect expected{40, 13.5f, 40 + size.x, 13.5f + size.y};
  EXPECT_EQ(once.rect, expected);
  EXPECT_EQ(twice.rect, expected);
  EXPECT_EQ(paint_text(*ctx, FONT_TITLE_BAR_NAME, false, WARNING).rect, expected);
}

// Text lands on whole pixels: the second paint must still land right of the
// first, by whole pixels, whatever the density and the origin's fraction.
TEST(DrawText, SyntheticBoldNeverLandsOnTheFirstPaint) {
  for (const float ppp : {1.0f, 1.25f, 1.5f, 2.0f}) {
    auto ctx = std::make_shared<ui::Context>();
    const ui::Vec2 size = ctx->layout_no_wrap("VELMO", FONT_TITLE_BAR_NAME, TITLE_TEXT)->size;
    std::optional<float> shift;  // pixels; the same from every origin
    for (const float fraction : {0.0f, 0.3f, 0.5f, 0.7f}) {
      const float x = 40 + fraction;
      const Painted twice = paint_text(*ctx, FONT_TITLE_BAR_NAME, false, TITLE_TEXT, ppp, x);
      const std::string where = "ppp " + std::to_string(ppp) + ", x " + std::to_string(x);
      const std::size_t n = twice.vertices.size() / 2;
      ASSERT_GT(n, 0u) << where;
      ASSERT_EQ(twice.vertices.size(), 2 * n) << where;
      // Vertex n begins the second paint, so its distance from vertex 0 in points, times ppp, is
      // the shift in pixels.
      const float pixels = (twice.vertices[n].pos.x - twice.vertices[0].pos.x) * ppp;
      EXPECT_GE(pixels, 1 - 1e-3f) << where;
      EXPECT_NEAR(pixels, std::round(pixels), 1e-3f) << where;
      // The first origin fixes the shift for this density, and every later origin must repeat it.
      if (!shift) shift = pixels;
      EXPECT_NEAR(pixels, *shift, 1e-3f) << where;
      for (std::size_t i = 0; i < n; ++i) {
        const ui::Vec2 first = twice.vertices[i].pos, second = twice.vertices[n + i].pos;
        EXPECT_NEAR(second.x - first.x, pixels / ppp, 1e-3f) << where;
        EXPECT_EQ(second.y, first.y) << where;
      }
      // The returned rectangle starts at the unsnapped x, fraction included.
      EXPECT_EQ(twice.rect, (ui::Rect{x, 13.5f, x + size.x, 13.5f + size.y})) << where;
    }
  }
}

}  // namespace
}  // namespace velmo
