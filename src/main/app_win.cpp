// create_app with the real system: environment variables, the registered and the
// default install folder, and the application the toolkit drives.
#include <windows.h>

#include "install/self_delete.hpp"
#include "install/uninstall_entry.hpp"
#include "main/app.hpp"
#include "main/pages.hpp"
#include "platform/environment_win.hpp"
#include "platform/files.hpp"
#include "platform/known_folders_win.hpp"

namespace velmo {

namespace {

// The toolkit's application object: it owns the InstallerApp and forwards each toolkit hook to the
// shared frame code.
class InstallerWindow final : public ui::App {
 public:
  explicit InstallerWindow(InstallerApp app) : app_(std::move(app)) {}
  // draw_page is the page painter for every frame of the real program.
  void update(ui::Context& ctx) override { update_window(app_, ctx, draw_page); }
  // Runs whatever self-deletion the uninstall stored, once the toolkit exits.
  void on_exit() override { run_pending_self_delete(); }
  std::array<float, 4> clear_color() const override { return window_clear_color(app_); }

 private:
  InstallerApp app_;
};

}  // namespace

// Each answer is a lambda, asked only when the set-up calls it.
AppEnvironment system_environment() {
  AppEnvironment env;
  env.windir = []() -> std::optional<std::filesystem::path> {
    if (auto value = environment_variable(L"WINDIR")) return std::filesystem::path(*value);
    return std::nullopt;
  };
  // Only existence counts: an empty VELMO_REDUCE_MOTION still reduces motion.
  env.reduce_motion = [] { return environment_variable(L"VELMO_REDUCE_MOTION").has_value(); };
  env.registered_install_dir = [] { return registered_install_dir(); };
  env.local_app_data = [] { return known_folder_path(KnownFolder::LocalAppData); };
  env.read_file = read_whole_file;
  return env;
}

std::unique_ptr<ui::App> create_app(bool uninstall_mode, ui::Context& ctx) {
  // The window's state is built once, with the real environment, before the window takes it.
  return std::make_unique<InstallerWindow>(make_installer_app(uninstall_mode, ctx, system_environment()));
}

}  // namespace velmo
