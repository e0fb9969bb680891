// Program start: chooses install or uninstall mode, draws the icon and runs the
// window; tells the user when the window cannot start. Always exits with 0.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "main/app.hpp"
#include "main/icon.hpp"
#include "main/mode.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"
#include "platform/ui/ui.hpp"

namespace {

std::vector<std::u16string> command_line_arguments() {
  std::vector<std::u16string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 0; i < count; ++i) args.emplace_back(velmo::as_u16(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace velmo;

  std::optional<std::u16string> exe;
  if (auto path = current_exe_path()) exe = std::u16string(as_u16(path->native()));
  const bool uninstall_mode = choose_uninstall_mode(command_line_arguments(), exe);
  const std::string_view title = uninstall_mode ? UNINSTALL_TITLE : INSTALL_TITLE;

  ui::NativeOptions options;
  options.title = std::string(title);
  options.inner_size = {960, 640};
  options.resizable = false;
  options.decorated = false;
  options.transparent = true;
  options.centered = true;
  options.icon = make_window_icon();
  options.vsync = true;
  options.hardware_acceleration_preferred = true;

  const Status run = ui::run_native(title, std::move(options), [uninstall_mode](ui::Context& ctx) {
    return create_app(uninstall_mode, ctx);
  });
  if (!run) {
    const std::string text = "The installer couldn't start: " + run.error() + "\n\n" +
                             "If this is a virtual machine, turn on 3D acceleration in its display settings.";
    MessageBoxW(nullptr, widen(text).c_str(), L"VELMO", MB_OK | MB_ICONERROR);
  }
  // The window has closed and its exit hook has run, but a run may still be
  // working on its thread: closing doesn't wait for it. Returning would run the
  // C runtime's exit and its static destructors under that thread; ExitProcess
  // ends the other threads first.
  std::fflush(nullptr);
  ExitProcess(0);
}
