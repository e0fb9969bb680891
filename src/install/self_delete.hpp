// Self-deletion at exit: the uninstaller can't delete its own running file, so it
// leaves a record in a process-wide slot and, when the window closes, starts a
// delayed `cmd` that deletes the file and then tries to remove the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SelfDelete {
  std::filesystem::path exe_path;
  std::filesystem::path dir_to_remove;  // empty: none
};

// The slot `pending_self_delete`, guarded by its own mutex (held only for the move).
// A record that is still there is replaced.
void store_pending_self_delete(SelfDelete record);
std::optional<SelfDelete> take_pending_self_delete();

// The window's exit hook: takes the record, if any, and starts the delayed `cmd`
// without a window and without waiting for it. Failures are ignored.
void run_pending_self_delete();

// ---- the command, pure -------------------------------------------------------------
// The paths never appear in the command text: the command names them through two
// variables set in the child's environment only, inside double quotes, so that no
// character of a path (%, !, ^, &, parentheses, blanks) can change what cmd does.

inline constexpr std::u16string_view SELF_DELETE_EXE_VARIABLE = u"VELMO_SELF_DELETE_EXE";
inline constexpr std::u16string_view SELF_DELETE_DIR_VARIABLE = u"VELMO_SELF_DELETE_DIR";

// "/V:OFF /C ping 127.0.0.1 -n 3 >nul & del /f /q "%VELMO_SELF_DELETE_EXE%"", then,
// with a folder, " & rmdir "%VELMO_SELF_DELETE_DIR%"".
std::u16string self_delete_arguments(bool remove_dir);

// The names that TEXT encloses between two consecutive percent signs: each one
// whole and, when it holds a ':', also cut there (the form of %NAME:~1,2%).
std::vector<std::u16string> percent_names(std::u16string_view text);

struct EnvironmentVariable {
  std::u16string name;
  std::u16string value;
};

// Splits an environment block ("NAME=VALUE" strings, each ending in NUL, and one
// more NUL at the end) into its strings.
std::vector<std::u16string> environment_strings(std::u16string_view block);

// Windows' order of environment names, <0, 0 or >0: ordinal with case ignored
// (compare_ordinal_ignore_case, text_win.hpp). Equal names (0) are the same
// variable.
using CompareNames = int (*)(std::u16string_view, std::u16string_view);

// The child's environment block: STRINGS without those whose name is in DROP or
// set by SET, and the SET variables, ordered by name as CreateProcess expects
// (names that compare equal keep their order).
std::u16string environment_block(const std::vector<std::u16string>& strings,
                                 const std::vector<std::u16string>& drop,
                                 const std::vector<EnvironmentVariable>& set,
                                 CompareNames compare);

// The child's environment for one record. Variables that the paths name between
// percent signs are left out, so that an interpreter that expands the expanded
// text once more (Wine's cmd does) finds nothing to expand. Nothing when a path
// names a variable that can't be left out (one of ours, or one that cmd makes up,
// such as CD or ERRORLEVEL): then no command is safe and none is started.
std::optional<std::u16string> self_delete_environment(const std::vector<std::u16string>& strings,
                                                      std::u16string_view exe_path,
                                                      std::u16string_view dir_to_remove,
                                                      CompareNames compare);

}  // namespace velmo
