#include "bg/background.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace velmo {

LightFrame light_frame(const Light& light, float t) {
  constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
  constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
  const float phase = std::fmod(t, light.period) / light.period * two_pi;
  const float angle = (light.base_angle + light.swing * std::sin(phase)) * degrees;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  return {s, -c, std::fabs(s) * BG_WIDTH + std::fabs(c) * BG_HEIGHT,
          light.reach - 0.08f * std::cos(phase)};
}

void compute_background(std::span<std::uint8_t> pixels, float t) {
  if (pixels.size() != BG_BYTES) std::abort();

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

}  // namespace velmo
