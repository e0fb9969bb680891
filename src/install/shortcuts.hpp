// The launcher's shortcuts: on the desktop and in the Start menu.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/known_folders_win.hpp"
#include "platform/result.hpp"

namespace velmo {

// The shortcut files, desktop link first, then the Start-menu link; a link whose
// known folder doesn't resolve is left out. Touches nothing on disk.
std::vector<std::filesystem::path> shortcut_paths(const KnownFolderLookup& lookup = known_folder_path);

// Writes a shortcut at `link_path` that starts the file `target` in `working_dir`,
// creating the link's folder when it is missing. Nothing is created when the
// target can't be read. Errors read "Shortcut failed: " and the reason.
Status write_shortcut(const std::filesystem::path& link_path, const std::filesystem::path& target,
                      const std::filesystem::path& working_dir);

}  // namespace velmo
