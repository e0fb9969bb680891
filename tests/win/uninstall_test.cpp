// The uninstall procedure: which folder it works on, what it removes there and
// what it spares, links that must not be followed, the launcher-data step, the
// failure that names a file in use, and the self-deletion of a real uninstall.exe
// after it has ended (a separate process: velmo-run.exe copied into place).
// Sections: helpers and fixture; which folder, and what goes; links inside the
// folder; launcher data; a real uninstall.exe that deletes itself.
#include "install/uninstall.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/constants.hpp"
#include "install/self_delete.hpp"
#include "install/uninstall_entry.hpp"
#include "platform/handles_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"
#include "win/support/letter_case.hpp"
#include "win/support/processes.hpp"
#include "win/support/read_only.hpp"
#include "win/support/test_server.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::is_read_only;
using test::make_read_only;

void write_file(const fs::path& path, std::string_view bytes = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::wstring> names_in(const fs::path& dir) {
  std::vector<std::wstring> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().wstring());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void register_location(std::wstring_view location) {
  const std::wstring key = to_wide(UNINSTALL_KEY);
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation", REG_SZ,
                            location.data(), static_cast<DWORD>((location.size() + 1) * 2)),
            ERROR_SUCCESS);
}

// A Unix symbolic link made by the host's ln (Wine can't make Windows links): it
// shows up as a reparse point, as a junction or a link does on Windows. Wine
// starts a host program without waiting for it, so this waits for the link.
bool make_host_link(const fs::path& link, std::wstring_view relative_target) {
  std::wstring command = L"\"Z:\\bin\\ln\" -s \"" + std::wstring(relative_target) + L"\" \"" +
                         link.filename().wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      link.parent_path().c_str(), &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  for (int i = 0; i < 100; ++i) {
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    Sleep(50);
  }
  return false;
}

