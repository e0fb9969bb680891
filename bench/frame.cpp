// CPU time of one window frame: the background image, the chrome and the page,
// and the toolkit's tessellation of it all into meshes. Not a test.
//   bench_frame [FRAMES]
// Prints the medians of the background alone, computed the plain way (the
// reference), by each vector path and as the frame computes it, the speed-up of
// the latter over the reference, and of the whole frame; the last line is
// "frame cpu ms median: X".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "background_reference.hpp"
#include "bench_util.hpp"
#include "bg/background.hpp"
#include "main/app.hpp"
#include "main/pages.hpp"

namespace {

using namespace velmo;

using velmo::bench::cpu_ms;
using velmo::bench::median;
using velmo::bench::reference_background;

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;

  AppEnvironment env;
  env.windir = [] { return std::optional<std::filesystem::path>(); };
  env.reduce_motion = [] { return false; };
  env.registered_install_dir = [] { return std::optional<std::filesystem::path>(); };
  env.local_app_data = [] { return std::optional<std::filesystem::path>("C:\\Users\\u1\\AppData\\Local"); };
  env.read_file = [](const std::filesystem::path&) { return std::optional<std::vector<std::uint8_t>>(); };

  auto ctx = std::make_shared<ui::Context>();
  InstallerApp app = make_installer_app(false, *ctx, env);

  const bool avx2 = background_path_supported(BackgroundPath::Avx2);
  std::vector<std::uint8_t> scratch(BG_BYTES);
  std::vector<double> reference, sse2, background, whole;
  std::size_t vertices = 0;
  for (int i = -30; i < frames; ++i) {
    const double now = 100.0 + i / 30.0;

    // The ways of computing the background, side by side on the same frame times.
    const double r0 = cpu_ms();
    reference_background(scratch, static_cast<float>(now));
    const double r1 = cpu_ms();
    if (avx2) compute_background(scratch, static_cast<float>(now), BackgroundPath::Sse2);
    const double s1 = cpu_ms();
    compute_background(app.bg_pixels, static_cast<float>(now));
    const double b1 = cpu_ms();

    ui::Context::FrameInput input;
    input.time = now;
    input.screen_rect = {0, 0, 960, 640};
    input.pointer.push_back({ui::PointerEvent::Kind::Move, {480, 300}});
    const double f0 = cpu_ms();
    ctx->begin_frame(std::move(input));
    update_window(app, *ctx, draw_page);
    const ui::Context::FrameOutput out = ctx->end_frame();
    const auto deltas = ctx->take_texture_deltas();
    const double f1 = cpu_ms();

    if (i < 0) continue;  // warm-up: glyph atlas, first layouts
    reference.push_back(r1 - r0);
    if (avx2) sse2.push_back(s1 - r1);
    background.push_back(b1 - s1);
    whole.push_back(f1 - f0);
    vertices = 0;
    for (const ui::Mesh& mesh : out.meshes) vertices += mesh.vertices.size();
  }
  std::printf("frames: %d, vertices per frame: %zu\n", frames, vertices);
  std::printf("background reference cpu ms median: %.3f\n", median(reference));
  if (avx2) std::printf("background sse2 cpu ms median: %.3f\n", median(sse2));
  std::printf("background cpu ms median (%s): %.3f\n", avx2 ? "avx2" : "sse2", median(background));
  std::printf("background speed-up: %.1f\n", median(reference) / median(background));
  std::printf("frame cpu ms median: %.3f\n", median(whole));
  return 0;
}
