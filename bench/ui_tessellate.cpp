// CPU time of the toolkit's side of one frame like the window's: hit testing,
// text layout, shape recording and tessellation into meshes. Not a test.
//   bench_ui_tessellate [FRAMES]
// The frame: a textured surface fan, ~300 rounded rectangles, strokes and lines,
// 22 circles, a blurred card shadow and a dozen texts. The last line is
// "toolkit frame cpu ms median: X".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "platform/ui/internal.hpp"

namespace {

using namespace velmo::ui;

using velmo::bench::cpu_ms;
using velmo::bench::median;

void paint_frame(Context& ctx, double now) {
  const Painter p = ctx.painter();
  const Rect w = ctx.screen_rect();
  // The surface: a textured fan of 33 vertices.
  Mesh fan;
  fan.texture = 1;
  fan.vertices.push_back({w.center(), {0.5f, 0.5f}, Color32::white()});
  // Vertex 0 is the centre; the 32 rim vertices lie on an ellipse spanning the 960×640 window,
  // each with texture coordinates equal to its position divided by that size.
  for (int i = 0; i < 32; ++i) {
    const float a = static_cast<float>(i) / 32.0f * 6.2831853f;
    const Vec2 pt{480 + 480 * std::cos(a), 320 + 320 * std::sin(a)};
    fan.vertices.push_back({pt, {pt.x / 960, pt.y / 640}, Color32::white()});
  }
  // Triangle k is (0, k, k % 32 + 1), so the last one, k = 32, is (0, 32, 1) and closes the fan on
  // the first rim vertex.
  for (std::uint32_t k = 1; k <= 32; ++k) fan.indices.insert(fan.indices.end(), {0, k, k % 32 + 1});
  p.add_mesh(std::move(fan));
  p.rect_stroke(w, CornerRadius::same(12), {1, Color32::rgb(58, 24, 35)});
  for (int i = 0; i < 22; ++i) {
    // f runs from 0 to 1 every 40 seconds, offset by i/22 per circle, so each circle rises from y
    // = 600 towards y = 40; radii are 1, 1.5 and 2 by i % 3.
    const float f = static_cast<float>(std::fmod(now / 40.0 + i / 22.0, 1.0));
    p.circle_filled({40 + 40.0f * i, 600 - f * 560}, 1 + i % 3 * 0.5f, {45, 28, 31, 51});
  }
  p.rect_filled({0, 0, 960, 40}, {12, 12, 0, 0}, {10, 4, 7, 153});
  p.line_segment({917, 20}, {929, 20}, {1.5f, Color32::rgb(170, 143, 150)});
  // Every card shape below is drawn through this painter at 0.9 opacity.
  const Painter card = p.with_opacity(0.9f);
  const Rect c{160, 154, 800, 526};
  card.rect_shadow(c.translate({0, 16}), CornerRadius::same(16), 44, {0, 0, 0, 120});
  card.rect_filled(c, CornerRadius::same(16), {19, 8, 12, 184});
  card.rect_stroke(c, CornerRadius::same(16), {1, Color32::rgb(58, 24, 35)});
  // Many small parts: buttons, fields, toggles, marks.
  for (int i = 0; i < 90; ++i) {
    // A 10×9 grid, 60 px apart across and 38 down; the last cell, i = 89, spans x 710–762 and y
    // 474–504, inside the card.
    const float x = 170 + static_cast<float>(i % 10) * 60, y = 170 + static_cast<float>(i / 10) * 38;
    const Rect r{x, y, x + 52, y + 30};
    // The id comes from the cell's index, so each cell keeps the same id, and its hover animation,
    // from frame to frame.
    const Response resp = ctx.interact(r, make_id("bench", std::to_string(i)), Sense::Click);
    const float h = ctx.animate_bool(derive_id(resp.id, "hot"), resp.hovered, 0.12f);
    // h darkens the fill by up to a fifth.
    card.rect_filled(r, CornerRadius::same(10), Color32::rgb(14, 6, 9).multiplied(1 - 0.2f * h));
    card.rect_stroke(r, CornerRadius::same(10), {1, Color32::rgb(58, 24, 35)});
    card.line_segment({x + 10, y + 15}, {x + 42, y + 15}, {1.7f, Color32::rgb(224, 138, 157)});
  }
  const char* texts[] = {"VELMO", "LAUNCHER", "Install VELMO",
                         "Installs VELMO for this account. No administrator needed.", "Install to",
                         "C:\\Users\\u1\\AppData\\Local\\Programs\\Velmo", "Change...", "Desktop shortcut",
                         "Adds a shortcut to your desktop", "Install", "Cancel", "VELMO"};
  const float sizes[] = {13, 18, 10, 28, 14.5f, 12, 13, 14, 14, 12.5f, 14, 14};
  // Twelve single-line texts, 25 px apart from y = 170.
  for (int i = 0; i < 12; ++i) {
    const auto g = ctx.layout_no_wrap(texts[i], FontId::proportional(sizes[i]), Color32::white());
    card.galley({200, 170 + 25.0f * i}, g, Color32::rgb(246, 236, 238));
  }
  // Wrapped at 572 px, so this one text takes several lines.
  const auto wrapped = ctx.layout_wrapped(
      "Removes VELMO from this computer: the launcher, its shortcuts and its uninstall entry.",
      FontId::proportional(14.5f), Color32::white(), 572);
  card.galley({194, 480}, wrapped, Color32::rgb(170, 143, 150));
}

}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives 1000 frames; zero, a negative number or a non-number gives 1.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  auto ctx = std::make_shared<Context>();
  std::vector<double> times;
  std::size_t vertices = 0, shapes = 0, meshes = 0;
  // The 30 frames with i < 0 run untimed; frame times step by 1/30 s.
  for (int i = -30; i < frames; ++i) {
    const double now = 100.0 + i / 30.0;
    Context::FrameInput input;
    input.time = now;
    input.screen_rect = {0, 0, 960, 640};
    // At y = 300 the pointer sits in grid row 3 (y 284–314) and sweeps x 200–399, so it enters and
    // leaves cells and hover changes from frame to frame.
    input.pointer.push_back({PointerEvent::Kind::Move, {200 + static_cast<float>(i % 200), 300}});
    const double t0 = cpu_ms();
    ctx->begin_frame(std::move(input));
    paint_frame(*ctx, now);
    // The shape count is read before end_frame.
    shapes = ctx->impl().shapes.size();
    Context::FrameOutput out = ctx->end_frame();
    // The clock stops before take_texture_deltas, so texture updates are not timed.
    const double t1 = cpu_ms();
    ctx->take_texture_deltas();
    vertices = 0;
    for (const Mesh& m : out.meshes) vertices += m.vertices.size();
    meshes = out.meshes.size();
    // The counts are taken from out before it is moved into recycle.
    ctx->impl().recycle(std::move(out));
    if (i >= 0) times.push_back(t1 - t0);  // after warm-up: glyphs rasterised
  }
  // The counts are those of the last frame.
  std::printf("frames: %d, shapes: %zu, meshes: %zu, vertices: %zu\n", frames, shapes, meshes,
              vertices);
  std::printf("toolkit frame cpu ms median: %.3f\n", median(times));
  return 0;
}
