/*
 * Fills a 64×64 RGBA buffer one pixel at a time, judged from each pixel's centre. Pixels more than
 * 14 from the square 14..50 stay transparent, which leaves the full tile with corners of radius
 * 14. Inside, a plus 3 from the centre lines and 14 long is white, and every other pixel takes a
 * gradient along x + y.
 */
#include "main/icon.hpp"

#include <algorithm>
#include <cmath>

namespace velmo {

ui::IconData make_window_icon() {
  ui::IconData icon{ICON_SIZE, ICON_SIZE, std::vector<std::uint8_t>(ICON_SIZE * ICON_SIZE * 4, 0)};
  constexpr float start[3] = {155, 34, 66};
  constexpr float end[3] = {94, 18, 40};
  for (int y = 0; y < ICON_SIZE; ++y) {
    for (int x = 0; x < ICON_SIZE; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      const float dx = px - std::clamp(px, 14.0f, 50.0f);
      const float dy = py - std::clamp(py, 14.0f, 50.0f);
      if (std::hypot(dx, dy) > 14.0f) continue;

      std::uint8_t* p = &icon.rgba[static_cast<std::size_t>(y * ICON_SIZE + x) * 4];
      const float ax = std::fabs(px - 32.0f), ay = std::fabs(py - 32.0f);
      if ((ax < 3.0f && ay < 14.0f) || (ax < 14.0f && ay < 3.0f)) {
        p[0] = p[1] = p[2] = p[3] = 255;
        continue;
      }
      // t = (px + py) / 128 runs from about 0.008 at the top-left pixel to about 0.99 at the
      // bottom-right.
      const float t = (px + py) * 0.0078125f;
      for (int c = 0; c < 3; ++c) {
        p[c] = static_cast<std::uint8_t>(std::clamp(start[c] + (end[c] - start[c]) * t, 0.0f, 255.0f));
      }
      p[3] = 255;
    }
  }
  return icon;
}

}  // namespace velmo
