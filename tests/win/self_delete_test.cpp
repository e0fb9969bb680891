// Self-deletion through the real cmd.exe and ping.exe: the record names a copy of a
// program and its folder, as the uninstaller's record names itself. A lock held on
// each copy for a while after its command started stands in for the still-running
// program, so a copy is only deleted if cmd waited first.
#include "install/self_delete.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"
#include "win/support/processes.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Processes whose parent is this one (the started cmd and nothing else).
int child_process_count() { return test::processes_started_by(GetCurrentProcessId()); }

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

void put_program(const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::copy_file(LR"(C:\windows\system32\cmd.exe)", file, fs::copy_options::overwrite_existing,
                ec);
  ASSERT_FALSE(ec) << path_text(file) << ": " << ec.message();
}

// Opened without FILE_SHARE_DELETE: deleting the file fails while this is held.
unique_file lock_file(const fs::path& file) {
  return unique_file(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class SelfDeleteWin : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / (L"velmo-self-delete-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::create_directories(root_, ec);
    ASSERT_FALSE(ec);
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
    // Let the started commands end before the next test counts processes.
    wait_until([] { return child_process_count() == 0; }, 10s);
  }
  fs::path root_;
  fs::path old_cwd_;
};

// The child's environment block, ordered as the system orders environment names,
// with the two added variables in their places.
TEST(SelfDeleteEnvironment, BlockIsInWindowsOrder) {
  const auto env = self_delete_environment(
      {u"=::=::\\", u"=C:=C:\\x", u"Path=C:\\w", u"P_X=1", u"velmoa=2", u"Velmo_Self_Delete_E=3",
       u"windir=C:\\windows"},
      u"C:\\V\\u.exe", u"C:\\V", compare_ordinal_ignore_case);
  ASSERT_TRUE(env);
  EXPECT_EQ(environment_strings(*env),
            (std::vector<std::u16string>{u"=::=::\\", u"=C:=C:\\x", u"Path=C:\\w", u"P_X=1",
                                         u"velmoa=2", u"VELMO_SELF_DELETE_DIR=C:\\V",
                                         u"Velmo_Self_Delete_E=3",
                                         u"VELMO_SELF_DELETE_EXE=C:\\V\\u.exe",
                                         u"windir=C:\\windows"}));
}

TEST_F(SelfDeleteWin, NoRecordStartsNothing) {
  ASSERT_EQ(child_process_count(), 0);
  run_pending_self_delete();
  EXPECT_EQ(child_process_count(), 0);
  // The count does see a started cmd: a record starts one, and the slot is then empty.
  const fs::path exe = root_ / L"Velmo" / L"velmo-copy.exe";
  put_program(exe);
  store_pending_self_delete({exe, exe.parent_path()});
  run_pending_self_delete();
  EXPECT_EQ(child_process_count(), 1);
  EXPECT_FALSE(take_pending_self_delete());
  run_pending_self_delete();
  EXPECT_EQ(child_process_count(), 1);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(exe.parent_path()); }, 15s));
}

