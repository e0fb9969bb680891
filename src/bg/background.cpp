// The background image: the lights' values per frame, and the pixel loop done 4
// or 8 pixels at a time with the compiler's vector types (SSE2 everywhere, AVX2
// where the processor has it). Every lane does the per-pixel float operations
// in their plain order, so both widths give the bytes of a one-pixel-at-a-time
// loop.
#include "bg/background.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as one 32-bit word each");

// 4 and 8 lanes of floats and of 32-bit integers.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef std::uint32_t U4 __attribute__((vector_size(16)));
typedef float F8 __attribute__((vector_size(32)));
typedef std::int32_t I8 __attribute__((vector_size(32)));
typedef std::uint32_t U8 __attribute__((vector_size(32)));

// One frame's light values, and each light's dx · X for every column and
// dy · Y for every row: the same products the pixels would compute, done once
// per column and row instead of once per pixel.
struct FrameTerms {
  std::array<LightFrame, LIGHTS.size()> lights;
  float columns[LIGHTS.size()][BG_WIDTH];
  float rows[LIGHTS.size()][BG_HEIGHT];
};

void compute_terms(FrameTerms& terms, float t) {
  for (std::size_t i = 0; i < LIGHTS.size(); ++i) {
    const LightFrame f = terms.lights[i] = light_frame(LIGHTS[i], t);
    for (int x = 0; x < BG_WIDTH; ++x) terms.columns[i][x] = f.dx * (static_cast<float>(x) + 0.5f - 120.0f);
    for (int y = 0; y < BG_HEIGHT; ++y) terms.rows[i][y] = f.dy * (static_cast<float>(y) + 0.5f - 80.0f);
  }
}

// The dither offsets δ = DITHER_MATRIX[y mod 4][x mod 4] / 16 − 0.5 for 8
// columns from any multiple of 4.
constexpr auto DITHER_OFFSETS = [] {
  std::array<std::array<float, 8>, 4> offsets{};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) offsets[y][x] = static_cast<float>(DITHER_MATRIX[y][x & 3]) / 16.0f - 0.5f;
  return offsets;
}();

// Each light's share of the pixels x to x + lanes − 1 of row y:
//   v = ((dx·X + dy·Y) / e + 0.5) / r'   k = clamp(1 − v, 0, 1) · strength
template <class F>
[[gnu::always_inline]] inline void light_shares(const FrameTerms& terms, int y, int x,
                                                float (&shares)[LIGHTS.size()][BG_WIDTH]) {
  F zero{}, one = zero + 1.0f;
  // Kept from constant folding, the bounds let the compiler take its min and
  // max instructions for the clamp (same results) rather than mask arithmetic.
  asm("" : "+x"(zero), "+x"(one));
#pragma GCC unroll 3
  for (std::size_t i = 0; i < LIGHTS.size(); ++i) {
    const LightFrame& f = terms.lights[i];
    F dx_x;
    std::memcpy(&dx_x, &terms.columns[i][x], sizeof dx_x);
    const F v = ((dx_x + terms.rows[i][y]) / f.extent + 0.5f) / f.reach;
    F w = 1.0f - v;
    w = w < zero ? zero : w;  // clamp(w, 0, 1), the same in two steps
    w = one < w ? one : w;
    const F k = w * LIGHTS[i].strength;
    std::memcpy(&shares[i][x], &k, sizeof k);
  }
}

// The pixels x to x + lanes − 1 of row y from the lights' shares: per light
// c = c + (colour − c) · k, then each channel round(clamp(c + δ, 0, 255)) with
// halves away from zero, stored as RGBA.
template <class F, class I, class U>
[[gnu::always_inline]] inline void pixel_words(int y, int x, const float (&shares)[LIGHTS.size()][BG_WIDTH],
                                               std::uint8_t* out) {
  F zero{}, top = zero + 255.0f;
  asm("" : "+x"(zero), "+x"(top));
  F delta;
  std::memcpy(&delta, DITHER_OFFSETS[y & 3].data(), sizeof delta);

  F c[3] = {F{} + BASE_COLOR[0], F{} + BASE_COLOR[1], F{} + BASE_COLOR[2]};
#pragma GCC unroll 3
  for (std::size_t i = 0; i < LIGHTS.size(); ++i) {
    F k;
    std::memcpy(&k, &shares[i][x], sizeof k);
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) c[ch] = c[ch] + (LIGHTS[i].color[ch] - c[ch]) * k;
  }
  U word = U{} + 0xFF000000u;  // alpha
#pragma GCC unroll 3
  for (int ch = 0; ch < 3; ++ch) {
    F v = c[ch] + delta;
    v = v < zero ? zero : v;
    v = top < v ? top : v;
    I n = __builtin_convertvector(v, I);                 // truncates: v is never negative
    n -= (v - __builtin_convertvector(n, F)) >= 0.5f;  // true is -1
    word |= __builtin_convertvector(n, U) << (8 * ch);
  }
  std::memcpy(out + (std::size_t{BG_WIDTH} * y + x) * 4, &word, sizeof word);
}

// The whole image, as many pixels at a time as F has lanes, row by row: the
// lights' shares along the row, then its pixels. No product is fused with a sum
// (the build turns contraction off for this file, and the AVX2 code has no FMA)
// and no division is replaced by a multiplication, so every lane gives the bytes
// of a one-pixel-at-a-time loop.
template <class F, class I, class U>
[[gnu::always_inline]] inline void fill_pixels(const FrameTerms& terms, std::uint8_t* out) {
  constexpr int LANES = sizeof(F) / sizeof(float);
  static_assert(BG_WIDTH % LANES == 0 && LANES % 4 == 0);
  float shares[LIGHTS.size()][BG_WIDTH];
  for (int y = 0; y < BG_HEIGHT; ++y) {
    for (int x = 0; x < BG_WIDTH; x += LANES) light_shares<F>(terms, y, x, shares);
    for (int x = 0; x < BG_WIDTH; x += LANES) pixel_words<F, I, U>(y, x, shares, out);
  }
}

void fill_pixels_sse2(const FrameTerms& terms, std::uint8_t* out) { fill_pixels<F4, I4, U4>(terms, out); }

#if defined(__x86_64__)
[[gnu::target("avx2")]] void fill_pixels_avx2(const FrameTerms& terms, std::uint8_t* out) {
  fill_pixels<F8, I8, U8>(terms, out);
}
#endif

}  // namespace

bool background_path_supported(BackgroundPath path) {
  switch (path) {
    case BackgroundPath::Sse2:
      return true;
    case BackgroundPath::Avx2:
#if defined(__x86_64__)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

void compute_background(std::span<std::uint8_t> pixels, float t, BackgroundPath path) {
  if (pixels.size() != BG_BYTES || !background_path_supported(path)) std::abort();
  FrameTerms terms;
  compute_terms(terms, t);
#if defined(__x86_64__)
  if (path == BackgroundPath::Avx2) {
    fill_pixels_avx2(terms, pixels.data());
    return;
  }
#endif
  fill_pixels_sse2(terms, pixels.data());
}

void compute_background(std::span<std::uint8_t> pixels, float t) {
  static const BackgroundPath best =
      background_path_supported(BackgroundPath::Avx2) ? BackgroundPath::Avx2 : BackgroundPath::Sse2;
  compute_background(pixels, t, best);
}

}  // namespace velmo
