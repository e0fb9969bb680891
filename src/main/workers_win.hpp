// The window's detached threads: one per install run, one per uninstall run and
// one per folder dialog. Each is unnamed, has a 2 MiB stack, gets its payload
// moved in and is never joined.
#pragma once

#include "install/install.hpp"
#include "install/job.hpp"
#include "main/folder_dialog_win.hpp"

namespace velmo {

// Thread bodies: each makes its one call and returns.
void install_thread_main(InstallRequest request);
void uninstall_thread_main(JobHandle job, bool delete_launcher_data);
void folder_picker_thread_main(FolderPickRequest request);

// Start the bodies above on a new detached thread; a thread that cannot start
// ends the process.
void start_install_thread(InstallRequest request);
void start_uninstall_thread(JobHandle job, bool delete_launcher_data);
void start_folder_picker_thread(FolderPickRequest request);

}  // namespace velmo
