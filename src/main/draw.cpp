/*
 * Every colour channel is worked out as a float and narrowed by one helper that turns NaN and
 * negatives into 0 and caps at 255; blend and scale add 0.5 first, so the truncation rounds.
 * rounded_rect_points gives a 32-point outline. The private fan builder turns it into a mesh of
 * triangles around the centre, and each public fan variant passes a lambda that gives every vertex
 * its uv and colour. draw_text lays out a galley and paints it, and paints it a second time,
 * shifted, while bold_face_loaded is false.
 */
#include "main/draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo {

// Starts false, so until the set-up sets it, every "bold" family text is painted twice.
bool bold_face_loaded = false;

namespace {

std::uint8_t channel(float v) {
  if (!(v >= 0.0f)) return 0;  // NaN too
  return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

// Clamped to [0, 1]; NaN (a rectangle without area) counts as 0.
float unit(float t) { return t >= 0.0f ? std::min(t, 1.0f) : 0.0f; }

}  // namespace

ui::Color32 blend(ui::Color32 a, ui::Color32 b, float t) {
  const auto mix = [t](std::uint8_t x, std::uint8_t y) {
    // Example: blending 0 towards 255 at t = 0.5 gives 127.5 + 0.5 = 128.
    return channel(static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t + 0.5f);
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

ui::Color32 scale(ui::Color32 c, float f) {
  // Alpha is scaled along with the colour, so a premultiplied colour fades evenly. Example: ACCENT
  // at 0.2 gives red 224·0.2 + 0.5 = 45.3, so 45, and alpha 51.
  const auto mul = [f](std::uint8_t x) { return channel(static_cast<float>(x) * f + 0.5f); };
  return {mul(c.r), mul(c.g), mul(c.b), mul(c.a)};
}

ui::Rect draw_text(const ui::Painter& painter, float x, float y, std::string_view text,
                   const ui::FontId& font, ui::Color32 color) {
  const ui::GalleyPtr galley = painter.ctx().layout_no_wrap(std::string(text), font, color);
  painter.galley({x, y}, galley, color);
  if (font.family == BOLD_FAMILY && !bold_face_loaded) {
    // About 0.7 points to the right, but whole pixels and at least one from where
    // the first paint lands: text snaps to pixels, and a smaller step could land
    // on the same pixel.
    const float ppp = painter.ctx().pixels_per_point();
    // Example: at 1 pixel per point the shift is round(0.7) = 1 point; at 2 it is 1 pixel, 0.5
    // points; at 3 it is round(2.1) = 2 pixels, about 0.67 points.
    const float shift = std::max(1.0f, std::round(0.7f * ppp)) / ppp;
    painter.galley({ui::round_to_pixel(x, ppp) + shift, y}, galley, color);
  }
  return {x, y, x + galley->size.x, y + galley->size.y};
}

void draw_plus(const ui::Painter& painter, float cx, float cy, float size, ui::Color32 color, float width) {
  // Example: with size 14, each arm is 4.34, so the mark spans 8.68 points.
  const float a = size * 0.5f * 0.62f;
  const ui::Stroke stroke{width, color};
  painter.line_segment({cx, cy - a}, {cx, cy + a}, stroke);
  painter.line_segment({cx - a, cy}, {cx + a, cy}, stroke);
}

std::array<ui::Vec2, ROUNDED_RECT_POINTS> rounded_rect_points(const ui::Rect& rect, float radius) {
  const float r = radius;
  struct Arc {
    float cx, cy, start;
  };
  // Corners in the order top-right, bottom-right, bottom-left, top-left. With y pointing down, a
  // rising angle turns clockwise on screen.
  const Arc arcs[4] = {
      {rect.x1 - r, rect.y0 + r, -90.0f},
      {rect.x1 - r, rect.y1 - r, 0.0f},
      {rect.x0 + r, rect.y1 - r, 90.0f},
      {rect.x0 + r, rect.y0 + r, 180.0f},
  };
  constexpr float to_radians = std::numbers::pi_v<float> / 180.0f;
  std::array<ui::Vec2, ROUNDED_RECT_POINTS> points;
  std::size_t n = 0;
  for (const Arc& arc : arcs) {
    for (int k = 0; k < 8; ++k) {
      // Step k·90/7, so k = 0 lands on the arc's start and k = 7 on its end; the straight edges
      // lie between one corner's last point and the next corner's first.
      const float angle = (static_cast<float>(k) * 90.0f / 7.0f + arc.start) * to_radians;
      points[n++] = {arc.cx + std::cos(angle) * r, arc.cy + std::sin(angle) * r};
    }
  }
  return points;
}

namespace {

// The fan's geometry; COLOUR_OF gives each vertex its uv and colour.
template <class VertexOf>
ui::Mesh rounded_fan(const ui::Rect& rect, float radius, ui::TextureId texture, VertexOf vertex_of) {
  const auto points = rounded_rect_points(rect, radius);
  ui::Mesh mesh;
  mesh.texture = texture;
  mesh.vertices.reserve(ROUNDED_RECT_POINTS + 1);
  mesh.indices.reserve(ROUNDED_RECT_POINTS * 3);
  mesh.vertices.push_back(vertex_of(rect.center(), true));
  for (const ui::Vec2& p : points) mesh.vertices.push_back(vertex_of(p, false));
  // Triangles (0, k, k+1) for k = 1..31 use rim vertices 1..32; the closing triangle below joins
  // vertex 32 back to 1, which makes 32 in all.
  for (std::uint32_t k = 1; k < ROUNDED_RECT_POINTS; ++k) {
    mesh.indices.insert(mesh.indices.end(), {0u, k, k + 1});
  }
  mesh.indices.insert(mesh.indices.end(), {0u, std::uint32_t{ROUNDED_RECT_POINTS}, 1u});
  return mesh;
}

}  // namespace

ui::Mesh rounded_fan_textured(const ui::Rect& rect, float radius, ui::TextureId texture) {
  const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  return rounded_fan(rect, radius, texture, [&](ui::Vec2 p, bool) {
    // The uv maps the rectangle onto 0..1, which stretches the texture over it; the white vertex
    // colour leaves the texture's colours unchanged.
    return ui::Vertex{p, {(p.x - rect.x0) / w, (p.y - rect.y0) / h}, WHITE};
  });
}

ui::Mesh rounded_fan_diagonal(const ui::Rect& rect, float radius, ui::Color32 a, ui::Color32 b) {
  const float span = (rect.x1 - rect.x0) + (rect.y1 - rect.y0);
  return rounded_fan(rect, radius, ui::WHITE_TEXTURE, [&](ui::Vec2 p, bool centre) {
    // Runs along the diagonal, from 0 at the top-left to 1 at the bottom-right. The centre is
    // pinned to the midpoint, and unit turns a 0/0 from a rectangle without area into 0.
    const float t = centre ? 0.5f : unit(((p.x - rect.x0) + (p.y - rect.y0)) / span);
    return ui::Vertex{p, {0, 0}, blend(a, b, t)};
  });
}

ui::Mesh rounded_fan_horizontal(const ui::Rect& rect, float radius, ui::Color32 a, ui::Color32 b,
                                float s0, float span) {
  return rounded_fan(rect, radius, ui::WHITE_TEXTURE, [&](ui::Vec2 p, bool) {
    // The gradient spans [s0, s0 + span], not the rectangle itself; points outside that range
    // clamp to colour a or colour b.
    const float t = unit((p.x - s0) / span);
    return ui::Vertex{p, {0, 0}, blend(a, b, t)};
  });
}

}  // namespace velmo
