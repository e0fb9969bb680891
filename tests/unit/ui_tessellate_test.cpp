// The painter and the tessellator: what shapes become, where they cover, and how
// opacity and pixel density act on them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/ui/internal.hpp"

namespace velmo::ui {
namespace {

// The alpha that the meshes give point p: the largest interpolated vertex alpha
// over the triangles that hold p (0 when none does).
float coverage(const std::vector<Mesh>& meshes, Vec2 p) {
  float best = 0;
  for (const Mesh& m : meshes) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const Vertex& a = m.vertices[m.indices[i]];
      const Vertex& b = m.vertices[m.indices[i + 1]];
      const Vertex& c = m.vertices[m.indices[i + 2]];
      const float d = (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y);
      if (std::abs(d) < 1e-9f) continue;
      const float w1 = ((p.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (p.y - a.pos.y)) / d;
      const float w2 = ((b.pos.x - a.pos.x) * (p.y - a.pos.y) - (p.x - a.pos.x) * (b.pos.y - a.pos.y)) / d;
      const float w0 = 1 - w1 - w2;
      constexpr float EPS = -1e-5f;
      if (w0 < EPS || w1 < EPS || w2 < EPS) continue;
      best = std::max(best, w0 * a.color.a + w1 * b.color.a + w2 * c.color.a);
    }
  }
  return std::round(best * 100) / 100;
}

struct Frame {
  std::shared_ptr<Context> ctx = std::make_shared<Context>();
  explicit Frame(float ppp = 1) {
    Context::FrameInput in;
    in.time = 1;
    in.screen_rect = {0, 0, 960, 640};
    in.pixels_per_point = ppp;
    ctx->begin_frame(std::move(in));
  }
  Painter painter() { return ctx->painter(); }
  std::vector<Mesh> end() { return ctx->end_frame().meshes; }
};

std::size_t vertex_count(const std::vector<Mesh>& meshes) {
  std::size_t n = 0;
  for (const auto& m : meshes) n += m.vertices.size();
  return n;
}

constexpr Color32 RED{200, 0, 0, 255};

TEST(UiTessellate, ShapesGiveTheExpectedVertexAndTriangleCounts) {
  struct Case {
    const char* name;
    std::function<void(const Painter&)> paint;
    std::size_t vertices, indices;
  };
  const Case cases[] = {
      // two rings of 4 corner points, a band of 4 quads and a fan of 2 triangles
      {"square fill", [](const Painter& p) { p.rect_filled({0, 0, 10, 10}, {}, RED); }, 8, 30},
      // four rings, three bands
      {"square stroke", [](const Painter& p) { p.rect_stroke({0, 0, 10, 10}, {}, {2, RED}); }, 16, 72},
      // four parallel lines of two vertices, three quads
      {"line", [](const Painter& p) { p.line_segment({0, 0}, {10, 0}, {2, RED}); }, 8, 18},
      // five rings for the eased blur
      {"square shadow", [](const Painter& p) { p.rect_shadow({0, 0, 100, 100}, {}, 10, RED); }, 20, 4 * 24 + 6},
      {"empty mesh", [](const Painter& p) { p.add_mesh({}); }, 0, 0},
  };
  for (const auto& c : cases) {
    Frame f;
    c.paint(f.painter());
    const auto meshes = f.end();
    std::size_t indices = 0;
    for (const auto& m : meshes) indices += m.indices.size();
    EXPECT_EQ(vertex_count(meshes), c.vertices) << c.name;
    EXPECT_EQ(indices, c.indices) << c.name;
  }
}

TEST(UiTessellate, RoundedCornersAndCirclesGetMorePointsWithSize) {
  auto count = [](float radius) {
    Frame f;
    f.painter().rect_filled({0, 0, 200, 200}, CornerRadius::same(radius), RED);
    return vertex_count(f.end());
  };
  EXPECT_GT(count(4), count(0));
  EXPECT_GT(count(40), count(4));
  auto circle = [](float radius, float ppp) {
    Frame f(ppp);
    f.painter().circle_filled({50, 50}, radius, RED);
    return vertex_count(f.end());
  };
  EXPECT_GE(circle(1, 1), 16u);  // at least 8 points per ring
  EXPECT_GT(circle(20, 1), circle(2, 1));
  EXPECT_GT(circle(20, 2), circle(20, 1));  // more pixels, more points
}

TEST(UiTessellate, FilledRectCoversItselfAndFeathersOnePixel) {
  Frame f;
  f.painter().rect_filled({10, 20, 110, 70}, CornerRadius::same(8), RED);
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {60, 45}), 255);
  EXPECT_EQ(coverage(m, {11, 45}), 255);   // just inside the straight edges
  EXPECT_EQ(coverage(m, {60, 69}), 255);
  EXPECT_NEAR(coverage(m, {10, 45}), 127.5, 1);  // half way on the edge
  EXPECT_EQ(coverage(m, {9.4f, 45}), 0);   // beyond the feather
  EXPECT_EQ(coverage(m, {10.5f, 20.5f}), 0);  // cut off by the rounded corner
  EXPECT_EQ(coverage(m, {60, 71}), 0);
}

