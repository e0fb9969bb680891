// Where the folder dialog starts, worked out as text so that it runs (and is
// tested) anywhere; folder_dialog_win.hpp adds the file system and the dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The folder that holds INSTALL_DIR, trailing separators of either not counting
// ("C:\Games\Velmo\" gives "C:\Games"); a root keeps its separator ("C:\Velmo"
// gives "C:\"). None for a root, a prefix alone ("\\server\share"), a path that
// ends in "..", and a bare name.
std::optional<std::u16string> folder_dialog_parent(std::u16string_view install_dir);

// PATH without a leading "\\?\", which the shell does not parse: "\\?\C:\Games"
// gives "C:\Games" and "\\?\UNC\server\share" gives "\\server\share".
std::u16string without_verbatim_prefix(std::u16string_view path);

}  // namespace velmo
