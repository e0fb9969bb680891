// The install procedure against the loopback server: a whole install and a second
// one over it, the version text, the launcher check and replace, the links, and
// the failures that end a run. Shortcuts and launcher data go to private folders;
// the uninstall entry is the prefix's own (these tests hold its lock).
// Sections: helpers and fixture; a whole install, then a second one over it; the
// version text; the launcher check; links; the optional parts and the first step;
// velmo-run.exe, the headless runner.
#include "install/install.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/constants.hpp"
#include "install/launcher_data.hpp"
#include "install/minecraft.hpp"
#include "install/uninstall_entry.hpp"
#include "platform/handles_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"
#include "win/support/letter_case.hpp"
#include "win/support/read_only.hpp"
#include "win/support/test_server.hpp"
#include "win/support/zip_writer.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::is_read_only;
using test::make_read_only;
using test::remove_served_file;
using test::write_served_file;

constexpr const char* STEP_REFUSED =
    "The download doesn't look like the game. Check DOWNLOAD_URL on the server.";

// The build tree: the served folder is its test-server\vels.
fs::path binary_dir() { return test::served_dir().parent_path().parent_path(); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// "MZ" and then filler up to `size` bytes (fewer when size < 2).
std::string launcher_bytes(std::size_t size, char fill = 'k') {
  std::string bytes(size, fill);
  if (size > 0) bytes[0] = 'M';
  if (size > 1) bytes[1] = 'Z';
  return bytes;
}

struct RegistryValue {
  DWORD type = 0;
  std::wstring text;
  DWORD number = 0;
};

std::optional<RegistryValue> entry_value(const wchar_t* name) {
  const std::wstring key = to_wide(UNINSTALL_KEY);
  DWORD type = 0, size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string data(size, '\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryValue value{type};
  if (type == REG_SZ) {
    value.text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / 2);
    while (!value.text.empty() && value.text.back() == L'\0') value.text.pop_back();
  } else if (type == REG_DWORD && size == 4) {
    std::memcpy(&value.number, data.data(), 4);
  }
  return value;
}

struct RunEnd {
  JobOutcome outcome;
  JobProgress last;
};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / L"velmo-install-test";
    std::error_code ec;
    fs::remove_all(root_, ec);
    for (const wchar_t* name : {L"desktop", L"roaming", L"local"}) {
      fs::create_directories(root_ / name);
    }
    dir_ = root_ / L"Games" / L"Velmo";
    start_link_ = root_ / L"roaming" / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" /
                  L"Velmo.lnk";
    desktop_link_ = root_ / L"desktop" / L"Velmo.lnk";
    // The optional parts find nothing on the server unless a test serves them.
    remove_served_file("velmo-minecraft.txt");
    remove_served_file("velmo-game.zip");
    write_served_file("version.txt", "1.0.0\n");
    write_served_file("kovrun.exe", launcher_bytes(LAUNCHER_MIN_BYTES));
    delete_uninstall_entry();
  }

  void TearDown() override {
    delete_uninstall_entry();
    for (const char* name : {"version.txt", "kovrun.exe", "velmo-minecraft.txt",
                             "velmo-minecraft-h5.zip", "velmo-game.zip"}) {
      remove_served_file(name);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  KnownFolderLookup lookup(bool desktop = true, bool roaming = true) const {
    return [root = root_, desktop, roaming](KnownFolder id) -> std::optional<fs::path> {
      switch (id) {
        case KnownFolder::Desktop:
          if (desktop) return root / L"desktop";
          break;
        case KnownFolder::RoamingAppData:
          if (roaming) return root / L"roaming";
          break;
        case KnownFolder::LocalAppData: return root / L"local";
      }
      return std::nullopt;
    };
  }

  RunEnd install(const fs::path& dir, bool desktop_shortcut = true,
                 const KnownFolderLookup& folders = {}) {
    JobHandle job = make_job();
    run_install({dir, job, desktop_shortcut}, folders ? folders : lookup());
    RunEnd end{take_job_outcome(job), copy_job_progress(job)};
    return end;
  }

  fs::path root_, dir_, start_link_, desktop_link_;
};

void expect_succeeded(const RunEnd& end) {
  EXPECT_EQ(end.outcome, JobOutcome::succeeded()) << end.outcome.message;
  EXPECT_EQ(end.last.progress, 1.0f);
  EXPECT_EQ(end.last.step, "Done");
}

// ---- a whole install, then a second one over it --------------------------------

TEST_F(Install, WholeInstallThenASecondOneOverIt) {
  // Minecraft files (a list of one part) and the game package are served, so the
  // optional parts run through; tar is the test tool beside the test binaries.
  const fs::path tools = binary_dir() / L"tools";
  const std::wstring old_path = _wgetenv(L"PATH") ? _wgetenv(L"PATH") : L"";
  SetEnvironmentVariableW(L"PATH", (tools.wstring() + L";" + old_path).c_str());
  write_served_file("velmo-minecraft.txt", "velmo-minecraft-h5.zip\n");
  write_served_file("velmo-minecraft-h5.zip",
                    test::make_zip({{"minecraft/" + std::string(MINECRAFT_JAR), "jar bytes"}}));
  write_served_file("velmo-game.zip",
                    test::make_zip({{std::string(GAME_BUILD_ID) + "/.installed", ""},
                                    {std::string(GAME_BUILD_ID) + "/game.bin",
                                     std::string(MIN_GAME_DOWNLOAD_BYTES, 'g')}}));
  const std::string first = launcher_bytes(LAUNCHER_MIN_BYTES + 2048, 'a');
  write_served_file("kovrun.exe", first);
  write_served_file("version.txt", " 1.2.3\n");

  expect_succeeded(install(dir_));

  EXPECT_EQ(read_file(dir_ / L"kovrun.exe"), first);
  EXPECT_FALSE(fs::exists(dir_ / L"kovrun.exe.part"));
  EXPECT_EQ(read_file(dir_ / L"version.txt"), "1.2.3\n");
  EXPECT_EQ(read_file(dir_ / L"uninstall.exe"), read_file(*current_exe_path()));
  EXPECT_TRUE(fs::exists(start_link_));
  EXPECT_TRUE(fs::exists(desktop_link_));

  const std::wstring dir_text = dir_.wstring();
  const struct {
    const wchar_t* name;
    DWORD type;
    std::wstring text;
    DWORD number;
  } expected[] = {
      {L"DisplayName", REG_SZ, L"Velmo", 0},
      {L"DisplayVersion", REG_SZ, L"1.2.3", 0},
      {L"Publisher", REG_SZ, L"Velmo", 0},
      {L"InstallLocation", REG_SZ, dir_text, 0},
      {L"DisplayIcon", REG_SZ, dir_text + L"\\kovrun.exe", 0},
      {L"UninstallString", REG_SZ, L"\"" + dir_text + L"\\uninstall.exe\" --uninstall", 0},
      {L"EstimatedSize", REG_DWORD, L"", 1026},
      {L"NoModify", REG_DWORD, L"", 1},
      {L"NoRepair", REG_DWORD, L"", 1},
  };
  for (const auto& want : expected) {
    SCOPED_TRACE(narrow(want.name));
    const auto got = entry_value(want.name);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->type, want.type);
    EXPECT_EQ(got->text, want.text);
    EXPECT_EQ(got->number, want.number);
  }

  const fs::path data = root_ / L"roaming" / L"kovrun";
  EXPECT_EQ(read_file(data / L"minecraft" / widen(MINECRAFT_JAR)), "jar bytes");
  const std::string settings = read_file(data / L"settings.json");
  EXPECT_NE(settings.find("\"selected\": \"velmo-1.0.1\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"minecraft_dir\""), std::string::npos) << settings;

  // Second install: the launcher, version file and entry are replaced; the links
  // are written again.
  const std::string second = launcher_bytes(LAUNCHER_MIN_BYTES, 'b');
  write_served_file("kovrun.exe", second);
  write_served_file("version.txt", "2.0");
  fs::remove(start_link_);
  expect_succeeded(install(dir_, /*desktop_shortcut=*/false));
  EXPECT_EQ(read_file(dir_ / L"kovrun.exe"), second);
  EXPECT_EQ(read_file(dir_ / L"version.txt"), "2.0\n");
  EXPECT_EQ(entry_value(L"DisplayVersion")->text, L"2.0");
  EXPECT_EQ(entry_value(L"EstimatedSize")->number, 1024u);
  EXPECT_TRUE(fs::exists(start_link_));
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
}

