// Starting programs by bare name under Windows: search order, quoting, exit codes.
#include "platform/process_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"
#include "win/support/launcher_data_fixture.hpp"
#include "win/support/zip_writer.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(ProcessWin, CurrentExeIsThisTest) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe->filename().wstring(), L"win_process.exe");
}

// A name found nowhere gives the fixed text "program not found", not a system message.
TEST(ProcessWin, MissingProgramIsNotFound) {
  auto r = run_program_and_wait(u"velmo-no-such-program", {}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "program not found");
}

TEST(ProcessWin, CmdFromTheSystemFolderGivesItsExitCode) {
  // cmd is found in the system folder, and its exit code comes back unchanged as an unsigned
  // value.
  auto r = run_program_and_wait(u"cmd", {u"/C", u"exit", u"7"}, {.no_window = true});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 7u);
}

TEST(ProcessWin, CurrentFolderIsNotSearched) {
  const fs::path dir = fs::temp_directory_path() / L"velmo-cwd-search";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::copy_file(LR"(C:\windows\system32\cmd.exe)", dir / L"velmo-cwd-only.exe",
                fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  const fs::path old = fs::current_path();
  // The copy is reachable only through the current folder. The folder is restored and removed
  // before any assertion, so a failure can't leave the process inside a deleted folder.
  fs::current_path(dir);
  auto r = run_program_and_wait(u"velmo-cwd-only", {u"/C", u"exit 0"}, {.no_window = true});
  fs::current_path(old);
  fs::remove_all(dir, ec);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "program not found");
}

// At install time the running program's folder is usually Downloads, which holds
// whatever a web page left there: nothing is looked for in it.
TEST(ProcessWin, ProgramBesideTheExeIsNotLookedFor) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe);
  const fs::path cmd = LR"(C:\windows\system32\cmd.exe)";
  const fs::path beside = exe->parent_path() / L"velmo-beside.exe";
  test::PrivateFolder other(L"velmo-path-dir");
  std::error_code ec;
  fs::copy_file(cmd, other.path() / L"velmo-beside.exe", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::copy_file(cmd, beside, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  // Looked up before PATH changes: a copy that lies only beside the test exe must not be found.
  const auto beside_only = find_program(u"velmo-beside");
  Result<fs::path> also_on_path;
  {
    // Scoped to the block, so PATH is restored before the checks.
    test::ScopedPath path(other.path().wstring() + L";" + test::path_with_test_tools());
    also_on_path = find_program(u"velmo-beside");
  }
  // Removed before the expectations, so a failure leaves no copy beside the test exe.
  fs::remove(beside, ec);
  // The streamed path is evaluated only when the expectation fails, that is, when a path was
  // found.
  EXPECT_FALSE(beside_only) << beside_only->wstring();
  ASSERT_TRUE(also_on_path) << also_on_path.error();
  EXPECT_EQ(also_on_path->wstring(), (other.path() / L"velmo-beside.exe").wstring());
}

// A program that unpacks runs from a private folder, with a tar.exe beside it that
// would only leave a mark in its current folder: the unpack runs the tar on PATH.
TEST(ProcessWin, TarBesideTheRunningProgramIsNeverStarted) {
  test::PrivateFolder folder(L"velmo-beside-tar");
  const fs::path probe = folder.path() / L"unpack_probe.exe";
  const fs::path target = folder.path() / L"out";
  std::error_code ec;
  fs::copy_file(test::tools_dir() / L"unpack_probe.exe", probe, ec);
  ASSERT_FALSE(ec) << ec.message();
  // The test launcher, copied in as tar.exe, would leave velmo-launched.txt in its current folder
  // if it were ever started.
  fs::copy_file(test::tools_dir() / L"test_launcher.exe", folder.path() / L"tar.exe", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directories(target, ec);
  test::write_file(folder.path() / L"pack.zip",
                   test::make_zip({{"unpacked.txt", "by the tar on PATH"}}));
  test::ScopedPath path(test::path_with_test_tools());

  std::wstring line = L"\"" + probe.wstring() + L"\" pack.zip out";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The probe's current folder is the private folder, so the relative pack.zip and out resolve
  // there, next to the fake tar.
  ASSERT_TRUE(CreateProcessW(probe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.path().c_str(), &startup, &info));
  // Both handles are closed on every way out, including a failed ASSERT.
  const unique_handle process(info.hProcess);
  const unique_handle thread(info.hThread);
  ASSERT_EQ(WaitForSingleObject(process.get(), 60'000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(test::read_file(target / L"unpacked.txt"), "by the tar on PATH");
  // The absence of the mark proves that the tar beside the probe never ran, while the file
  // unpacked from pack.zip proves that the tar on PATH did.
  EXPECT_FALSE(fs::exists(folder.path() / L"velmo-launched.txt"));
}

TEST(ProcessWin, ArgumentsWithSpacesArriveWhole) {
  // A folder name with spaces and parentheses, which the command line must carry as one argument.
  const fs::path dir = fs::temp_directory_path() / L"velmo args (1)";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path marker = dir / L"made by cmd.txt";
  fs::remove(marker, ec);
  // cmd creates the file only if the whole path arrives as one argument after the redirection.
  auto r = run_program_and_wait(u"cmd", {u"/C", u"type", u"nul", u">", marker.native().c_str() ? std::u16string(as_u16(marker.native())) : u""}, {.no_window = true});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(marker));
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace velmo
