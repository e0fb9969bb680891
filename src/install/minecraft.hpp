// The optional Minecraft step of an install: the list of zip parts on the
// download server, the parts joined into one zip and unpacked with tar into the
// launcher data folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "install/job.hpp"
#include "install/unpack.hpp"
#include "platform/known_folders_win.hpp"
#include "platform/paths_win.hpp"

namespace velmo {

// The version jar, below the launcher data folder's "minecraft" folder.
inline constexpr std::string_view MINECRAFT_JAR = "versions/26.3/26.3.jar";

// The part names of the list: one a line (LF, or CR LF), trimmed of Unicode white
// space; empty lines and lines starting with '#' are skipped.
std::vector<std::string> minecraft_list_names(std::string_view text);

// A name that could leave the server's folder: it holds '/', '\' or "..".
bool is_bad_part_name(std::string_view name);

// The stretch of progress that part I of N fills, and its step text.
struct ProgressSlice {
  float lo;
  float hi;
};
ProgressSlice minecraft_part_slice(std::size_t i, std::size_t n);
std::string minecraft_part_label(std::size_t i, std::size_t n);

// Downloads, joins and unpacks the Minecraft files unless the jar is there. Never
// fails the install: a failure sets "Done" and writes a line to standard error.
void install_minecraft_files(const JobHandle& job,
                             const KnownFolderLookup& lookup = known_folder_path,
                             const ShortPathLookup& short_path = short_path_name);

}  // namespace velmo
