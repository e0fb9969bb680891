// Index
//   1. set-up: fonts, install folder, make_installer_app
//   2. frame update: folder reply, run polling, painting
#include "main/app.hpp"

#include <cmath>

#include "bg/background.hpp"
#include "install/constants.hpp"
#include "install/folder_name.hpp"
#include "main/chrome.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmo {

namespace fs = std::filesystem;

// ---- 1. set-up ----------------------------------------------------------------------

fs::path fonts_folder(const std::optional<fs::path>& windir) {
  return (windir ? *windir : fs::path(u"C:\\Windows")) / u"Fonts";
}

FontSetup system_font_definitions(ui::FontDefinitions defaults, const fs::path& fonts_dir,
                                  const AppEnvironment& env) {
  FontSetup out{std::move(defaults), false};
  auto& fonts = out.definitions;
  auto& proportional = fonts.families[std::string(ui::PROPORTIONAL)];
  auto& monospace = fonts.families[std::string(ui::MONOSPACE)];
  const auto add = [&](const std::string& key, std::vector<std::uint8_t> bytes) {
    fonts.font_data[key] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  };

  if (auto regular = env.read_file(fonts_dir / u"segoeui.ttf")) {
    add("segoe", std::move(*regular));
    proportional.insert(proportional.begin(), "segoe");
  }
  auto bold = env.read_file(fonts_dir / u"seguisb.ttf");
  if (!bold) bold = env.read_file(fonts_dir / u"segoeuib.ttf");
  if (bold) {
    add("segoe-bold", std::move(*bold));
    std::vector<std::string> family{"segoe-bold"};
    family.insert(family.end(), proportional.begin(), proportional.end());
    fonts.families[std::string(BOLD_FAMILY)] = std::move(family);
    out.bold_loaded = true;
  }
  if (auto mono = env.read_file(fonts_dir / u"consola.ttf")) {
    add("consola", std::move(*mono));
    monospace.insert(monospace.begin(), "consola");
  }
  if (!out.bold_loaded) fonts.families[std::string(BOLD_FAMILY)] = proportional;
  return out;
}

fs::path default_install_dir(const std::optional<fs::path>& registered,
                             const std::optional<fs::path>& local_app_data) {
  if (registered) return *registered;
  const fs::path base = local_app_data ? *local_app_data : fs::path(u".");
  return base / u"Programs" / fs::path(PRODUCT_NAME_W);
}

InstallerApp make_installer_app(bool uninstall_mode, ui::Context& ctx, const AppEnvironment& env) {
  FontSetup fonts = system_font_definitions(ui::FontDefinitions::defaults(), fonts_folder(env.windir()), env);
  ctx.set_fonts(std::move(fonts.definitions));
  bold_face_loaded = fonts.bold_loaded;

  std::vector<std::uint8_t> black(BG_BYTES, 0);
  for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  ui::TextureHandle texture = ctx.load_texture("velmo-bg", black.data(), BG_WIDTH, BG_HEIGHT,
                                               ui::TextureOptions{.linear = true, .clamp = true});

  InstallerApp app;
  app.bg_texture = std::move(texture);
  app.bg_pixels.assign(BG_BYTES, 0);
  app.animate = !env.reduce_motion();
  // Only when no earlier install is registered is the default folder looked up.
  auto registered = env.registered_install_dir();
  app.install_dir = default_install_dir(registered, registered ? std::nullopt : env.local_app_data());
  app.job = make_job();
  app.screen = Screen::of(uninstall_mode ? Screen::Kind::UninstallForm : Screen::Kind::InstallForm);
  app.screen_since = std::numeric_limits<double>::quiet_NaN();
  app.picker_reply.reset();
  app.desktop_shortcut = true;
  app.delete_launcher_data = false;
  return app;
}

std::array<float, 4> window_clear_color(const InstallerApp&) { return {0, 0, 0, 0}; }

// ---- 2. frame update ------------------------------------------------------------------

namespace {

std::u16string path_u16(const fs::path& path) {
#ifdef _WIN32
  const auto& native = path.native();
  return std::u16string(reinterpret_cast<const char16_t*>(native.data()), native.size());
#else
  return utf8_to_utf16(path.native());
#endif
}

fs::path path_from_u16(std::u16string_view text) {
#ifdef _WIN32
  return fs::path(std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
#else
  return fs::path(utf16_to_utf8(text));
#endif
}

bool run_showing(Screen::Kind kind) {
  return kind == Screen::Kind::Installing || kind == Screen::Kind::Uninstalling;
}

// Animated, every frame asks for the next. Kept still, the window asks only while
// the card fades in and, slowly, while a run's page follows its step and progress:
// nothing else would paint them without input.
void request_next_frame(const InstallerApp& app, ui::Context& ctx, double now) {
  if (app.animate || card_fade(now, app.screen_since) < 1.0f) {
    ctx.request_repaint_after(FRAME_SECONDS);
  } else if (run_showing(app.screen.kind)) {
    ctx.request_repaint_after(STILL_RUN_FRAME_SECONDS);
  }
}

}  // namespace

std::u16string install_dir_for_pick(std::u16string_view picked) {
  if (is_product_folder_name(picked)) return std::u16string(picked);
  return join_path(picked, PRODUCT_NAME_W);
}

fs::path install_dir_for_pick(const fs::path& picked) {
  return path_from_u16(install_dir_for_pick(std::u16string_view(path_u16(picked))));
}

void update_window(InstallerApp& app, ui::Context& ctx, PagePainter page) {
  const double now = ctx.input_time();
  if (std::isnan(app.screen_since)) app.screen_since = now;

  if (app.picker_reply) {
    if (std::optional<FolderReply> message = app.picker_reply->try_receive()) {
      app.picker_reply.reset();
      // The dialog has no owner, so it may still be open when a run starts. Its
      // folder is taken only where "Install" uses it next: on the form, and on the
      // error page, whose "Try again" shows the form. It never changes the folder
      // of a run under way or done.
      const Screen::Kind kind = app.screen.kind;
      const bool takes_folder = kind == Screen::Kind::InstallForm || kind == Screen::Kind::Error;
      if (*message && takes_folder) app.install_dir = install_dir_for_pick(**message);
    }
  }

  const Screen::Kind kind = app.screen.kind;
  if (run_showing(kind)) {
    const bool install = kind == Screen::Kind::Installing;
    JobOutcome outcome = take_job_outcome(app.job);
    switch (outcome.state) {
      case JobOutcome::State::Pending:
        break;
      case JobOutcome::State::Succeeded:
        change_screen(app, Screen::of(install ? Screen::Kind::Installed : Screen::Kind::Uninstalled));
        break;
      case JobOutcome::State::Failed:
        change_screen(app, Screen::error(std::move(outcome.message), install));
        break;
    }
  }

  const float t = app.animate ? static_cast<float>(now) : 0.0f;
  paint_background(app, t);
  paint_chrome(app, ctx, now, t, page);
  // Last, so that a page changed by this frame's outcome or buttons asks too.
  request_next_frame(app, ctx, now);
}

void paint_background(InstallerApp& app, float t) {
  compute_background(app.bg_pixels, t);
  app.bg_texture.set(app.bg_pixels.data(), BG_WIDTH, BG_HEIGHT,
                     ui::TextureOptions{.linear = true, .clamp = true});
}

}  // namespace velmo