TEST(UiTessellate, FeatherIsOnePhysicalPixelWide) {
  Frame f(2);
  f.painter().rect_filled({10, 10, 50, 50}, {}, RED);
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {10.3f, 30}), 255);  // a quarter point = half a pixel in
  EXPECT_EQ(coverage(m, {9.7f, 30}), 0);
}

TEST(UiTessellate, StrokeLiesInsideTheEdge) {
  Frame f;
  f.painter().rect_stroke({10, 10, 110, 60}, CornerRadius::same(10), {3, RED});
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {11.5f, 35}), 255);  // within [edge - 3, edge]
  EXPECT_EQ(coverage(m, {108.5f, 35}), 255);
  EXPECT_EQ(coverage(m, {60, 11.5f}), 255);
  EXPECT_EQ(coverage(m, {9.4f, 35}), 0);     // nothing outside the edge's feather
  EXPECT_EQ(coverage(m, {60, 60.6f}), 0);
  EXPECT_EQ(coverage(m, {14, 35}), 0);       // nor inside the band
  EXPECT_EQ(coverage(m, {60, 35}), 0);
}

TEST(UiTessellate, ThinStrokeKeepsItsInk) {
  // A half-pixel stroke is drawn a pixel wide at half strength.
  Frame f;
  f.painter().rect_stroke({10, 10, 110, 60}, {}, {0.5f, RED});
  const auto m = f.end();
  EXPECT_NEAR(coverage(m, {10.25f, 35}), 127.5, 1);
  EXPECT_EQ(coverage(m, {12, 35}), 0);
}

TEST(UiTessellate, ShadowFadesAcrossItsBlurCentredOnTheEdge) {
  Frame f;
  f.painter().rect_shadow({100, 100, 300, 300}, CornerRadius::same(16), 40, {0, 0, 0, 200});
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {200, 200}), 200);
  EXPECT_EQ(coverage(m, {200, 121}), 200);         // blur/2 inside the edge
  EXPECT_NEAR(coverage(m, {200, 100}), 100, 1);    // half on the edge
  EXPECT_EQ(coverage(m, {200, 79.5f}), 0);          // beyond blur/2 outside
  const float quarter = coverage(m, {200, 90});
  EXPECT_GT(quarter, 0);
  EXPECT_LT(quarter, 100);
}

TEST(UiTessellate, CircleIsCentredAndRound) {
  Frame f;
  f.painter().circle_filled({50, 50}, 10, RED);
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {50, 50}), 255);
  EXPECT_EQ(coverage(m, {59, 50}), 255);
  EXPECT_EQ(coverage(m, {50 + 6.5f, 50 + 6.5f}), 255);  // 9.19 from the centre
  EXPECT_EQ(coverage(m, {61, 50}), 0);
  EXPECT_EQ(coverage(m, {50 + 7.6f, 50 + 7.6f}), 0);  // 10.75 from the centre
}

TEST(UiTessellate, LineCoversItsWidthAlongItsLength) {
  Frame f;
  f.painter().line_segment({10, 10}, {10, 50}, {4, RED});
  const auto m = f.end();
  EXPECT_EQ(coverage(m, {10, 30}), 255);
  EXPECT_EQ(coverage(m, {11.4f, 30}), 255);
  EXPECT_EQ(coverage(m, {12.6f, 30}), 0);
  EXPECT_EQ(coverage(m, {10, 55}), 0);
}

TEST(UiTessellate, OpacityMultipliesAllFourChannels) {
  Frame f;
  const Painter half = f.painter().with_opacity(0.5f);
  EXPECT_FLOAT_EQ(half.opacity(), 0.5f);
  EXPECT_FLOAT_EQ(half.with_opacity(0.5f).opacity(), 0.25f);
  EXPECT_FLOAT_EQ(f.painter().with_opacity(3).opacity(), 1);
  EXPECT_FLOAT_EQ(f.painter().with_opacity(-1).opacity(), 0);
  half.rect_filled({0, 0, 10, 10}, {}, {200, 100, 50, 255});
  Mesh mesh;
  mesh.vertices = {{{0, 0}, {0, 0}, {100, 60, 20, 200}}, {{10, 0}, {0, 0}, {100, 60, 20, 200}},
                   {{0, 10}, {0, 0}, {100, 60, 20, 200}}};
  mesh.indices = {0, 1, 2};
  half.add_mesh(mesh);
  f.painter().with_opacity(0).rect_filled({0, 0, 10, 10}, {}, RED);  // nothing
  const auto meshes = f.end();
  ASSERT_EQ(meshes.size(), 1u);
  const auto& v = meshes[0].vertices;
  ASSERT_EQ(v.size(), 8u + 3u);
  EXPECT_EQ(v[4].color, (Color32{100, 50, 25, 128}));  // the inner ring is the full colour
  EXPECT_EQ(v[8].color, (Color32{50, 30, 10, 100}));
  EXPECT_EQ((Color32{255, 255, 255, 255}).multiplied(0.85f), (Color32{217, 217, 217, 217}));
  EXPECT_EQ((Color32{10, 20, 30, 40}).multiplied(2), (Color32{20, 40, 60, 80}));
  EXPECT_EQ((Color32{200, 20, 30, 40}).multiplied(2), (Color32{255, 40, 60, 80}));
}

