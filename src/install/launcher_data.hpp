// The launcher's data folder (roaming application data + "kovrun"), the unpack
// step through the system's tar, the optional game-package step and the edit of
// the launcher's settings.json.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "install/job.hpp"
#include "install/unpack.hpp"
#include "platform/known_folders_win.hpp"
#include "platform/paths_win.hpp"
#include "platform/result.hpp"

namespace velmo {

// The game build that this installer installs: its folder under "versions" and
// the value of "selected" in settings.json.
inline constexpr std::string_view GAME_BUILD_ID = "velmo-1.0.1";

// A smaller game download is refused.
inline constexpr std::uint64_t MIN_GAME_DOWNLOAD_BYTES = 1'048'576;

// The launcher data folder, created with its parents when missing.
Result<std::filesystem::path> launcher_data_dir(const KnownFolderLookup& lookup = known_folder_path);

// Runs "tar -xf ZIP -C TARGET" without a console window and gives its exit code.
// Each path goes in a form that tar's ANSI command line carries whole (see
// tar_call_for); the error says when there is none, or when tar can't be found,
// started or waited for.
std::expected<std::uint32_t, UnpackError> unpack_zip(
    const std::filesystem::path& zip, const std::filesystem::path& target,
    const ShortPathLookup& short_path = short_path_name);

// Downloads and unpacks the game package unless its marker is there, then points
// settings.json at it. Never fails the install: a failure sets "Done" and writes
// a line to standard error.
void install_game_package(const JobHandle& job,
                          const KnownFolderLookup& lookup = known_folder_path,
                          const ShortPathLookup& short_path = short_path_name);

// Sets "selected" and "minecraft_dir" in settings.json beside VERSIONS_DIR,
// keeping every other member.
Status update_launcher_settings(const std::filesystem::path& versions_dir,
                                const std::filesystem::path& minecraft_dir);

// ---- shared by the two optional steps (game package, Minecraft files) -------------

// NAME in the user's temporary folder as the system reports it.
Result<std::filesystem::path> temporary_file_path(std::string_view name);

// The skip of an optional step: progress 0.97 with "Done", then the line
// "VELMO installer: WHAT skipped: SENTENCE" on standard error, if there is one.
void skip_optional_step(const JobHandle& job, std::string_view what, std::string_view sentence);

}  // namespace velmo
