// Starting programs, and the running program's path. A program named by its bare
// name is looked for in the system folder, the Windows folder, then PATH; never
// in the running program's folder (at install time the Downloads folder, which
// holds whatever a web page left there) nor in the current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace velmo {

// The path of the running executable, or the system's error text.
Result<std::filesystem::path> current_exe_path();

// The system folder (System32); empty when the system can't give it.
std::filesystem::path system_folder();

// Finds BARE_NAME.exe; "program not found" when it is nowhere.
Result<std::filesystem::path> find_program(std::u16string_view bare_name);

struct StartOptions {
  bool no_window = false;               // CREATE_NO_WINDOW
  std::filesystem::path working_dir{};  // empty: the running program's current folder
};

// Starts the program with quoted arguments, inherited streams and environment,
// waits with no time limit and gives its exit code.
Result<std::uint32_t> run_program_and_wait(std::u16string_view bare_name,
                                           const std::vector<std::u16string>& args,
                                           const StartOptions& options);

// Starts the program with RAW_ARGS put after its quoted name unchanged, and does
// not wait for it.
Status start_program_detached(std::u16string_view bare_name, std::u16string_view raw_args,
                              const StartOptions& options);

// As start_program_detached, with ENVIRONMENT as the child's whole environment
// block ("NAME=VALUE" strings, each ending in NUL, then one more NUL).
Status start_program_detached_with_environment(std::u16string_view bare_name,
                                               std::u16string_view raw_args,
                                               const StartOptions& options,
                                               std::u16string_view environment);

// Starts PROGRAM (a full path) without arguments in WORKING_DIR, not waited for.
Status start_program_at(const std::filesystem::path& program,
                        const std::filesystem::path& working_dir);

}  // namespace velmo
