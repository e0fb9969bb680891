// Fonts and text layout: sizes from the face's metrics, word wrapping, fallback
// through a family's faces, and the embedded default faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "platform/ui/internal.hpp"

namespace velmo::ui {
namespace {

constexpr Color32 WHITE = Color32::white();
// DejaVu Sans: ascent 1901, descent -483, line gap 0, 2048 units per em.
constexpr float DEJAVU_LINE = 2384.0f / 2048.0f;

std::shared_ptr<Context> context(float ppp = 1) {
  auto ctx = std::make_shared<Context>();
  Context::FrameInput in;
  in.pixels_per_point = ppp;
  in.screen_rect = {0, 0, 960, 640};
  ctx->begin_frame(std::move(in));
  return ctx;
}

// The rows of a galley: the distinct top edges of its glyphs' rows, by baseline.
int glyph_rows(const Galley& g, float line) {
  std::set<int> rows;
  for (const auto& pg : g.glyphs) rows.insert(static_cast<int>((pg.pos.y + pg.size.y) / line));
  return static_cast<int>(rows.size());
}

TEST(UiLayout, DefaultFacesAreEmbedded) {
  EXPECT_GT(embedded_dejavu_sans().size(), 100'000u);
  EXPECT_GT(embedded_dejavu_sans_mono().size(), 100'000u);
  const FontDefinitions d = FontDefinitions::defaults();
  ASSERT_TRUE(d.font_data.contains("dejavu-sans"));
  ASSERT_TRUE(d.font_data.contains("dejavu-sans-mono"));
  EXPECT_EQ(d.families.at(std::string(PROPORTIONAL)),
            (std::vector<std::string>{"dejavu-sans", "dejavu-sans-mono"}));
  EXPECT_EQ(d.families.at(std::string(MONOSPACE)),
            (std::vector<std::string>{"dejavu-sans-mono", "dejavu-sans"}));
  const auto& sans = *d.font_data.at("dejavu-sans");
  ASSERT_GE(sans.size(), 4u);
  EXPECT_EQ(sans[0], 0);  // a TrueType file starts with version 1.0
  EXPECT_EQ(sans[1], 1);
}

TEST(UiLayout, SingleLineHasTheFaceLineHeightAndWidthGrowingWithText) {
  auto ctx = context();
  const auto a = ctx->layout_no_wrap("Install", FontId::proportional(14), WHITE);
  const auto b = ctx->layout_no_wrap("Install VELMO", FontId::proportional(14), WHITE);
  EXPECT_GT(a->size.x, 0);
  EXPECT_GT(b->size.x, a->size.x);
  EXPECT_NEAR(a->size.y, 14 * DEJAVU_LINE, 1e-3);
  EXPECT_EQ(a->rows, 1);
  EXPECT_EQ(a->text, "Install");
  EXPECT_EQ(a->glyphs.size(), 7u);
  // Glyphs lie within the galley.
  for (const auto& g : b->glyphs) {
    EXPECT_GE(g.pos.x, -1);
    EXPECT_LE(g.pos.x + g.size.x, b->size.x + 1);
    EXPECT_GE(g.pos.y, 0);
    EXPECT_LE(g.pos.y + g.size.y, b->size.y);
  }
  // Twice the size, twice the width (within rounding of the glyph positions).
  const auto big = ctx->layout_no_wrap("Install VELMO", FontId::proportional(28), WHITE);
  EXPECT_NEAR(big->size.x, 2 * b->size.x, 1.0);
  // Monospace: every character advances the same.
  const auto m1 = ctx->layout_no_wrap("iiii", FontId::monospace(13), WHITE);
  const auto m2 = ctx->layout_no_wrap("WWWW", FontId::monospace(13), WHITE);
  EXPECT_FLOAT_EQ(m1->size.x, m2->size.x);
}

TEST(UiLayout, EmptyAndOddTextStillHaveALine) {
  auto ctx = context();
  const auto empty = ctx->layout_no_wrap("", FontId::proportional(14), WHITE);
  EXPECT_EQ(empty->size.x, 0);
  EXPECT_NEAR(empty->size.y, 14 * DEJAVU_LINE, 1e-3);
  EXPECT_TRUE(empty->glyphs.empty());
  // Invalid UTF-8 lays out as replacement characters, without reading past the end.
  const auto bad = ctx->layout_no_wrap(std::string("a\xC3", 2) + "\xFF\xE2\x82", FontId::proportional(14), WHITE);
  EXPECT_GT(bad->size.x, 0);
  EXPECT_EQ(bad->rows, 1);
  const auto spaces = ctx->layout_no_wrap("   ", FontId::proportional(14), WHITE);
  EXPECT_GT(spaces->size.x, 0);
  EXPECT_TRUE(spaces->glyphs.empty());
  // Sizes that are no sizes still lay out, without undefined arithmetic.
  for (const float size : {0.0f, -3.0f, NAN, INFINITY, 5000.0f}) {
    const auto g = ctx->layout_wrapped("Install VELMO", FontId::proportional(size), WHITE, NAN);
    EXPECT_TRUE(std::isfinite(g->size.x) && std::isfinite(g->size.y)) << size;
    EXPECT_EQ(g->rows, 1) << size;
  }
  // An unknown family falls back to the proportional one.
  const auto unknown = ctx->layout_no_wrap("Install", FontId::named(14, "nope"), WHITE);
  const auto prop = ctx->layout_no_wrap("Install", FontId::proportional(14), WHITE);
  EXPECT_FLOAT_EQ(unknown->size.x, prop->size.x);
}

TEST(UiLayout, WrappedTextBreaksAtSpacesWithinTheWidth) {
  auto ctx = context();
  const FontId font = FontId::proportional(14);
  const std::string text = "Removes VELMO from this computer and keeps nothing behind";
  const float one_line = ctx->layout_no_wrap(text, font, WHITE)->size.x;
  const float line = 14 * DEJAVU_LINE;
  for (const float width : {one_line * 0.6f, 150.0f, 90.0f}) {
    const auto g = ctx->layout_wrapped(text, font, WHITE, width);
    EXPECT_GT(g->rows, 1) << width;
    EXPECT_LE(g->size.x, width) << width;
    EXPECT_NEAR(g->size.y, g->rows * line, 1e-3) << width;
    EXPECT_EQ(glyph_rows(*g, line), g->rows) << width;
  }
  // Each row is made of whole words: the row breaks fall where the spaces were.
  const float first_two = ctx->layout_no_wrap("Removes VELMO", font, WHITE)->size.x;
  const float first_three = ctx->layout_no_wrap("Removes VELMO from", font, WHITE)->size.x;
  const auto g = ctx->layout_wrapped(text, font, WHITE, (first_two + first_three) / 2);
  float row0_right = 0;
  for (const auto& pg : g->glyphs)
    if (pg.pos.y + pg.size.y < line) row0_right = std::max(row0_right, pg.pos.x + pg.size.x);
  EXPECT_LE(row0_right, first_two + 1);
  EXPECT_GT(row0_right, first_two - 12);
  // Wide enough: one row, as without wrapping.
  const auto wide = ctx->layout_wrapped(text, font, WHITE, one_line + 1);
  EXPECT_EQ(wide->rows, 1);
  EXPECT_FLOAT_EQ(wide->size.x, one_line);
}

TEST(UiLayout, WordLongerThanTheWidthIsSplitAndNewlinesBreak) {
  auto ctx = context();
  const FontId font = FontId::proportional(14);
  const auto g = ctx->layout_wrapped("C:\\Users\\someone\\AppData\\Local\\Programs\\Velmo", font, WHITE, 60);
  EXPECT_GT(g->rows, 2);
  EXPECT_LE(g->size.x, 60);
  const auto narrow = ctx->layout_wrapped("abc", font, WHITE, 0);  // a glyph per row, no endless loop
  EXPECT_EQ(narrow->rows, 3);
  const auto lines = ctx->layout_no_wrap("one\ntwo\n", font, WHITE);
  EXPECT_EQ(lines->rows, 3);
  EXPECT_NEAR(lines->size.y, 3 * 14 * DEJAVU_LINE, 1e-3);
}

TEST(UiLayout, GlyphFallsBackToTheNextFaceOfTheFamily) {
  auto ctx = context();
  const std::string dz = "\xC7\x84";  // U+01C4, in DejaVu Sans but not in DejaVu Sans Mono
  FontDefinitions d = FontDefinitions::defaults();
  d.font_data["broken"] = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{7});
  d.families["mono-only"] = {"dejavu-sans-mono"};
  d.families["mono-then-sans"] = {"broken", "dejavu-sans-mono", "dejavu-sans"};
  d.families["sans-only"] = {"dejavu-sans"};
  d.families["nothing-usable"] = {"broken", "no-such-key"};
  ctx->set_fonts(std::move(d));
  const auto fallback = ctx->layout_no_wrap(dz, FontId::named(20, "mono-then-sans"), WHITE);
  const auto sans = ctx->layout_no_wrap(dz, FontId::named(20, "sans-only"), WHITE);
  const auto missing = ctx->layout_no_wrap(dz, FontId::named(20, "mono-only"), WHITE);
  EXPECT_FLOAT_EQ(fallback->size.x, sans->size.x);
  ASSERT_EQ(fallback->glyphs.size(), 1u);
  ASSERT_EQ(sans->glyphs.size(), 1u);
  EXPECT_EQ(fallback->glyphs[0].size, sans->glyphs[0].size);
  EXPECT_NE(missing->size.x, sans->size.x);  // the missing-glyph box of the mono face
  // A family without a usable face is the proportional one.
  EXPECT_FLOAT_EQ(ctx->layout_no_wrap("Install", FontId::named(20, "nothing-usable"), WHITE)->size.x,
                  ctx->layout_no_wrap("Install", FontId::proportional(20), WHITE)->size.x);
  // Latin text in that family uses its first usable face: monospaced.
  const auto i = ctx->layout_no_wrap("ii", FontId::named(20, "mono-then-sans"), WHITE);
  const auto w = ctx->layout_no_wrap("WW", FontId::named(20, "mono-then-sans"), WHITE);
  EXPECT_FLOAT_EQ(i->size.x, w->size.x);
}

TEST(UiLayout, RepeatedLayoutIsSharedWhileItIsUsed) {
  auto ctx = std::make_shared<Context>();
  auto frame = [&] {
    Context::FrameInput in;
    in.screen_rect = {0, 0, 960, 640};
    ctx->begin_frame(std::move(in));
    ctx->end_frame();
  };
  frame();
  const FontId font = FontId::proportional(14);
  const auto a = ctx->layout_no_wrap("Install", font, WHITE);
  EXPECT_EQ(ctx->layout_no_wrap("Install", font, WHITE), a);
  // Any difference in text, font, colour or wrap width is another galley.
  EXPECT_NE(ctx->layout_no_wrap("Install ", font, WHITE), a);
  EXPECT_NE(ctx->layout_no_wrap("Install", FontId::proportional(14.5f), WHITE), a);
  EXPECT_NE(ctx->layout_no_wrap("Install", FontId::monospace(14), WHITE), a);
  const auto red = ctx->layout_no_wrap("Install", font, {255, 0, 0, 255});
  EXPECT_NE(red, a);
  EXPECT_EQ(red->color, (Color32{255, 0, 0, 255}));
  EXPECT_NE(ctx->layout_wrapped("Install", font, WHITE, 100), a);
  frame();
  EXPECT_EQ(ctx->layout_no_wrap("Install", font, WHITE), a);  // used last frame: kept
  frame();
  frame();
  EXPECT_NE(ctx->layout_no_wrap("Install", font, WHITE), a);  // unused for a frame: dropped
  // New fonts lay everything out anew.
  const auto b = ctx->layout_no_wrap("Install", font, WHITE);
  ctx->set_fonts(FontDefinitions::defaults());
  EXPECT_NE(ctx->layout_no_wrap("Install", font, WHITE), b);
}

TEST(UiLayout, PixelDensityKeepsSizesInPoints) {
  auto one = context(1);
  auto two = context(2);
  const auto a = one->layout_no_wrap("Desktop shortcut", FontId::proportional(14), WHITE);
  const auto b = two->layout_no_wrap("Desktop shortcut", FontId::proportional(14), WHITE);
  EXPECT_NEAR(a->size.x, b->size.x, 2.0);
  EXPECT_FLOAT_EQ(a->size.y, b->size.y);
  // Glyph bitmaps have twice the pixels.
  ASSERT_FALSE(a->glyphs.empty());
  const auto ua = a->glyphs[0].uv, ub = b->glyphs[0].uv;
  EXPECT_GT((ub.x1 - ub.x0) * b->atlas_size.x, 1.5f * (ua.x1 - ua.x0) * a->atlas_size.x);
}

TEST(UiLayout, AtlasGrowsAndKeepsEarlierGlyphsValid) {
  auto ctx = context(2);
  const auto first = ctx->layout_no_wrap("A", FontId::proportional(14), WHITE);
  const int start_height = ctx->impl().fonts.atlas_height();
  // Many sizes of many glyphs: more than the first atlas holds.
  std::string all;
  for (char c = '!'; c <= '~'; ++c) all += c;
  for (int size = 10; size <= 40; size += 3) ctx->layout_no_wrap(all, FontId::proportional(size), WHITE);
  const int height = ctx->impl().fonts.atlas_height();
  EXPECT_GT(height, start_height);
  // The first galley's glyph still points at its pixels: scaled by the sizes.
  const auto again = ctx->layout_no_wrap("A", FontId::proportional(14), WHITE);
  ASSERT_EQ(first->glyphs.size(), 1u);
  const float v_first = first->glyphs[0].uv.y0 * first->atlas_size.y;
  const float v_again = again->glyphs[0].uv.y0 * again->atlas_size.y;
  EXPECT_FLOAT_EQ(v_first, v_again);
  const auto& pixels = ctx->impl().fonts.atlas_pixels();
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(ctx->impl().fonts.atlas_width()) * height * 4);
}

}  // namespace
}  // namespace velmo::ui
