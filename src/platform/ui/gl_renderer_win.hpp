// The OpenGL 1.1 fixed-function renderer: uploads texture deltas and draws the
// frame's meshes with premultiplied-alpha blending. Needs a current GL context.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <array>
#include <unordered_map>
#include <vector>

#include "platform/ui/ui.hpp"

namespace velmo::ui {

class GlRenderer {
 public:
  // Reads the driver's abilities; call once the context is current.
  void init();
  void apply(std::vector<Context::TextureDelta>& deltas);
  void paint(const std::vector<Mesh>& meshes, int width_px, int height_px, float pixels_per_point,
             std::array<float, 4> clear_color);
  // Frees every texture; the context must still be current.
  void destroy();

 private:
  struct Texture {
    GLuint name = 0;
    // Where the image lies in a padded texture (texture matrix).
    float u_offset = 0, v_offset = 0;
    float u_scale = 1, v_scale = 1;
  };
  void upload(const Context::TextureDelta& delta);

  std::unordered_map<TextureId, Texture> textures_;
  std::vector<std::uint8_t> padded_;
  bool npot_ = true;
  bool clamp_to_edge_ = true;
};

}  // namespace velmo::ui