TEST(UiTessellate, NeighboursWithOneTextureShareAMesh) {
  Frame f;
  const Painter p = f.painter();
  p.rect_filled({0, 0, 10, 10}, {}, RED);
  p.circle_filled({5, 5}, 3, RED);
  Mesh textured;
  textured.texture = 7;
  textured.vertices = {{{0, 0}, {0, 0}, RED}, {{1, 0}, {1, 0}, RED}, {{0, 1}, {0, 1}, RED}};
  textured.indices = {0, 1, 2, 0, 2, 5};  // the second triangle has a bad index
  p.add_mesh(textured);
  p.line_segment({0, 0}, {5, 5}, {1, RED});
  const auto meshes = f.end();
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[0].texture, WHITE_TEXTURE);
  EXPECT_EQ(meshes[1].texture, 7u);
  EXPECT_EQ(meshes[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(meshes[2].texture, WHITE_TEXTURE);
  for (const auto& m : meshes)
    for (auto i : m.indices) EXPECT_LT(i, m.vertices.size());
}

TEST(UiTessellate, TextBecomesAtlasQuadsOnWholePixels) {
  Frame f(1.5f);
  const auto g = f.ctx->layout_no_wrap("Hi", FontId::proportional(14), RED);
  f.painter().galley({10.2f, 20.4f}, g, {10, 20, 30, 255});
  const auto meshes = f.end();
  ASSERT_EQ(meshes.size(), 1u);
  const Mesh& m = meshes[0];
  EXPECT_EQ(m.texture, WHITE_TEXTURE);  // the font atlas
  ASSERT_EQ(m.vertices.size(), g->glyphs.size() * 4);
  ASSERT_FALSE(m.vertices.empty());
  for (const Vertex& v : m.vertices) {
    EXPECT_EQ(v.color, (Color32{10, 20, 30, 255}));  // the colour given to the painter
    EXPECT_GE(v.uv.x, 0);
    EXPECT_LE(v.uv.x, 1);
    EXPECT_GE(v.uv.y, 0);
    EXPECT_LE(v.uv.y, 1);
    const float px = v.pos.x * 1.5f, py = v.pos.y * 1.5f;
    EXPECT_NEAR(px, std::round(px), 1e-3);
    EXPECT_NEAR(py, std::round(py), 1e-3);
  }
  // The atlas goes to the renderer as texture 0, white at its top-left.
  const auto deltas = f.ctx->take_texture_deltas();
  ASSERT_FALSE(deltas.empty());
  EXPECT_EQ(deltas[0].id, WHITE_TEXTURE);
  ASSERT_GE(deltas[0].rgba.size(), 4u);
  EXPECT_EQ(deltas[0].rgba[0], 255);
  EXPECT_EQ(deltas[0].rgba[3], 255);
  EXPECT_TRUE(f.ctx->take_texture_deltas().empty());  // sent once
}

TEST(UiTessellate, InvalidGeometryIsDroppedNotDrawn) {
  Frame f;
  const Painter p = f.painter();
  p.line_segment({5, 5}, {5, 5}, {2, RED});           // no length
  p.circle_filled({5, 5}, 0, RED);                     // no radius
  p.rect_stroke({0, 0, 10, 10}, {}, {0, RED});         // no width
  p.rect_filled({10, 10, 0, 0}, CornerRadius::same(NAN), RED);  // inverted, NaN radius
  p.rect_filled({NAN, 0, 10, 10}, {}, RED);                     // no place
  p.rect_stroke({0, 0, INFINITY, 10}, {}, {1, RED});
  p.rect_shadow({0, 0, 10, 10}, CornerRadius::same(1e30f), NAN, RED);
  p.circle_filled({NAN, 5}, 3, RED);
  p.circle_filled({5, 5}, INFINITY, RED);
  p.line_segment({5, 5}, {NAN, 5}, {2, RED});
  const auto meshes = f.end();
  for (const auto& m : meshes)
    for (const auto& v : m.vertices) {
      EXPECT_TRUE(std::isfinite(v.pos.x));
      EXPECT_TRUE(std::isfinite(v.pos.y));
    }
  EXPECT_EQ(coverage(meshes, {5, 5}), 255);  // the inverted rect is the same rect
}

}  // namespace
}  // namespace velmo::ui
