// The OpenGL 1.1 fixed-function renderer.
//
// Vertex arrays (position, texture coordinate, colour) drawn with glDrawElements;
// blending ONE, ONE_MINUS_SRC_ALPHA for premultiplied colours; a modelview scale
// turns points into pixels. A bare GL 1.1 has neither non-power-of-two textures
// nor edge clamping: textures are then padded (with a margin of repeated edge
// texels where clamping is asked for) and the texture matrix maps 0..1 onto the
// image, so that uv (0, 0) still samples the atlas's white texel alone.
#include "platform/ui/gl_renderer_win.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace velmo::ui {

namespace {
#ifndef GL_CLAMP_TO_EDGE
// This supplies the enum's value for GL headers that lack it.
constexpr GLint GL_CLAMP_TO_EDGE = 0x812F;
#endif

// The extensions string is space-separated. A match counts only when it is bounded by the string's
// ends or by spaces. Example: searching "GL_EXT_texture" in "GL_EXT_texture3D" finds a position
// but fails because '3' follows it.
bool has_extension(std::string_view name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (text == nullptr) return false;
  std::string_view all(text);
  for (std::size_t pos = 0; (pos = all.find(name, pos)) != std::string_view::npos; pos += name.size()) {
    const bool starts = pos == 0 || all[pos - 1] == ' ';
    const bool ends = pos + name.size() == all.size() || all[pos + name.size()] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The leading "major.minor" digits are read as major * 10 + minor. Example: "2.1.0" gives 21. An
// unreadable string counts as 1.1.
int gl_major_minor() {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (v == nullptr || v[0] < '0' || v[0] > '9') return 11;
  int major = v[0] - '0', minor = 0;
  if (v[1] == '.' && v[2] >= '0' && v[2] <= '9') minor = v[2] - '0';
  return major * 10 + minor;
}

// This returns the smallest power of two at or above v; for example, 300 gives 512, and v <= 1
// gives 1.
int next_pow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
}  // namespace

void GlRenderer::init() {
  const int version = gl_major_minor();
  // Non-power-of-two textures come with GL 2.0 or the ARB extension. Edge clamping comes with GL
  // 1.2 or either of the two extensions.
  npot_ = version >= 20 || has_extension("GL_ARB_texture_non_power_of_two");
  clamp_to_edge_ = version >= 12 || has_extension("GL_EXT_texture_edge_clamp") ||
                   has_extension("GL_SGIS_texture_edge_clamp");
}

void GlRenderer::upload(const Context::TextureDelta& delta) {
  // The first delta for an id creates its GL name. Every delta after that re-specifies the whole
  // image.
  Texture& tex = textures_[delta.id];
  if (tex.name == 0) glGenTextures(1, &tex.name);
  glBindTexture(GL_TEXTURE_2D, tex.name);
  const GLint filter = delta.options.linear ? GL_LINEAR : GL_NEAREST;
  // When edge clamping is unavailable, clamping falls back to GL_CLAMP, and the margin below
  // repeats the edge texels next to the image.
  const GLint wrap = delta.options.clamp ? (clamp_to_edge_ ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A zero width or height is treated as 1.
  const int w = std::max(delta.width, 1), h = std::max(delta.height, 1);
  // A buffer shorter than w * h * 4 bytes is not read. The texture is then given no data, or left
  // zeroed when padded.
  const std::uint8_t* pixels = delta.rgba.size() >= static_cast<std::size_t>(w) * h * 4
                                   ? delta.rgba.data() : nullptr;
  // Without edge clamping, a margin of repeated edge texels stands in for it;
  // without non-power-of-two textures, the image is padded to one.
  const int margin = delta.options.clamp && !clamp_to_edge_ ? 1 : 0;
  int pw = w + 2 * margin, ph = h + 2 * margin;
  // Example: a 1024 x 256 clamped atlas with no edge clamping gets a margin of 1, making 1026 x
  // 258, which pads to 2048 x 512.
  if (!npot_) pw = next_pow2(pw), ph = next_pow2(ph);
  if (margin == 0 && pw == w && ph == h) {
    tex.u_offset = tex.v_offset = 0;
    tex.u_scale = tex.v_scale = 1;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return;
  }
  padded_.assign(static_cast<std::size_t>(pw) * ph * 4, 0);
  if (pixels != nullptr) {
    for (int y = 0; y < ph; ++y) {
      // Clamping the source row repeats the first and last image rows into the margin and padding
      // rows.
      const int sy = std::clamp(y - margin, 0, h - 1);
      std::uint8_t* row = &padded_[static_cast<std::size_t>(y) * pw * 4];
      const std::uint8_t* src = pixels + static_cast<std::size_t>(sy) * w * 4;
      std::memcpy(row + margin * 4, src, static_cast<std::size_t>(w) * 4);
      for (int x = 0; x < margin; ++x) std::memcpy(row + x * 4, src, 4);
      // The left margin and all right-hand padding repeat the row's first and last texels.
      for (int x = margin + w; x < pw; ++x) std::memcpy(row + x * 4, src + (w - 1) * 4, 4);
    }
  }
  // The texture matrix maps uv to offset + uv * scale. Example: for 1026 -> 2048, u_offset is
  // 1/2048 and u_scale is 1024/2048, so uv 0..1 covers exactly the image's texels.
  tex.u_offset = static_cast<float>(margin) / static_cast<float>(pw);
  tex.v_offset = static_cast<float>(margin) / static_cast<float>(ph);
  tex.u_scale = static_cast<float>(w) / static_cast<float>(pw);
  tex.v_scale = static_cast<float>(h) / static_cast<float>(ph);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, padded_.data());
}

void GlRenderer::apply(std::vector<Context::TextureDelta>& deltas) {
  for (const auto& delta : deltas) {
    // Freeing an id that was never uploaded does nothing.
    if (delta.free) {
      if (auto it = textures_.find(delta.id); it != textures_.end()) {
        glDeleteTextures(1, &it->second.name);
        textures_.erase(it);
      }
    } else {
      upload(delta);
    }
  }
}

void GlRenderer::paint(const std::vector<Mesh>& meshes, int width_px, int height_px,
                       float pixels_per_point, std::array<float, 4> clear_color) {
  glViewport(0, 0, width_px, height_px);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
  glClear(GL_COLOR_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Pixels run with y downwards from the top-left corner. The modelview scale below turns the
  // meshes' points into pixels.
  glOrtho(0, width_px, height_px, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(pixels_per_point, pixels_per_point, 1);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  // Colours are already multiplied by their alpha, so the source is added unscaled.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  // Modulate multiplies the vertex colour by the texel. On the atlas's white texels, the colour
  // passes through unchanged.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width_px, height_px);

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (const Mesh& mesh : meshes) {
    if (mesh.indices.empty()) continue;
    auto it = textures_.find(mesh.texture);
    // A mesh whose texture was never uploaded is drawn with WHITE_TEXTURE instead.
    if (it == textures_.end()) it = textures_.find(WHITE_TEXTURE);
    if (it == textures_.end()) continue;  // nothing uploaded yet
    glBindTexture(GL_TEXTURE_2D, it->second.name);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    const Texture& t = it->second;
    // GL applies the last-issued transform first, so coordinates are scaled and then translated,
    // giving offset + scale * uv.
    if (t.u_offset != 0 || t.v_offset != 0) glTranslatef(t.u_offset, t.v_offset, 0);
    if (t.u_scale != 1 || t.v_scale != 1) glScalef(t.u_scale, t.v_scale, 1);
    const Vertex* v = mesh.vertices.data();
    // The arrays point into the mesh's own vectors with a stride of one Vertex, and glDrawElements
    // reads them during the call.
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->pos);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->uv);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->color);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT,
                   mesh.indices.data());
  }
  // Resetting the texture matrix keeps the last mesh's padding mapping from affecting later
  // drawing.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

void GlRenderer::destroy() {
  // The context must still be current for these deletions to reach GL.
  for (auto& [id, tex] : textures_) glDeleteTextures(1, &tex.name);
  textures_.clear();
}

}  // namespace velmo::ui
