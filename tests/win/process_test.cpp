// Starting programs by bare name under Windows: search order, quoting, exit codes.
#include "platform/process_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/text_win.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(ProcessWin, CurrentExeIsThisTest) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe->filename().wstring(), L"win_process.exe");
}

TEST(ProcessWin, MissingProgramIsNotFound) {
  auto r = run_program_and_wait(u"velmo-no-such-program", {}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "program not found");
}

TEST(ProcessWin, CmdFromTheSystemFolderGivesItsExitCode) {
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
  fs::current_path(dir);
  auto r = run_program_and_wait(u"velmo-cwd-only", {u"/C", u"exit 0"}, {.no_window = true});
  fs::current_path(old);
  fs::remove_all(dir, ec);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "program not found");
}

TEST(ProcessWin, ProgramBesideTheExeWinsOverPath) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe);
  const fs::path beside = exe->parent_path() / L"velmo-beside.exe";
  const fs::path other = fs::temp_directory_path() / L"velmo-path-dir";
  std::error_code ec;
  fs::create_directories(other, ec);
  // The copy beside the exe exits 3; the one on PATH (same program) is never reached
  // because the folder of the running program comes first.
  fs::copy_file(LR"(C:\windows\system32\cmd.exe)", beside, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec);
  fs::copy_file(LR"(C:\windows\system32\cmd.exe)", other / L"velmo-beside.exe",
                fs::copy_options::overwrite_existing, ec);
  auto found = find_program(u"velmo-beside");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->wstring(), beside.wstring());
  fs::remove(beside, ec);
  // Now only PATH has it.
  std::wstring old_path(32767, L'\0');
  old_path.resize(GetEnvironmentVariableW(L"PATH", old_path.data(), 32767));
  SetEnvironmentVariableW(L"PATH", (other.wstring() + L";" + old_path).c_str());
  found = find_program(u"velmo-beside");
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->wstring(), (other / L"velmo-beside.exe").wstring());
  fs::remove_all(other, ec);
}

TEST(ProcessWin, ArgumentsWithSpacesArriveWhole) {
  const fs::path dir = fs::temp_directory_path() / L"velmo args (1)";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path marker = dir / L"made by cmd.txt";
  fs::remove(marker, ec);
  auto r = run_program_and_wait(u"cmd", {u"/C", u"type", u"nul", u">", marker.native().c_str() ? std::u16string(as_u16(marker.native())) : u""}, {.no_window = true});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(marker));
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace velmo
