// The launcher's data folder (roaming application data + "kovrun"), the unpack
// step through the system's tar, the optional game-package step and the edit of
// the launcher's settings.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "install/job.hpp"
#include "platform/known_folders_win.hpp"
#include "platform/result.hpp"

namespace velmo {

// The game build that this installer installs: its folder under "versions" and
// the value of "selected" in settings.json.
inline constexpr std::string_view GAME_BUILD_ID = "velmo-1.0.1";

// A smaller game download is refused.
inline constexpr std::uint64_t MIN_GAME_DOWNLOAD_BYTES = 1'048'576;

// The launcher data folder, created with its parents when missing.
Result<std::filesystem::path> launcher_data_dir(const KnownFolderLookup& lookup = known_folder_path);

// Runs "tar -xf ZIP -C TARGET" without a console window and gives its exit code,
// or the error when tar can't be found, started or waited for.
Result<std::uint32_t> unpack_zip(const std::filesystem::path& zip, const std::filesystem::path& target);

// Downloads and unpacks the game package unless its marker is there, then points
// settings.json at it. Never fails the install: a failure sets "Done" and writes
// a line to standard error.
void install_game_package(const JobHandle& job, const KnownFolderLookup& lookup = known_folder_path);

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