// ---- the version text -----------------------------------------------------------

TEST_F(Install, VersionIsTheTrimmedTextOrTheDefault) {
  const struct {
    const char* name;
    std::optional<std::string> body;  // nothing: not served (404)
    std::string version;
  } cases[] = {
      {"blanks around", std::string(" 1.2.3\n"), "1.2.3"},
      {"unicode white space", std::string("\xE2\x80\x83" "4.5\xC2\xA0\r\n"), "4.5"},
      {"missing", std::nullopt, "0.1.0"},
      {"empty", std::string(""), "0.1.0"},
      {"only white space", std::string(" \n\t "), "0.1.0"},
      {"not UTF-8", std::string("1.0\xFF"), "0.1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.body) {
      write_served_file("version.txt", *c.body);
    } else {
      remove_served_file("version.txt");
    }
    expect_succeeded(install(dir_));
    EXPECT_EQ(read_file(dir_ / L"version.txt"), c.version + "\n");
    EXPECT_EQ(entry_value(L"DisplayVersion")->text, widen(c.version));
  }
}

// ---- the launcher check ---------------------------------------------------------

TEST_F(Install, LauncherCheckTakesOnlyABigEnoughExecutable) {
  std::string html = "<!DOCTYPE html><html><body>";
  html += std::string(3 * LAUNCHER_MIN_BYTES, ' ');
  const struct {
    const char* name;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"exactly the smallest size", launcher_bytes(LAUNCHER_MIN_BYTES), true},
      {"one byte less", launcher_bytes(LAUNCHER_MIN_BYTES - 1), false},
      {"an HTML page", html, false},
      {"empty", "", false},
      {"one byte", "M", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    write_served_file("kovrun.exe", c.bytes);
    const RunEnd end = install(dir_);
    if (c.accepted) {
      expect_succeeded(end);
      EXPECT_EQ(fs::file_size(dir_ / L"kovrun.exe"), c.bytes.size());
    } else {
      EXPECT_EQ(end.outcome, JobOutcome::failed(STEP_REFUSED));
      EXPECT_FALSE(fs::exists(dir_ / L"kovrun.exe"));
      EXPECT_FALSE(fs::exists(dir_ / L"version.txt"));
    }
    EXPECT_FALSE(fs::exists(dir_ / L"kovrun.exe.part"));
  }
}

