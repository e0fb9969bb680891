// The install procedure: one install run on its worker thread, reported into the
// run's Job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "install/job.hpp"
#include "platform/known_folders_win.hpp"
#include "platform/result.hpp"

namespace velmo {

struct InstallRequest {
  std::filesystem::path install_dir;
  JobHandle job;
  bool desktop_shortcut = true;
};

inline constexpr std::string_view DEFAULT_VERSION = "0.1.0";
inline constexpr std::uint64_t LAUNCHER_MIN_BYTES = 1048576;
inline constexpr std::string_view LAUNCHER_REFUSED =
    "The download doesn't look like the game. Check DOWNLOAD_URL on the server.";

// Carries out one install and ends with finish_job. `lookup` places the shortcuts.
void run_install(InstallRequest request);
void run_install(InstallRequest request, const KnownFolderLookup& lookup);

// ---- pure parts (install.cpp) ---------------------------------------------------

// The version from the remote version.txt: the body, when it was read and is valid
// UTF-8, trimmed of white space; DEFAULT_VERSION when any of that fails or the
// text is empty.
std::string version_from_body(const Result<std::string>& body);

// The launcher check: the download reported at least LAUNCHER_MIN_BYTES and the
// file starts with "MZ".
bool launcher_looks_valid(std::uint64_t reported_bytes, std::string_view first_bytes);

}  // namespace velmo
