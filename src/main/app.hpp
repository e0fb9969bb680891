// The window's state record, InstallerApp, its Screen, and how it is built
// (create_app) and driven each frame (update_window).
//
// Index
//   1. Screen              the page the window shows
//   2. InstallerApp        every field of the window's state
//   3. set-up              create_app and its injectable environment
//   4. frame update        update_window and the install-folder name rule
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bg/background.hpp"
#include "install/job.hpp"
#include "main/channel.hpp"
#include "main/draw.hpp"
#include "platform/ui/ui.hpp"

namespace velmo {

// ---- 1. Screen ----------------------------------------------------------------------

struct Screen {
  // In this order; the order indexes CARD_HALF_HEIGHTS.
  enum class Kind { InstallForm, Installing, Installed, UninstallForm, Uninstalling, Uninstalled, Error };

  Kind kind = Kind::InstallForm;
  std::string message;        // Error: the failed run's sentence
  bool from_install = false;  // Error: the failed run was an install

  static Screen of(Kind kind) { return {kind, {}, false}; }
  static Screen error(std::string message, bool from_install) {
    return {Kind::Error, std::move(message), from_install};
  }
  bool operator==(const Screen&) const = default;
};

// ---- 2. InstallerApp ------------------------------------------------------------------

// The folder dialog's one answer: the chosen folder, or none.
using FolderReply = std::optional<std::filesystem::path>;

struct InstallerApp {
  ui::TextureHandle bg_texture;                            // "velmo-bg", refilled every frame
  std::vector<std::uint8_t> bg_pixels;                     // BG_BYTES, RGBA
  std::optional<OneShotReceiver<FolderReply>> picker_reply;  // present while a dialog is open
  std::filesystem::path install_dir;
  Screen screen;
  JobHandle job;
  double screen_since = std::numeric_limits<double>::quiet_NaN();  // NaN: take the next frame's time
  bool animate = true;
  bool desktop_shortcut = true;
  bool delete_launcher_data = false;
};

// Every page change goes through here: the new page's fade starts on its first frame.
inline void change_screen(InstallerApp& app, Screen screen) {
  app.screen = std::move(screen);
  app.screen_since = std::numeric_limits<double>::quiet_NaN();
}

// ---- 3. set-up ----------------------------------------------------------------------

// What the set-up asks of the system, so that tests can give other answers.
struct AppEnvironment {
  std::function<std::optional<std::filesystem::path>()> windir;  // "WINDIR", unchanged
  std::function<bool()> reduce_motion;                           // VELMO_REDUCE_MOTION exists
  std::function<std::optional<std::filesystem::path>()> registered_install_dir;
  std::function<std::optional<std::filesystem::path>()> local_app_data;
  std::function<std::optional<std::vector<std::uint8_t>>(const std::filesystem::path&)> read_file;
};

// WINDIR joined with "Fonts"; "C:\Windows\Fonts" without WINDIR.
std::filesystem::path fonts_folder(const std::optional<std::filesystem::path>& windir);

struct FontSetup {
  ui::FontDefinitions definitions;
  bool bold_loaded = false;
};
// The toolkit's defaults with the system faces found in FONTS_DIR put first.
FontSetup system_font_definitions(ui::FontDefinitions defaults, const std::filesystem::path& fonts_dir,
                                  const AppEnvironment& env);

// The registered folder unchanged, else LOCAL_APP_DATA (or ".") + Programs + Velmo.
std::filesystem::path default_install_dir(const std::optional<std::filesystem::path>& registered,
                                          const std::optional<std::filesystem::path>& local_app_data);

InstallerApp make_installer_app(bool uninstall_mode, ui::Context& ctx, const AppEnvironment& env);

// The real system's answers (Windows only): WINDIR and VELMO_REDUCE_MOTION as raw
// OS text (an empty value exists), the uninstall entry, the local application
// data folder, whole files.
AppEnvironment system_environment();

// The application given to the toolkit: the real system's environment, the frame
// update, the self-deletion at exit and the transparent clear colour. Windows only.
std::unique_ptr<ui::App> create_app(bool uninstall_mode, ui::Context& ctx);

std::array<float, 4> window_clear_color(const InstallerApp& app);

// ---- 4. frame update ------------------------------------------------------------------

// A picked folder made to end in a folder named "Velmo".
std::u16string install_dir_for_pick(std::u16string_view picked);
std::filesystem::path install_dir_for_pick(const std::filesystem::path& picked);

using PagePainter = void (*)(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter,
                             const ui::Rect& card);

// The next frame's delay while animating, and while the card fades in.
inline constexpr double FRAME_SECONDS = 0.033;
// With motion reduced, the next frame's delay while a run's page shows.
inline constexpr double STILL_RUN_FRAME_SECONDS = 0.25;

// One frame: clock, the page's first-frame time, the folder reply (taken while the
// install form or the error page shows, dropped during and after a run), run
// polling, background, chrome and page (draw_page in the program; tests pass their
// own), and last the request for the next frame.
void update_window(InstallerApp& app, ui::Context& ctx, PagePainter page);

// Recomputes the app's bg_pixels for time T and uploads them to bg_texture.
void paint_background(InstallerApp& app, float t);

}  // namespace velmo
