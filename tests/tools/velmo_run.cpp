// Runs the install or the uninstall procedure without a window, for the tests:
//   velmo-run.exe install DIR [--desktop]
//   velmo-run.exe uninstall [--delete-data]
// The run goes on a worker thread as in the program; this thread prints every
// change of the Job it sees as "step P TEXT" and the result as "outcome Succeeded"
// or "outcome Failed: MESSAGE", then does what the window does at exit (the
// pending self-deletion). Exit status 0 only on success, 2 on bad usage.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "install/install.hpp"
#include "install/job.hpp"
#include "install/self_delete.hpp"
#include "install/uninstall.hpp"
#include "platform/text_win.hpp"
#include "platform/thread_win.hpp"

namespace {

using namespace velmo;

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_step(const JobProgress& progress) {
  char number[32];
  std::snprintf(number, sizeof(number), "%.3f", static_cast<double>(progress.progress));
  print_line("step " + std::string(number) + " " + progress.step);
}

int usage() {
  print_line("usage: velmo-run install DIR [--desktop] | velmo-run uninstall [--delete-data]");
  return 2;
}

// Follows the Job until the run has written its outcome.
JobOutcome follow(const JobHandle& job) {
  JobProgress shown;  // a new Job's: no step, progress 0
  for (;;) {
    const JobOutcome outcome = take_job_outcome(job);
    const JobProgress now = copy_job_progress(job);  // after the take: the final state
    if (now.step != shown.step || now.progress != shown.progress) {
      print_step(now);
      shown = now;
    }
    if (outcome.state != JobOutcome::State::Pending) return outcome;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in a line feed alone
  if (argc < 2) return usage();
  const std::wstring_view mode = argv[1];
  JobHandle job = make_job();

  if (mode == L"install" && (argc == 3 || argc == 4)) {
    bool desktop = false;
    if (argc == 4) {
      if (std::wstring_view(argv[3]) != L"--desktop") return usage();
      desktop = true;
    }
    InstallRequest request{std::filesystem::path(argv[2]), job, desktop};
    spawn_detached([request = std::move(request)]() mutable { run_install(std::move(request)); });
  } else if (mode == L"uninstall" && (argc == 2 || argc == 3)) {
    bool delete_data = false;
    if (argc == 3) {
      if (std::wstring_view(argv[2]) != L"--delete-data") return usage();
      delete_data = true;
    }
    spawn_detached([worker = job, delete_data]() mutable {
      run_uninstall(std::move(worker), delete_data);
    });
  } else {
    return usage();
  }

  const JobOutcome outcome = follow(job);
  if (outcome.state == JobOutcome::State::Succeeded) {
    print_line("outcome Succeeded");
  } else {
    print_line("outcome Failed: " + outcome.message);
  }
  run_pending_self_delete();
  return outcome.state == JobOutcome::State::Succeeded ? 0 : 1;
}