// Removes PATH with the host's rm -rf (Wine can't remove a host link) and waits
// until it is gone. Wine's kernel32 gives the host name of a path.
void remove_on_host(const fs::path& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  using UnixName = char* (*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return;
  char* name = unix_name(path.c_str());
  if (name == nullptr) return;
  std::wstring command = L"\"Z:\\bin\\rm\" -rf \"" + widen(name) + L"\"";
  HeapFree(GetProcessHeap(), 0, name);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(L"Z:\\bin\\rm", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  for (int i = 0; i < 100 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
    Sleep(50);
  }
}

struct RunEnd {
  JobOutcome outcome;
  JobProgress last;
  std::vector<std::string> steps;  // each step text as it was seen, in order
  std::optional<SelfDelete> record;
};

class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / L"velmo-uninstall-test";
    clear_root();
    for (const wchar_t* name : {L"desktop", L"roaming", L"local"}) {
      fs::create_directories(root_ / name);
    }
    dir_ = root_ / L"Velmo";
    start_link_ = root_ / L"roaming" / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" /
                  L"Velmo.lnk";
    desktop_link_ = root_ / L"desktop" / L"Velmo.lnk";
    delete_uninstall_entry();
  }

  void TearDown() override {
    take_pending_self_delete();  // never carried out for this test program
    delete_uninstall_entry();
    clear_root();
  }

  // A host link left by a failed run is beyond Wine's reach (and std::filesystem
  // would follow it): the host removes whatever remains.
  void clear_root() {
    std::error_code ec;
    fs::remove_all(root_, ec);
    remove_on_host(root_);
  }

  KnownFolderLookup lookup() const {
    return [root = root_](KnownFolder id) -> std::optional<fs::path> {
      switch (id) {
        case KnownFolder::Desktop: return root / L"desktop";
        case KnownFolder::RoamingAppData: return root / L"roaming";
        case KnownFolder::LocalAppData: return root / L"local";
      }
      return std::nullopt;
    };
  }

  // An installed folder: launcher, version file, uninstaller, a subfolder; links.
  void make_install(const fs::path& dir) {
    for (const wchar_t* name : {L"kovrun.exe", L"version.txt", L"uninstall.exe",
                                L"logs\\deep\\today.log"}) {
      write_file(dir / name);
    }
    write_file(start_link_);
    write_file(desktop_link_);
  }

  // Runs the uninstall on a thread of its own, the way the window does, and
  // follows its Job.
  RunEnd run(bool delete_launcher_data) {
    JobHandle job = make_job();
    std::thread worker([worker_job = job, delete_launcher_data, folders = lookup()]() mutable {
      run_uninstall(std::move(worker_job), delete_launcher_data, folders);
    });
    RunEnd end;
    for (;;) {
      end.outcome = take_job_outcome(job);
      end.last = copy_job_progress(job);
      if (end.steps.empty() || end.steps.back() != end.last.step) end.steps.push_back(end.last.step);
      if (end.outcome.state != JobOutcome::State::Pending) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    end.record = take_pending_self_delete();
    return end;
  }

  fs::path root_, dir_, start_link_, desktop_link_;
};

const std::vector<std::string> STEPS = {"Removing shortcuts", "Removing registry entry",
                                        "Removing files", "Done"};
const std::vector<std::string> STEPS_WITH_DATA = {"Removing shortcuts", "Removing registry entry",
                                                  "Deleting launcher data", "Removing files",
                                                  "Done"};

void expect_succeeded(const RunEnd& end, const std::vector<std::string>& steps = STEPS) {
  EXPECT_EQ(end.outcome, JobOutcome::succeeded()) << end.outcome.message;
  EXPECT_EQ(end.last.progress, 1.0f);
  std::vector<std::string> seen(end.steps.begin() + (end.steps.front().empty() ? 1 : 0),
                                end.steps.end());
  EXPECT_EQ(seen, steps);
}

// ---- which folder, and what goes -----------------------------------------------------

TEST_F(Uninstall, RegisteredFolderIsEmptiedFromElsewhere) {
  make_install(dir_);
  ASSERT_TRUE(write_uninstall_entry(dir_, "1.0", 0));
  const RunEnd end = run(false);
  expect_succeeded(end);
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_TRUE(names_in(dir_).empty());
  EXPECT_FALSE(fs::exists(start_link_));
  EXPECT_FALSE(fs::exists(desktop_link_));
  EXPECT_FALSE(registered_install_dir().has_value());
  EXPECT_FALSE(end.record.has_value());  // this program lies elsewhere
}

TEST_F(Uninstall, FolderNameDecidesBetweenEmptyingAndTheLauncherAlone) {
  const struct {
    const wchar_t* name;
    bool emptied;
  } cases[] = {
      {L"VELMO", true},
      {L"velmo", true},
      {L"Velmo\\", true},
      {L"Velmo2", false},
      {L"Velm", false},
      {L"Games", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name));
    const fs::path dir = root_ / L"cases" / c.name;
    make_install(dir);
    register_location(dir.wstring());
    expect_succeeded(run(false));
    if (c.emptied) {
      EXPECT_TRUE(names_in(dir).empty());
    } else {
      EXPECT_EQ(names_in(dir), (std::vector<std::wstring>{L"logs", L"uninstall.exe", L"version.txt"}));
    }
    std::error_code ec;
    fs::remove_all(root_ / L"cases", ec);
  }
}

