// The tessellator: turns recorded shapes into triangle meshes.
//
// Anti-aliasing works by rings: an outline is emitted several times at small
// offsets along its outward directions, each ring with its own alpha, and the
// bands between rings are triangulated. A filled shape is an opaque ring half a
// pixel inside its edge and a transparent one half a pixel outside; a blurred
// shadow spreads the same ramp over the blur width.
//
// Index
//   1. mesh bookkeeping
//   2. rings of rounded rectangles
//   3. circles and lines
//   4. text
//   5. the frame
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/ui/internal.hpp"

namespace velmo::ui {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float MAX_ERROR_PX = 0.1f;  // how far an arc's chords may fall inside it

// Segments for an arc of `angle` radians at radius r pixels.
int arc_segments(float r_px, float angle, int max_segments) {
  if (!(r_px > 0.5f)) return 1;  // NaN too
  const float step = 2.0f * std::acos(std::max(1.0f - MAX_ERROR_PX / r_px, -1.0f));
  const float n = std::ceil(angle / std::max(step, 1e-3f));
  return n < static_cast<float>(max_segments) ? std::max(static_cast<int>(n), 1) : max_segments;
}

Vertex vertex(Vec2 pos, Color32 color) { return {pos, {0, 0}, color}; }

void add_band(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = (i + 1) % n;
    mesh.indices.insert(mesh.indices.end(), {a + i, a + j, b + j, a + i, b + j, b + i});
  }
}

void add_fan(Mesh& mesh, std::uint32_t base, std::uint32_t n) {
  for (std::uint32_t i = 1; i + 1 < n; ++i)
    mesh.indices.insert(mesh.indices.end(), {base, base + i, base + i + 1});
}

}  // namespace

// ---- 1. mesh bookkeeping -----------------------------------------------------------------

Mesh& Tessellator::mesh_for(std::vector<Mesh>& out, TextureId texture) {
  if (used_ > 0 && out[used_ - 1].texture == texture) return out[used_ - 1];
  if (used_ == out.size()) out.emplace_back();
  Mesh& m = out[used_++];
  m.indices.clear();
  m.vertices.clear();
  m.texture = texture;
  return m;
}

// ---- 2. rings of rounded rectangles ------------------------------------------------------

void Tessellator::rounded_rect(Mesh& mesh, const Rect& rect_in, CornerRadius radius, Color32 color,
                               std::span<const Ring> rings, bool fill_inside) {
  Rect rect = rect_in;
  if (rect.x1 < rect.x0) std::swap(rect.x0, rect.x1);
  if (rect.y1 < rect.y0) std::swap(rect.y0, rect.y1);
  const float half = std::min(rect.width(), rect.height()) * 0.5f;
  auto clamp_r = [half](float r) { return std::clamp(std::isfinite(r) ? r : 0.0f, 0.0f, half); };
  // nw, ne, se, sw: clockwise on screen (y grows downwards).
  const std::array<float, 4> r = {clamp_r(radius.nw), clamp_r(radius.ne), clamp_r(radius.se),
                                  clamp_r(radius.sw)};
  const std::array<float, 4> start = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
  float max_offset = 0;
  for (const Ring& ring : rings) max_offset = std::max(max_offset, ring.offset);

  // Outline directions, shared by every ring.
  corner_dirs_.clear();
  std::array<int, 4> count{};
  for (int c = 0; c < 4; ++c) {
    const float rmax = (r[c] + max_offset) * ppp_;
    const int n = r[c] > 0 ? arc_segments(rmax, PI * 0.5f, 32) : 0;
    count[c] = n + 1;
    for (int k = 0; k <= n; ++k) {
      const float a = n == 0 ? start[c] + PI * 0.25f : start[c] + PI * 0.5f * k / n;
      corner_dirs_.push_back({std::cos(a), std::sin(a)});
    }
  }
  const auto n = static_cast<std::uint32_t>(corner_dirs_.size());

  std::uint32_t prev_base = 0;
  for (std::size_t ri = 0; ri < rings.size(); ++ri) {
    const float d = rings[ri].offset;
    // The rectangle moved out by d; a shrink past the centre collapses onto it.
    const Vec2 c = rect.center();
    const Rect e{std::min(rect.x0 - d, c.x), std::min(rect.y0 - d, c.y), std::max(rect.x1 + d, c.x),
                 std::max(rect.y1 + d, c.y)};
    const Color32 col = color.multiplied(rings[ri].alpha);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    std::size_t p = 0;
    for (int corner = 0; corner < 4; ++corner) {
      const float rc = r[corner] > 0 ? std::max(r[corner] + d, 0.0f) : 0.0f;
      const float rr = std::min(rc, std::min(e.width(), e.height()) * 0.5f);
      Vec2 center;
      switch (corner) {
        case 0: center = {e.x0 + rr, e.y0 + rr}; break;
        case 1: center = {e.x1 - rr, e.y0 + rr}; break;
        case 2: center = {e.x1 - rr, e.y1 - rr}; break;
        default: center = {e.x0 + rr, e.y1 - rr}; break;
      }
      for (int k = 0; k < count[corner]; ++k, ++p)
        mesh.vertices.push_back(vertex(center + corner_dirs_[p] * rr, col));
    }
    if (ri > 0) add_band(mesh, base, prev_base, n);
    prev_base = base;
  }
  if (fill_inside && !rings.empty()) add_fan(mesh, prev_base, n);
}

