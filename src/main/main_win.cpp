// Program start: chooses install or uninstall mode and runs the window.
#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "main/mode.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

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
  std::optional<std::u16string> exe;
  if (auto path = velmo::current_exe_path()) exe = std::u16string(velmo::as_u16(path->native()));
  const bool uninstall_mode = velmo::choose_uninstall_mode(command_line_arguments(), exe);
  (void)uninstall_mode;  // the window arrives with the toolkit
  return 0;
}
