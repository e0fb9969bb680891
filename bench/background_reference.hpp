// The background image computed the plain way, one pixel and one light at a
// time: the reference that the vectorised compute_background must match byte for
// byte, shared by its test and the frame benchmark. Every file that includes it
// is built with -ffp-contract=off, as the vector loop is (CMakeLists.txt).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "bg/background.hpp"

namespace velmo::bench {

inline void reference_background(std::span<std::uint8_t> pixels, float t) {
  std::array<LightFrame, LIGHTS.size()> frames;
  for (std::size_t i = 0; i < LIGHTS.size(); ++i) frames[i] = light_frame(LIGHTS[i], t);

  std::uint8_t* out = pixels.data();
  for (int y = 0; y < BG_HEIGHT; ++y) {
    const float py = static_cast<float>(y) + 0.5f - 80.0f;
    std::array<float, LIGHTS.size()> row_terms;
    for (std::size_t i = 0; i < LIGHTS.size(); ++i) row_terms[i] = frames[i].dy * py;
    const std::uint8_t* dither_row = DITHER_MATRIX[y & 3];
    for (int x = 0; x < BG_WIDTH; ++x) {
      const float px = static_cast<float>(x) + 0.5f - 120.0f;
      float r = BASE_COLOR[0], g = BASE_COLOR[1], b = BASE_COLOR[2];
      for (std::size_t i = 0; i < LIGHTS.size(); ++i) {
        const LightFrame& f = frames[i];
        const float v = ((f.dx * px + row_terms[i]) / f.extent + 0.5f) / f.reach;
        const float k = std::clamp(1.0f - v, 0.0f, 1.0f) * LIGHTS[i].strength;
        r = r + (LIGHTS[i].color[0] - r) * k;
        g = g + (LIGHTS[i].color[1] - g) * k;
        b = b + (LIGHTS[i].color[2] - b) * k;
      }
      const float delta = static_cast<float>(dither_row[x & 3]) / 16.0f - 0.5f;
      out[0] = static_cast<std::uint8_t>(std::round(std::clamp(r + delta, 0.0f, 255.0f)));
      out[1] = static_cast<std::uint8_t>(std::round(std::clamp(g + delta, 0.0f, 255.0f)));
      out[2] = static_cast<std::uint8_t>(std::round(std::clamp(b + delta, 0.0f, 255.0f)));
      out[3] = 255;
      out += 4;
    }
  }
}

}  // namespace velmo::bench
