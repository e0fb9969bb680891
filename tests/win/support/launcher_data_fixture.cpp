/*
 * Carries out the helpers shared by the optional install-step tests: private temporary folders,
 * scoped changes to PATH and other variables, standard error captured to a file, and a recorder
 * that polls a Job. Each scoped object saves the old state in its constructor and puts it back in
 * its destructor, so they undo in reverse order of creation. The recorder's thread is the only
 * writer of its list until stop() joins it. The file helpers read and write raw bytes with no text
 * conversion.
 */
#include "win/support/launcher_data_fixture.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/handles_win.hpp"
#include "platform/process_win.hpp"

namespace velmo::test {
namespace fs = std::filesystem;

namespace {
// The 32767-character buffer holds any environment value. Clearing the last error first tells an
// empty variable (length 0, no error) from a missing one (length 0, ERROR_ENVVAR_NOT_FOUND).
std::wstring get_environment(const wchar_t* name, bool* found = nullptr) {
  std::wstring value(32767, L'\0');
  SetLastError(0);
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (found) *found = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  // A length not below the buffer size counts as nothing read, so the result is empty rather than
  // a buffer of zeros.
  value.resize(length < value.size() ? length : 0);
  return value;
}
}  // namespace

PrivateFolder::PrivateFolder(std::wstring_view name) {
  path_ = fs::temp_directory_path() /
          (std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()));
  std::error_code ec;
  // Whatever an earlier run with the same process id left there is removed first, so each test
  // starts from an empty folder.
  fs::remove_all(path_, ec);
  fs::create_directories(path_, ec);
}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

KnownFolderLookup PrivateFolder::roaming_lookup() const {
  // The lambda holds its own copy of the path, so it can still be called after this object is
  // gone, though the folder itself no longer exists then.
  const fs::path roaming = path_;
  return [roaming](KnownFolder id) -> std::optional<fs::path> {
    if (id == KnownFolder::RoamingAppData) return roaming;
    return std::nullopt;
  };
}

fs::path tools_dir() {
  auto exe = current_exe_path();
  // Without the running program's path there is no tools folder to name, and the result is an
  // empty path.
  if (!exe) return {};
  return exe->parent_path().parent_path() / L"tools";
}

ScopedPath::ScopedPath(const std::wstring& value) : old_(get_environment(L"PATH")) {
  SetEnvironmentVariableW(L"PATH", value.c_str());
}
ScopedPath::~ScopedPath() { SetEnvironmentVariableW(L"PATH", old_.c_str()); }

std::wstring path_with_test_tools() { return tools_dir().wstring() + L";" + get_environment(L"PATH"); }

// The lookup reports through had_old_ whether the variable existed, which is what lets the
// destructor tell an unset variable from an empty one.
ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value)
    : name_(name), old_(get_environment(name, &had_old_)) {
  SetEnvironmentVariableW(name, value);
}
ScopedEnvironment::~ScopedEnvironment() {
  // A variable that did not exist before is deleted (null value) rather than left set to an empty
  // string.
  SetEnvironmentVariableW(name_.c_str(), had_old_ ? old_.c_str() : nullptr);
}

// The name is keyed to the process id. CREATE_ALWAYS truncates any file left under that name, so
// earlier output never leaks into the result.
std::string capture_standard_error(const std::function<void()>& fn) {
  const fs::path file = fs::temp_directory_path() /
                        (L"velmo-h4-stderr-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
  HANDLE capture = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(capture, INVALID_HANDLE_VALUE);
  const HANDLE old = GetStdHandle(STD_ERROR_HANDLE);
  // Only the process's standard error handle is swapped, so what is captured is the output of code
  // that writes through that handle while fn runs.
  SetStdHandle(STD_ERROR_HANDLE, capture);
  fn();
  // The handle is restored and the file closed before it is read, so every write has reached the
  // file.
  SetStdHandle(STD_ERROR_HANDLE, old);
  CloseHandle(capture);
  std::string text = read_file(file);
  std::error_code ec;
  fs::remove(file, ec);
  return text;
}

ProgressRecorder::ProgressRecorder(JobHandle job) : job_(std::move(job)) {
  // The loop polls about every 50 microseconds. It records a state only when its step or progress
  // differs from the last one recorded, so repeats are dropped.
  thread_ = std::thread([this] {
    for (;;) {
      // The stop flag is read before the poll, so the pass that sees it still takes one last
      // sample, and the final state of the job is recorded.
      const bool last = stop_.load();
      JobProgress now = copy_job_progress(job_);
      if (seen_.empty() || seen_.back().step != now.step || seen_.back().progress != now.progress)
        seen_.push_back(std::move(now));
      if (last) return;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
}

ProgressRecorder::~ProgressRecorder() { stop(); }

// The join ends all writes to seen_ before it is copied out. A second call, the destructor's
// included, skips the join and returns the same list.
std::vector<JobProgress> ProgressRecorder::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return seen_;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  // Missing parent folders are made first, and trunc replaces any older content.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Only the top level of the temporary folder is searched, and the prefix is compared case by case.
// An unreadable folder gives an empty list.
std::vector<fs::path> temporary_files_starting_with(std::wstring_view prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec))
    if (entry.path().filename().wstring().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

}  // namespace velmo::test
