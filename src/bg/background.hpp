// The window's animated background: a small image, a dark base lit by three
// slowly swinging coloured lights, ordered-dithered, recomputed every frame and
// stretched over the window by the renderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmo {

inline constexpr int BG_WIDTH = 240;
inline constexpr int BG_HEIGHT = 160;
inline constexpr std::size_t BG_BYTES = std::size_t{BG_WIDTH} * BG_HEIGHT * 4;  // 153,600

struct Light {
  std::array<float, 3> color;
  float base_angle;  // degrees
  float swing;       // degrees
  float strength;
  float reach;
  float period;  // seconds
};

inline constexpr std::array<Light, 3> LIGHTS{{
    {{138, 28, 54}, 60, 40, 0.42f, 0.85f, 30},
    {{90, 20, 64}, 240, 40, 0.30f, 0.80f, 40},
    {{107, 36, 22}, 150, 50, 0.18f, 0.90f, 52},
}};

inline constexpr std::array<float, 3> BASE_COLOR{12, 5, 8};

// The 4x4 Bayer matrix, indexed [y mod 4][x mod 4].
inline constexpr std::uint8_t DITHER_MATRIX[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// One light's values for one frame: its direction, the image's extent along it
// and its reach.
struct LightFrame {
  float dx, dy;
  float extent;
  float reach;
};

LightFrame light_frame(const Light& light, float t);

// Computes the image for time t into PIXELS (RGBA rows from the top), with the
// widest vector path the processor has. A buffer of any length but BG_BYTES is a
// broken invariant: the process ends.
void compute_background(std::span<std::uint8_t> pixels, float t);

// The pixel loop's two vector paths, 4 lanes (SSE2, on every x86-64 processor)
// and 8 lanes (AVX2). Both give the same bytes; tests and the benchmark name one.
// Naming one the processor lacks is a broken invariant.
enum class BackgroundPath { Sse2, Avx2 };
bool background_path_supported(BackgroundPath path);
void compute_background(std::span<std::uint8_t> pixels, float t, BackgroundPath path);

}  // namespace velmo