// Folder names that a command line could misread. Each decoy is what a misread
// command would act on; it must survive.
TEST_F(SelfDeleteWin, DeletesExactlyTheProgramAndItsFolderWhateverTheirNames) {
  SetEnvironmentVariableW(L"VELMO_DECOY", L"decoy-var");
  SetEnvironmentVariableW(L"off", L"f");
  wchar_t system_dir[MAX_PATH + 1];
  GetSystemDirectoryW(system_dir, MAX_PATH + 1);
  const fs::path amp_decoy_in_system = fs::path(system_dir) / L"velmo-decoy-amp";

  const std::wstring names[] = {
      L"Velmo",
      L"with  two spaces",
      L"%PATH%",
      L"50%off%x",
      L"%VELMO_DECOY%",
      L"a!VELMO_DECOY!b",
      L"x^y",
      L"q & rmdir velmo-decoy-amp & q",
      L"(x)",
      L"mix %VELMO_DECOY% & ^ ! (y) %off%",
  };
  const fs::path decoy_files[] = {
      root_ / L"with" / L"velmo-copy.exe",        // split at the blank
      root_ / L"decoy-var" / L"velmo-copy.exe",   // %VELMO_DECOY% expanded
      root_ / L"adecoy-varb" / L"velmo-copy.exe", // !VELMO_DECOY! expanded
      root_ / L"50fx" / L"velmo-copy.exe",        // %off% expanded
      root_ / L"xy" / L"velmo-copy.exe",          // caret taken as an escape
  };
  for (const auto& d : decoy_files) put_program(d);
  std::error_code ec;
  fs::create_directories(root_ / L"velmo-decoy-amp", ec);  // "&" splitting the command
  fs::create_directories(amp_decoy_in_system, ec);

  // Every program is in place and locked before the first command starts.
  std::vector<fs::path> exes;
  std::vector<unique_file> locks;
  for (const auto& name : names) {
    exes.push_back(root_ / name / L"velmo-copy.exe");
    put_program(exes.back());
    locks.push_back(lock_file(exes.back()));
    ASSERT_TRUE(locks.back()) << path_text(exes.back());
  }
  // Each lock goes 700 ms after its own command started, well within cmd's delay,
  // on a thread of its own so that a slow start of a later command delays no release.
  std::vector<std::promise<Clock::time_point>> started(exes.size());
  std::vector<std::future<Clock::time_point>> start_times;
  for (auto& s : started) start_times.push_back(s.get_future());
  std::vector<Clock::duration> held(exes.size());
  std::thread releaser([&] {
    for (std::size_t i = 0; i < locks.size(); ++i) {
      const Clock::time_point start = start_times[i].get();
      std::this_thread::sleep_until(start + 700ms);
      locks[i].reset();
      held[i] = Clock::now() - start;
    }
  });
  for (std::size_t i = 0; i < exes.size(); ++i) {
    store_pending_self_delete({exes[i], exes[i].parent_path()});
    run_pending_self_delete();
    started[i].set_value(Clock::now());
  }
  releaser.join();

  for (std::size_t i = 0; i < exes.size(); ++i) {
    const fs::path dir = exes[i].parent_path();
    EXPECT_TRUE(wait_until([&] { return !fs::exists(dir); }, 15s))
        << path_text(dir) << " still there, "
        << (fs::exists(exes[i]) ? "with the program in it" : "without the program")
        << "; its lock went "
        << std::chrono::duration_cast<std::chrono::milliseconds>(held[i]).count()
        << " ms after its command started";
  }
  for (const auto& d : decoy_files) EXPECT_TRUE(fs::exists(d)) << path_text(d);
  EXPECT_TRUE(fs::exists(root_ / L"velmo-decoy-amp"));
  EXPECT_TRUE(fs::exists(amp_decoy_in_system));

  fs::remove(amp_decoy_in_system, ec);
  SetEnvironmentVariableW(L"VELMO_DECOY", nullptr);
  SetEnvironmentVariableW(L"off", nullptr);
}

// A name that cmd expands by itself, whatever the environment (Wine's cmd expands
// it even inside the variable's value): no command is safe, so none is started.
TEST_F(SelfDeleteWin, PathNamingADynamicVariableStartsNothing) {
  const fs::path exe = root_ / L"%ERRORLEVEL%" / L"velmo-copy.exe";
  const fs::path decoy = root_ / L"0" / L"velmo-copy.exe";
  put_program(exe);
  put_program(decoy);
  ASSERT_EQ(child_process_count(), 0);
  store_pending_self_delete({exe, exe.parent_path()});
  run_pending_self_delete();
  EXPECT_EQ(child_process_count(), 0);
  EXPECT_TRUE(fs::exists(exe));
  EXPECT_TRUE(fs::exists(decoy));
}

TEST_F(SelfDeleteWin, WithoutFolderOnlyTheProgramGoes) {
  const fs::path dir = root_ / L"Other Name";
  const fs::path exe = dir / L"velmo-copy.exe";
  put_program(exe);
  store_pending_self_delete({exe, {}});
  run_pending_self_delete();
  EXPECT_TRUE(wait_until([&] { return !fs::exists(exe); }, 15s));
  // Empty now, the folder would give way to any rmdir: it must still be there
  // once the command has ended.
  ASSERT_TRUE(wait_until([] { return child_process_count() == 0; }, 10s));
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(SelfDeleteWin, FolderThatIsNotEmptyStays) {
  const fs::path dir = root_ / L"Velmo";
  const fs::path exe = dir / L"velmo-copy.exe";
  put_program(exe);
  std::ofstream(dir / L"left.txt") << "x";
  store_pending_self_delete({exe, dir});
  run_pending_self_delete();
  EXPECT_TRUE(wait_until([&] { return !fs::exists(exe); }, 15s));
  wait_until([] { return child_process_count() == 0; }, 10s);
  EXPECT_TRUE(fs::exists(dir / L"left.txt"));
}

}  // namespace
}  // namespace velmo
