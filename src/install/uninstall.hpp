// The uninstall procedure: one uninstall run on its worker thread, reported into
// the run's Job.
#pragma once

#include <filesystem>
#include <optional>

#include "install/job.hpp"
#include "platform/known_folders_win.hpp"

namespace velmo {

// Finds the install folder itself and ends with finish_job. `lookup` places the
// shortcuts and the launcher's data folders.
void run_uninstall(JobHandle job, bool delete_launcher_data);
void run_uninstall(JobHandle job, bool delete_launcher_data, const KnownFolderLookup& lookup);

// The folder the uninstall works on: the registered one when it is an absolute
// path, else the program's own folder. An empty or relative registered path is
// never used, so that nothing is removed relative to the current folder.
std::optional<std::filesystem::path> uninstall_folder(
    const std::optional<std::filesystem::path>& registered, const std::filesystem::path& program);

}  // namespace velmo