// ---- 3. circles and lines ----------------------------------------------------------------

void Tessellator::circle(Mesh& mesh, const CircleShape& circle) {
  const float aa = 1.0f / ppp_;
  const float outer = circle.radius + aa * 0.5f;
  const auto n = static_cast<std::uint32_t>(std::max(arc_segments(outer * ppp_, 2 * PI, 128), 8));
  const float inner = std::max(circle.radius - aa * 0.5f, 0.0f);
  // A circle thinner than a pixel fades instead of shrinking further.
  const float alpha = std::min(circle.radius * 2.0f / aa, 1.0f);
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const Color32 solid = circle.color.multiplied(alpha);
  const Color32 clear = Color32::transparent();
  for (std::uint32_t i = 0; i < n; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(n);
    const Vec2 dir{std::cos(a), std::sin(a)};
    mesh.vertices.push_back(vertex(circle.center + dir * inner, solid));
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(n);
    const Vec2 dir{std::cos(a), std::sin(a)};
    mesh.vertices.push_back(vertex(circle.center + dir * outer, clear));
  }
  add_band(mesh, base + n, base, n);
  add_fan(mesh, base, n);
}

void Tessellator::line(Mesh& mesh, const LineShape& line) {
  const Vec2 d = line.b - line.a;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(len > 0)) return;
  const Vec2 u = d * (1.0f / len);
  const Vec2 nrm{-u.y, u.x};
  const float aa = 1.0f / ppp_;
  const float w = line.width;
  std::array<Ring, 4> rings{};
  std::size_t count = 0;
  if (w >= aa) {
    rings = {{{w * 0.5f + aa * 0.5f, 0}, {w * 0.5f - aa * 0.5f, 1},
              {-w * 0.5f + aa * 0.5f, 1}, {-w * 0.5f - aa * 0.5f, 0}}};
    count = 4;
  } else {  // thinner than a pixel: a one-pixel line, fainter
    rings = {{{aa, 0}, {0, w / aa}, {-aa, 0}, {0, 0}}};
    count = 3;
  }
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    const Color32 c = line.color.multiplied(rings[i].alpha);
    mesh.vertices.push_back(vertex(line.a + nrm * rings[i].offset, c));
    mesh.vertices.push_back(vertex(line.b + nrm * rings[i].offset, c));
  }
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    const std::uint32_t a = base + 2 * i, b = a + 2;
    mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
}

// ---- 4. text -----------------------------------------------------------------------------

