#include "install/self_delete.hpp"

#include <windows.h>

#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

// This process's environment strings.
std::vector<std::u16string> current_environment() {
  struct Block {
    wchar_t* strings = GetEnvironmentStringsW();
    ~Block() {
      if (strings != nullptr) FreeEnvironmentStringsW(strings);
    }
  } block;
  if (block.strings == nullptr) return {};
  std::size_t length = 0;
  while (block.strings[length] != L'\0' || block.strings[length + 1] != L'\0') ++length;
  return environment_strings(as_u16(std::wstring_view(block.strings, length + 1)));
}

}  // namespace

void run_pending_self_delete() {
  const std::optional<SelfDelete> record = take_pending_self_delete();
  if (!record) return;
  // The paths go to cmd as they are, through the child's environment: nothing is
  // replaced, so cmd acts on exactly these files, whatever characters they hold.
  const auto environment =
      self_delete_environment(current_environment(), as_u16(record->exe_path.native()),
                              as_u16(record->dir_to_remove.native()), compare_ordinal_ignore_case);
  if (!environment) return;
  // Started in the system folder, where cmd finds ping even when the child's
  // environment has no PATH (left out because a path names it).
  (void)start_program_detached_with_environment(
      u"cmd", self_delete_arguments(!record->dir_to_remove.empty()),
      {.no_window = true, .working_dir = system_folder()}, *environment);
}

}  // namespace velmo
