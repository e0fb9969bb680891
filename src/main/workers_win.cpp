/*
 * Runs an install, an uninstall or the folder dialog each on its own detached thread. Each start
 * function moves its payload into a mutable lambda handed to spawn_detached, so the thread owns
 * it. The lambda then moves the payload into the matching thread body, which makes its one call
 * and returns.
 */
#include "main/workers_win.hpp"

#include <utility>

#include "install/uninstall.hpp"
#include "platform/thread_win.hpp"

namespace velmo {

void install_thread_main(InstallRequest request) { run_install(std::move(request)); }

void uninstall_thread_main(JobHandle job, bool delete_launcher_data) {
  run_uninstall(std::move(job), delete_launcher_data);
}

void folder_picker_thread_main(FolderPickRequest request) { pick_install_folder(std::move(request)); }

void start_install_thread(InstallRequest request) {
  spawn_detached([request = std::move(request)]() mutable { install_thread_main(std::move(request)); });
}

void start_uninstall_thread(JobHandle job, bool delete_launcher_data) {
  spawn_detached([job = std::move(job), delete_launcher_data]() mutable {
    uninstall_thread_main(std::move(job), delete_launcher_data);
  });
}

void start_folder_picker_thread(FolderPickRequest request) {
  spawn_detached(
      [request = std::move(request)]() mutable { folder_picker_thread_main(std::move(request)); });
}

}  // namespace velmo
