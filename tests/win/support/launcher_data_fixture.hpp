// Shared set-up of the tests of the optional install steps (game package,
// Minecraft files): a private roaming folder, the test tar.exe on PATH, standard
// error captured, and a recorder of a Job's progress.
#pragma once

#include <atomic>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/job.hpp"
#include "platform/known_folders_win.hpp"

namespace velmo::test {

// A fresh folder under the temporary folder, removed again by the destructor.
class PrivateFolder {
 public:
  explicit PrivateFolder(std::wstring_view name);
  ~PrivateFolder();
  const std::filesystem::path& path() const { return path_; }
  // A lookup whose roaming application data folder is this folder.
  KnownFolderLookup roaming_lookup() const;

 private:
  std::filesystem::path path_;
};

// build/<tree>/tools, where tar.exe is built.
std::filesystem::path tools_dir();

// Sets PATH to VALUE for the object's lifetime.
class ScopedPath {
 public:
  explicit ScopedPath(const std::wstring& value);
  ~ScopedPath();

 private:
  std::wstring old_;
};

// PATH with tools_dir() in front.
std::wstring path_with_test_tools();

// Sets an environment variable for the object's lifetime (inherited by tar).
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value);
  ~ScopedEnvironment();

 private:
  std::wstring name_;
  std::wstring old_;
  bool had_old_;
};

// Runs FN with standard error redirected to a file and gives what was written.
std::string capture_standard_error(const std::function<void()>& fn);

// Records every distinct (step, progress) state of a Job while it lives, polling
// from a thread of its own.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(JobHandle job);
  ~ProgressRecorder();
  std::vector<JobProgress> stop();

 private:
  JobHandle job_;
  std::atomic<bool> stop_{false};
  std::vector<JobProgress> seen_;
  std::thread thread_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The temporary files whose names start with PREFIX.
std::vector<std::filesystem::path> temporary_files_starting_with(std::wstring_view prefix);

}  // namespace velmo::test
