/*
 * Starts programs with CreateProcessW after finding them by bare name in the system folder, the
 * Windows folder and then the PATH entries, in that order. Every public starter goes through
 * start. It resolves the program unless it is given a full path, then passes the command line,
 * options and an optional environment block, and hands back the process and thread handles inside
 * unique_handle. run_program_and_wait keeps the process handle to wait on it; the other starters
 * drop the handles as soon as start returns.
 */
#include "platform/process_win.hpp"

#include <windows.h>

#include "platform/environment_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/process.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

std::u16string windows_folder(UINT (*getter)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = getter(buffer, MAX_PATH + 1);
  // 0 means failure, and a value above MAX_PATH is the size the folder would need. Both give an
  // empty string, which find_program_in skips.
  if (n == 0 || n > MAX_PATH) return {};
  return std::u16string(as_u16(std::wstring_view(buffer, n)));
}

struct Started {
  unique_handle process;
  unique_handle thread;
};

Result<Started> start(std::u16string_view bare_name, std::wstring command_line,
                      const StartOptions& options, const std::filesystem::path* full_path = nullptr,
                      const wchar_t* environment = nullptr) {
  std::filesystem::path program;
  if (full_path != nullptr) {
    program = *full_path;
  } else {
    auto found = find_program(bare_name);
    if (!found) return fail(found.error());
    program = std::move(*found);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The Unicode flag is always set because any environment block passed in is UTF-16.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.no_window ? CREATE_NO_WINDOW : 0);
  const wchar_t* working_dir = options.working_dir.empty() ? nullptr : options.working_dir.c_str();
  // The resolved full path goes in as the application name, so the system runs exactly that file;
  // the command line's first word is only the quoted bare name. Inheritable handles (TRUE) let the
  // child share this process's streams. CreateProcessW may write into the command line, which is
  // why start takes its own copy.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                      const_cast<wchar_t*>(environment), working_dir, &startup, &info)) {
    return fail(last_os_error_text());
  }
  return Started{unique_handle(info.hProcess), unique_handle(info.hThread)};
}

}  // namespace

Result<std::filesystem::path> current_exe_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // Cleared first because a buffer that is too small still returns a size, with
    // ERROR_INSUFFICIENT_BUFFER set; in that case the buffer doubles, for example from 260 to 520.
    SetLastError(0);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(last_os_error_text());
    if (n < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path system_folder() { return make_path(windows_folder(GetSystemDirectoryW)); }

Result<std::filesystem::path> find_program(std::u16string_view bare_name) {
  // The system and Windows folders come first, so a file of the same name in a PATH folder is
  // found only when neither of them holds one.
  std::vector<std::u16string> folders = {windows_folder(GetSystemDirectoryW),
                                         windows_folder(GetWindowsDirectoryW)};
  for (auto& entry : split_path_variable(as_u16(environment_variable(L"PATH").value_or(L"")))) {
    folders.push_back(std::move(entry));
  }
  auto found = find_program_in(bare_name, folders, [](const std::u16string& candidate) {
    const DWORD attributes = GetFileAttributesW(to_wide(candidate).c_str());
    // A folder named NAME.exe doesn't count as the program.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  });
  if (!found) return fail(std::string(PROGRAM_NOT_FOUND));
  return make_path(*found);
}

Result<std::uint32_t> run_program_and_wait(std::u16string_view bare_name,
                                           const std::vector<std::u16string>& args,
                                           const StartOptions& options) {
  auto started = start(bare_name, to_wide(build_command_line(bare_name, args)), options);
  if (!started) return fail(started.error());
  if (WaitForSingleObject(started->process.get(), INFINITE) != WAIT_OBJECT_0) {
    return fail(last_os_error_text());
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(started->process.get(), &code)) return fail(last_os_error_text());
  return static_cast<std::uint32_t>(code);
}

Status start_program_detached(std::u16string_view bare_name, std::u16string_view raw_args,
                              const StartOptions& options) {
  std::u16string line = build_command_line(bare_name, {});
  line += u' ';
  line += raw_args;
  auto started = start(bare_name, to_wide(line), options);
  if (!started) return fail(started.error());
  return {};
}

Status start_program_detached_with_environment(std::u16string_view bare_name,
                                               std::u16string_view raw_args,
                                               const StartOptions& options,
                                               std::u16string_view environment) {
  std::u16string line = build_command_line(bare_name, {});
  line += u' ';
  line += raw_args;
  const std::wstring block = to_wide(environment);
  auto started = start(bare_name, to_wide(line), options, nullptr, block.c_str());
  if (!started) return fail(started.error());
  return {};
}

Status start_program_at(const std::filesystem::path& program,
                        const std::filesystem::path& working_dir) {
  std::wstring line = L"\"" + program.native() + L"\"";
  // full_path makes start skip the search, so the empty bare name is never looked up; the quoted
  // path alone is the command line.
  auto started = start(u"", line, {.working_dir = working_dir}, &program);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace velmo