// Users and tools (sync clients, backup restores) leave read-only attributes
// behind; the removal clears them, as Windows' own removal tools do: in a folder
// that is emptied, the lone launcher of a folder of another name, and the links.
TEST_F(Uninstall, ReadOnlyFilesAndFoldersAreRemovedToo) {
  const struct {
    const wchar_t* folder;
    std::vector<std::wstring> left;
  } cases[] = {
      {L"Velmo", {}},
      {L"Games", {L"logs", L"uninstall.exe", L"version.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.folder));
    const fs::path dir = root_ / L"cases" / c.folder;
    make_install(dir);
    for (const wchar_t* name : {L"kovrun.exe", L"version.txt", L"logs\\deep\\today.log",
                                L"logs\\deep", L"logs"}) {
      make_read_only(dir / name);
    }
    make_read_only(start_link_);
    make_read_only(desktop_link_);
    register_location(dir.wstring());
    expect_succeeded(run(false));
    EXPECT_EQ(names_in(dir), c.left);
    EXPECT_FALSE(fs::exists(start_link_));
    EXPECT_FALSE(fs::exists(desktop_link_));
  }
}

TEST_F(Uninstall, RegisteredFolderThatIsGoneStillSucceeds) {
  write_file(start_link_);
  register_location((root_ / L"gone" / L"Velmo").wstring());
  const RunEnd end = run(false);
  expect_succeeded(end);
  EXPECT_FALSE(fs::exists(start_link_));
  EXPECT_FALSE(end.record.has_value());
}

// An empty or relative "InstallLocation" is not taken as the folder: the program's
// own folder is, and nothing is removed relative to the current folder.
TEST_F(Uninstall, EmptyOrRelativeLocationNeverTouchesTheCurrentFolder) {
  const fs::path cwd = root_ / L"cwd";
  write_file(cwd / L"kovrun.exe");
  write_file(cwd / L"Velmo" / L"kovrun.exe");
  write_file(cwd / L"Velmo" / L"keep.txt");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(cwd);
  const fs::path program = *current_exe_path();
  for (const wchar_t* location : {L"", L"Velmo", L".\\Velmo", L"\\Velmo", L"C:Velmo"}) {
    SCOPED_TRACE(narrow(location));
    register_location(location);
    const RunEnd end = run(false);
    expect_succeeded(end);
    // The program's own folder (not named like the product) loses only its
    // launcher, and the program deletes itself after exit.
    ASSERT_TRUE(end.record.has_value());
    EXPECT_EQ(end.record->exe_path, program);
    EXPECT_TRUE(end.record->dir_to_remove.empty());
  }
  fs::current_path(old_cwd);
  EXPECT_TRUE(fs::exists(cwd / L"kovrun.exe"));
  EXPECT_EQ(names_in(cwd / L"Velmo"), (std::vector<std::wstring>{L"keep.txt", L"kovrun.exe"}));
}

// A read-only file in use keeps its attribute: it is put back when the removal
// fails.
TEST_F(Uninstall, FileInUseEndsTheRunWithItsPath) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "plain");
    make_install(dir_);
    const fs::path busy = dir_ / L"version.txt";
    if (read_only) make_read_only(busy);
    ASSERT_TRUE(write_uninstall_entry(dir_, "1.0", 0));
    unique_file open(CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    const RunEnd end = run(false);
    open.reset();
    EXPECT_EQ(end.outcome, JobOutcome::failed("Couldn't remove " + path_text(busy) +
                                              ". Is Velmo still running?"));
    EXPECT_EQ(end.last.step, "Removing files");
    EXPECT_FLOAT_EQ(end.last.progress, 0.75f);
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_EQ(is_read_only(busy), read_only);
    EXPECT_FALSE(fs::exists(start_link_));
    EXPECT_FALSE(registered_install_dir().has_value());
    EXPECT_FALSE(end.record.has_value());
    SetFileAttributesW(busy.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// ---- links inside the folder ------------------------------------------------------------

// A link to a folder outside, at the top of the install folder and inside one of
// its subfolders: the link goes (on Windows) and what it points to stays. Wine
// can't remove a host symbolic link as a link; there the run stops at the link,
// naming it, and still nothing behind the link is touched.
TEST_F(Uninstall, LinksAreRemovedAsLinksAndTheirTargetsStay) {
  // The file behind the links is read-only: nothing reaches it, its attribute
  // included. (Wine shows a host link to a file as the file itself, and keeps no
  // read-only attribute on a link to a folder, so a read-only link can't be made
  // here.)
  const fs::path world = root_ / L"outside" / L"world.dat";
  write_file(world, "precious");
  make_read_only(world);
  const struct {
    fs::path link;
    const wchar_t* target;  // ln takes host paths
    fs::path named;         // the entry a failure names
  } cases[] = {
      {dir_ / L"saves", L"../outside", dir_ / L"saves"},
      {dir_ / L"logs" / L"saves", L"../../outside", dir_ / L"logs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(path_text(c.link));
    make_install(dir_);
    register_location(dir_.wstring());
    ASSERT_TRUE(make_host_link(c.link, c.target));
    ASSERT_TRUE(fs::exists(c.link / L"world.dat"));

    const RunEnd end = run(false);
    if (end.outcome.state == JobOutcome::State::Succeeded) {
      EXPECT_TRUE(names_in(dir_).empty());
    } else {
      EXPECT_EQ(end.outcome.message,
                "Couldn't remove " + path_text(c.named) + ". Is Velmo still running?");
    }
    std::ifstream in(world);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");
    EXPECT_TRUE(is_read_only(world));
    remove_on_host(c.link);
  }
}

// ---- launcher data ---------------------------------------------------------------------

class UninstallLauncherData : public Uninstall {
 protected:
  void SetUp() override {
    Uninstall::SetUp();
    roaming_data_ = root_ / L"roaming" / L"kovrun";
    local_data_ = root_ / L"local" / L"kovrun";
    write_file(roaming_data_ / L"minecraft" / L"saves" / L"world" / L"level.dat", "world");
    write_file(roaming_data_ / L"versions" / L"velmo-1.0.1" / L".installed", "");
    write_file(roaming_data_ / L"settings.json", "{}");
    write_file(roaming_data_ / L"skins" / L"me.png", "skin");
    write_file(local_data_ / L"cache" / L"blob", "cache");
    write_file(root_ / L"roaming" / L"other" / L"keep.txt");
    make_install(dir_);
    register_location(dir_.wstring());
  }
  void expect_all_but_minecraft_removed() {
    EXPECT_EQ(names_in(roaming_data_), (std::vector<std::wstring>{L"minecraft"}));
    EXPECT_TRUE(fs::exists(roaming_data_ / L"minecraft" / L"saves" / L"world" / L"level.dat"));
    EXPECT_FALSE(fs::exists(local_data_));
    EXPECT_TRUE(fs::exists(root_ / L"roaming" / L"other" / L"keep.txt"));
    EXPECT_TRUE(names_in(dir_).empty());
  }

  fs::path roaming_data_, local_data_;
};

TEST_F(UninstallLauncherData, OffLeavesItAll) {
  expect_succeeded(run(false));
  EXPECT_EQ(names_in(roaming_data_),
            (std::vector<std::wstring>{L"minecraft", L"settings.json", L"skins", L"versions"}));
  EXPECT_TRUE(fs::exists(local_data_ / L"cache" / L"blob"));
}

TEST_F(UninstallLauncherData, OnRemovesAllButTheMinecraftFolder) {
  expect_succeeded(run(true), STEPS_WITH_DATA);
  expect_all_but_minecraft_removed();
}

// Read-only entries, files and folders alike, go too: the game build's marker and
// settings.json, their folders, and the local folder itself.
TEST_F(UninstallLauncherData, ReadOnlyEntriesAreRemovedToo) {
  const fs::path build = roaming_data_ / L"versions" / L"velmo-1.0.1";
  for (const fs::path& path : {roaming_data_ / L"settings.json", build / L".installed", build,
                               roaming_data_ / L"versions", local_data_ / L"cache" / L"blob",
                               local_data_ / L"cache", local_data_}) {
    make_read_only(path);
  }
  expect_succeeded(run(true), STEPS_WITH_DATA);
  expect_all_but_minecraft_removed();
}

TEST_F(UninstallLauncherData, MissingFoldersAreFine) {
  std::error_code ec;
  fs::remove_all(roaming_data_, ec);
  fs::remove_all(local_data_, ec);
  expect_succeeded(run(true), STEPS_WITH_DATA);
}

TEST_F(UninstallLauncherData, FailureEndsTheRunBeforeTheFiles) {
  const fs::path busy = roaming_data_ / L"skins" / L"me.png";
  unique_file open(CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(open);
  const RunEnd end = run(true);
  open.reset();
  EXPECT_EQ(end.outcome.state, JobOutcome::State::Failed);
  const std::string prefix = "Couldn't delete " + path_text(roaming_data_ / L"skins") + ": ";
  EXPECT_TRUE(end.outcome.message.starts_with(prefix)) << end.outcome.message;
  EXPECT_NE(end.outcome.message.find("(os error "), std::string::npos) << end.outcome.message;
  EXPECT_EQ(end.last.step, "Deleting launcher data");
  EXPECT_FLOAT_EQ(end.last.progress, 0.50f);
  EXPECT_TRUE(fs::exists(dir_ / L"kovrun.exe"));  // the files step never ran
}

// ---- a real uninstall.exe that deletes itself ------------------------------------------

class UninstallProcess : public Uninstall {
 protected:
  struct Ended {
    DWORD exit_code = 99;
    DWORD process_id = 0;
  };

  // Copies velmo-run.exe to `dir`\uninstall.exe, runs "uninstall" there until it
  // ends. With `lower_case`, the copy is started through its path in lower case.
  Ended run_copy_in(const fs::path& dir, bool lower_case = false) {
    // The build tree: the served folder is its test-server\vels.
    const fs::path runner =
        test::served_dir().parent_path().parent_path() / L"velmo-run.exe";
    const fs::path copy = dir / L"uninstall.exe";
    fs::create_directories(dir);
    EXPECT_TRUE(CopyFileW(runner.c_str(), copy.c_str(), FALSE)) << path_text(runner);
    const fs::path start = lower_case ? test::in_lower_case(copy) : copy;
    std::wstring line = L"\"" + start.wstring() + L"\" uninstall";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(start.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        root_.c_str(), &startup, &info)) {
      ADD_FAILURE() << last_os_error_text();
      return {};
    }
    unique_handle process(info.hProcess), thread(info.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    Ended ended{.process_id = info.dwProcessId};
    GetExitCodeProcess(process.get(), &ended.exit_code);
    return ended;
  }

  static bool wait_until_gone(const fs::path& path) {
    for (int i = 0; i < 200; ++i) {
      if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
      Sleep(50);
    }
    return false;
  }
};

// Also when started through its path in another letter case (typed so, or held so
// by a shortcut or a script): Windows compares paths ignoring case, so the program
// is still the folder's uninstall.exe, and lies inside the registered folder. And
// also from a read-only folder, which Windows' rmdir refuses to remove (Wine drops
// a folder's read-only attribute: there that case passes with or without the
// uninstall's clearing of it).
TEST_F(UninstallProcess, FromInsideTheRegisteredFolderEverythingGoes) {
  const struct {
    const char* name;
    bool lower_case;
    bool read_only_folder;
  } cases[] = {
      {"started as installed", false, false},
      {"started in lower case", true, false},
      {"read-only folder", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_install(dir_);
    if (c.read_only_folder) make_read_only(dir_);
    ASSERT_TRUE(write_uninstall_entry(dir_, "1.0", 0));
    EXPECT_EQ(run_copy_in(dir_, c.lower_case).exit_code, 0u);
    // Right after the run only the program is left; the delayed cmd then removes it
    // and the folder.
    EXPECT_EQ(names_in(dir_), (std::vector<std::wstring>{L"uninstall.exe"}));
    EXPECT_FALSE(registered_install_dir().has_value());
    EXPECT_TRUE(wait_until_gone(dir_ / L"uninstall.exe"));
    EXPECT_TRUE(wait_until_gone(dir_));
  }
}

// The launcher goes, then the program itself after it has ended; the folder,
// empty by then, stays once the program's delayed command is over.
TEST_F(UninstallProcess, FromAFolderOfAnotherNameOnlyTheLauncherGoes) {
  const fs::path other = root_ / L"Downloads";
  write_file(other / L"kovrun.exe");
  const Ended run = run_copy_in(other);
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(names_in(other), (std::vector<std::wstring>{L"uninstall.exe"}));
  EXPECT_TRUE(wait_until_gone(other / L"uninstall.exe"));
  for (int i = 0; i < 200 && test::processes_started_by(run.process_id) != 0; ++i) Sleep(50);
  ASSERT_EQ(test::processes_started_by(run.process_id), 0);
  EXPECT_TRUE(fs::is_directory(other));
}

}  // namespace
}  // namespace velmo
