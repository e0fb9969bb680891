// Install or uninstall mode, from the command line and the program's own name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// True when an argument is exactly "--uninstall", or else when the executable's
// file stem, lower-cased, is "uninstall".
bool choose_uninstall_mode(const std::vector<std::u16string>& args,
                           const std::optional<std::u16string>& exe_path);

// The file stem of a path's last component: the name without its last "." and
// what follows; a name without ".", one whose only "." is first, and ".." are
// their own stems. None when the path has no file name.
std::optional<std::u16string_view> file_stem(std::u16string_view path);

// Lower-cases UTF-8 text by the full Unicode mapping where it can matter for the
// mode test: ASCII letters, and the Kelvin sign, which lower-cases to "k".
std::string lower_case_for_mode(std::string_view text);

inline constexpr std::string_view INSTALL_TITLE = "VELMO Installer";
inline constexpr std::string_view UNINSTALL_TITLE = "VELMO Uninstall";

}  // namespace velmo