// A read-only launcher in use keeps its attribute: it is put back when the removal
// fails.
TEST_F(Install, RunningLauncherStopsTheRunAndKeepsTheDownload) {
  const fs::path launcher = dir_ / L"kovrun.exe";
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "plain");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    write_file(launcher, "old launcher");
    if (read_only) make_read_only(launcher);
    // A running program's file is open without delete sharing.
    unique_file running(CreateFileW(launcher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    const RunEnd end = install(dir_);
    running.reset();
    EXPECT_EQ(end.outcome,
              JobOutcome::failed("Velmo seems to be running. Close it and try again."));
    EXPECT_EQ(read_file(launcher), "old launcher");
    EXPECT_EQ(is_read_only(launcher), read_only);
    EXPECT_EQ(fs::file_size(dir_ / L"kovrun.exe.part"), LAUNCHER_MIN_BYTES);
    SetFileAttributesW(launcher.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Users and tools (sync clients, backup restores) leave read-only attributes behind:
// an old launcher or uninstaller that is read-only is replaced all the same, and
// the new file takes the attributes of what replaces it. (Windows refuses to copy
// over a read-only file; Wine copies over it and keeps the attribute, which is
// what the uninstaller's case shows here.)
TEST_F(Install, ReadOnlyOldFilesAreReplaced) {
  const struct {
    const wchar_t* name;
    std::string replaced_by;
  } cases[] = {
      {L"kovrun.exe", launcher_bytes(LAUNCHER_MIN_BYTES)},
      {L"uninstall.exe", read_file(*current_exe_path())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name));
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    const fs::path old = dir_ / c.name;
    write_file(old, "old");
    make_read_only(old);
    expect_succeeded(install(dir_));
    EXPECT_TRUE(read_file(old) == c.replaced_by);  // a megabyte: not printed
    EXPECT_FALSE(is_read_only(old));
    SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A folder where the uninstaller should go, with a file in it so that nothing
// takes it away: the copy is refused, and the run ends there.
TEST_F(Install, UninstallerThatCantBeCopiedEndsTheRun) {
  const fs::path in_the_way = dir_ / L"uninstall.exe";
  fs::create_directories(in_the_way);
  write_file(in_the_way / L"keep.txt", "x");
  const RunEnd end = install(dir_);
  EXPECT_EQ(end.outcome, JobOutcome::failed("Couldn't add the uninstaller: " +
                                            os_error_text(ERROR_ACCESS_DENIED)));
  EXPECT_EQ(end.last.step, "Adding the uninstaller");
  EXPECT_FLOAT_EQ(end.last.progress, 0.74f);
  EXPECT_TRUE(fs::exists(in_the_way / L"keep.txt"));
  EXPECT_FALSE(entry_value(L"InstallLocation").has_value());
  EXPECT_FALSE(fs::exists(start_link_));
  EXPECT_FALSE(fs::exists(desktop_link_));
}

TEST_F(Install, DownloadFailureIsTheDownloadsSentence) {
  remove_served_file("kovrun.exe");
  const RunEnd end = install(dir_);
  EXPECT_EQ(end.outcome, JobOutcome::failed("The server answered 404. Check DOWNLOAD_URL."));
  EXPECT_EQ(end.last.step, "Creating folder");
  EXPECT_FALSE(fs::exists(dir_ / L"kovrun.exe"));
}

// ---- links --------------------------------------------------------------------

TEST_F(Install, LinksFollowTheChoiceAndTheFoldersThatResolve) {
  const struct {
    const char* name;
    bool desktop_shortcut;
    bool desktop_resolves;
    bool roaming_resolves;
    bool start_link;
    bool desktop_link;
  } cases[] = {
      {"desktop chosen", true, true, true, true, true},
      {"desktop not chosen", false, true, true, true, false},
      {"no desktop folder", true, false, true, true, false},
      {"no roaming folder", false, true, false, false, false},
      {"neither folder", true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(start_link_, ec);
    fs::remove(desktop_link_, ec);
    expect_succeeded(install(dir_, c.desktop_shortcut, lookup(c.desktop_resolves, c.roaming_resolves)));
    EXPECT_EQ(fs::exists(start_link_), c.start_link);
    EXPECT_EQ(fs::exists(desktop_link_), c.desktop_link);
  }
}

TEST_F(Install, StartMenuLinkFailureEndsTheRunBeforeTheDesktopLink) {
  // A folder where the Start-menu link should go: the link can't be written.
  fs::create_directories(start_link_);
  const RunEnd end = install(dir_);
  EXPECT_EQ(end.outcome.state, JobOutcome::State::Failed);
  EXPECT_TRUE(end.outcome.message.starts_with("Shortcut failed: io:")) << end.outcome.message;
  EXPECT_EQ(end.last.step, "Creating shortcuts");
  EXPECT_FLOAT_EQ(end.last.progress, 0.86f);
  EXPECT_FALSE(fs::exists(desktop_link_));
  EXPECT_TRUE(entry_value(L"InstallLocation").has_value());
}

// ---- the optional parts and the first step ------------------------------------------

TEST_F(Install, FailingOptionalPartsStillSucceed) {
  write_served_file("velmo-minecraft.txt", "velmo-minecraft-h5-missing.zip\n");
  write_served_file("velmo-game.zip", "not a zip");
  const RunEnd end = install(dir_);
  expect_succeeded(end);
  EXPECT_FALSE(fs::exists(root_ / L"roaming" / L"kovrun" / L"settings.json"));
}

TEST_F(Install, FolderThatCantBeCreatedEndsAtTheFirstStep) {
  write_file(root_ / L"a-file", "x");
  const fs::path dir = root_ / L"a-file" / L"Velmo";
  const RunEnd end = install(dir);
  // The system's own message for the file in the way, and its code (Windows: "Cannot
  // create a file when that file already exists.", Wine: "File already exists.").
  EXPECT_EQ(end.outcome, JobOutcome::failed("Couldn't create " + path_text(dir) + ": " +
                                            os_error_text(ERROR_ALREADY_EXISTS)));
  EXPECT_EQ(end.last.step, "Creating folder");
  EXPECT_FLOAT_EQ(end.last.progress, 0.04f);
}

// ---- velmo-run.exe, the headless runner -------------------------------------------

struct Captured {
  DWORD exit_code = 0;
  std::string out;
};

// Runs the program with its standard output on a pipe.
Captured run_and_capture(const fs::path& program, const std::wstring& args) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_raw = nullptr, write_raw = nullptr;
  EXPECT_TRUE(CreatePipe(&read_raw, &write_raw, &inherit, 0));
  unique_handle read_end(read_raw), write_end(write_raw);
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring line = L"\"" + program.wstring() + L"\" " + args;
  PROCESS_INFORMATION info{};
  Captured captured;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    ADD_FAILURE() << "can't start " << path_text(program) << ": " << last_os_error_text();
    return captured;
  }
  unique_handle process(info.hProcess), thread(info.hThread);
  write_end.reset();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    captured.out.append(buffer, got);
  }
  WaitForSingleObject(process.get(), INFINITE);
  GetExitCodeProcess(process.get(), &captured.exit_code);
  return captured;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The link that velmo-run.exe writes into this prefix's own Start menu; true when
// it was there.
bool remove_prefix_start_menu_link() {
  const auto roaming = known_folder_path(KnownFolder::RoamingAppData);
  if (!roaming) return false;
  const fs::path link =
      *roaming / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" / L"Velmo.lnk";
  return DeleteFileW(link.c_str()) != FALSE;
}

// The identity of a file: the same until the file is deleted or replaced.
std::optional<std::pair<DWORD, std::uint64_t>> file_id(const fs::path& path) {
  unique_file file(CreateFileW(path.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber,
                   (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

TEST_F(Install, VelmoRunReportsStepsAndOutcome) {
  const fs::path runner = binary_dir() / L"velmo-run.exe";
  ASSERT_TRUE(fs::exists(runner)) << path_text(runner);

  // With the real known folders of this prefix: the links go to its Start menu.
  const Captured ok = run_and_capture(runner, L"install \"" + dir_.wstring() + L"\"");
  const auto lines = lines_of(ok.out);
  EXPECT_EQ(ok.exit_code, 0u) << ok.out;
  ASSERT_GE(lines.size(), 4u) << ok.out;
  EXPECT_EQ(lines.front(), "step 0.040 Creating folder");
  EXPECT_NE(ok.out.find(" Downloading VELMO\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("step 0.740 Adding the uninstaller\n"), std::string::npos) << ok.out;
  EXPECT_EQ(lines[lines.size() - 2], "step 1.000 Done");
  EXPECT_EQ(lines.back(), "outcome Succeeded");
  EXPECT_TRUE(fs::exists(dir_ / L"kovrun.exe"));
  EXPECT_EQ(read_file(dir_ / L"uninstall.exe"), read_file(runner));
  EXPECT_TRUE(remove_prefix_start_menu_link());

  write_file(root_ / L"a-file", "x");
  const fs::path bad = root_ / L"a-file" / L"Velmo";
  const Captured failed = run_and_capture(runner, L"install \"" + bad.wstring() + L"\"");
  EXPECT_EQ(failed.exit_code, 1u);
  EXPECT_NE(failed.out.find("step 0.040 Creating folder\noutcome Failed: Couldn't create " +
                            path_text(bad) + ": "),
            std::string::npos)
      << failed.out;

  EXPECT_EQ(run_and_capture(runner, L"install").exit_code, 2u);
}

// An install into the folder of the running uninstall.exe, started through its path
// in another letter case: Windows compares paths ignoring case, so the program
// already is the uninstaller and nothing is copied.
TEST_F(Install, RunningUninstallerStartedInOtherLetterCaseIsNotCopied) {
  const fs::path runner = binary_dir() / L"velmo-run.exe";
  const fs::path uninstaller = dir_ / L"uninstall.exe";
  fs::create_directories(dir_);
  ASSERT_TRUE(CopyFileW(runner.c_str(), uninstaller.c_str(), FALSE));
  const auto before = file_id(uninstaller);
  ASSERT_TRUE(before.has_value());

  const Captured run =
      run_and_capture(test::in_lower_case(uninstaller), L"install \"" + dir_.wstring() + L"\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_NE(run.out.find("step 0.740 Adding the uninstaller\n"), std::string::npos) << run.out;
  EXPECT_EQ(file_id(uninstaller), before);  // never deleted, never written
  EXPECT_EQ(read_file(uninstaller), read_file(runner));
  EXPECT_TRUE(remove_prefix_start_menu_link());
}

}  // namespace
}  // namespace velmo