void Tessellator::text(Mesh& mesh, const TextShape& text, Vec2 atlas_size) {
  const Galley& g = *text.galley;
  // Glyphs sit on whole pixels: rasterised at the pixel grid, they stay crisp.
  const Vec2 origin{round_to_pixel(text.pos.x, ppp_), round_to_pixel(text.pos.y, ppp_)};
  const float su = atlas_size.x > 0 && g.atlas_size.x > 0 ? g.atlas_size.x / atlas_size.x : 1.0f;
  const float sv = atlas_size.y > 0 && g.atlas_size.y > 0 ? g.atlas_size.y / atlas_size.y : 1.0f;
  for (const PlacedGlyph& pg : g.glyphs) {
    const Vec2 p0 = origin + pg.pos;
    const Vec2 p1 = p0 + pg.size;
    const float u0 = pg.uv.x0 * su, v0 = pg.uv.y0 * sv, u1 = pg.uv.x1 * su, v1 = pg.uv.y1 * sv;
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{p0.x, p0.y}, {u0, v0}, text.color});
    mesh.vertices.push_back({{p1.x, p0.y}, {u1, v0}, text.color});
    mesh.vertices.push_back({{p1.x, p1.y}, {u1, v1}, text.color});
    mesh.vertices.push_back({{p0.x, p1.y}, {u0, v1}, text.color});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// ---- 5. the frame ------------------------------------------------------------------------

void Tessellator::tessellate(const std::vector<Shape>& shapes, float pixels_per_point,
                             Vec2 atlas_size, std::vector<Mesh>& out) {
  ppp_ = pixels_per_point > 0 ? pixels_per_point : 1.0f;
  used_ = 0;
  const float aa = 1.0f / ppp_;
  for (const Shape& shape : shapes) {
    if (const auto* r = std::get_if<RectShape>(&shape)) {
      Mesh& mesh = mesh_for(out, WHITE_TEXTURE);
      switch (r->kind) {
        case RectShape::Kind::Fill: {
          const Ring rings[] = {{aa * 0.5f, 0}, {-aa * 0.5f, 1}};
          rounded_rect(mesh, r->rect, r->radius, r->color, rings, true);
          break;
        }
        case RectShape::Kind::Stroke: {
          // Inside the edge: the band [edge - w, edge], feathered by a pixel.
          const float w = r->width;
          if (w >= aa) {
            const Ring rings[] = {{aa * 0.5f, 0}, {-aa * 0.5f, 1}, {-w + aa * 0.5f, 1},
                                  {-w - aa * 0.5f, 0}};
            rounded_rect(mesh, r->rect, r->radius, r->color, rings, false);
          } else {
            const Ring rings[] = {{-w * 0.5f + aa, 0}, {-w * 0.5f, w / aa}, {-w * 0.5f - aa, 0}};
            rounded_rect(mesh, r->rect, r->radius, r->color, rings, false);
          }
          break;
        }
        case RectShape::Kind::Shadow: {
          // The half-way contour lies on the edge; alpha eases in over the blur.
          const float b = std::max(r->width, aa);
          std::array<Ring, 5> rings{};
          for (int k = 0; k < 5; ++k) {
            const float t = static_cast<float>(k) / 4.0f;
            rings[k] = {b * 0.5f - b * t, t * t * (3 - 2 * t)};
          }
          rounded_rect(mesh, r->rect, r->radius, r->color, rings, true);
          break;
        }
      }
    } else if (const auto* c = std::get_if<CircleShape>(&shape)) {
      circle(mesh_for(out, WHITE_TEXTURE), *c);
    } else if (const auto* l = std::get_if<LineShape>(&shape)) {
      line(mesh_for(out, WHITE_TEXTURE), *l);
    } else if (const auto* m = std::get_if<MeshShape>(&shape)) {
      Mesh& mesh = mesh_for(out, m->mesh.texture);
      const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
      const auto count = static_cast<std::uint32_t>(m->mesh.vertices.size());
      mesh.vertices.insert(mesh.vertices.end(), m->mesh.vertices.begin(), m->mesh.vertices.end());
      const auto& idx = m->mesh.indices;
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] >= count || idx[i + 1] >= count || idx[i + 2] >= count) continue;  // bad index
        mesh.indices.insert(mesh.indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
      }
    } else if (const auto* t = std::get_if<TextShape>(&shape)) {
      text(mesh_for(out, WHITE_TEXTURE), *t, atlas_size);
    }
  }
  out.resize(used_);
}

}  // namespace velmo::ui
