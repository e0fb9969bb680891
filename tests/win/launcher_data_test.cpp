// The launcher data folder, tar and the game package, end to end against the
// loopback test server with the test tar.exe; and both optional steps with paths
// that tar's ANSI command line can't carry as they are.
#include "install/launcher_data.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include "install/minecraft.hpp"
#include "platform/paths_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"
#include "win/support/launcher_data_fixture.hpp"
#include "win/support/test_server.hpp"
#include "win/support/zip_writer.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

constexpr std::string_view SKIP = "VELMO installer: game package skipped: ";
// The system's own message and code for a file in the way of a folder, wherever it
// stands in the chain (Windows: "Cannot create a file when that file already
// exists. (os error 183)"; Wine words it "File already exists.").
std::string file_in_the_way() { return ": " + os_error_text(ERROR_ALREADY_EXISTS); }

// A game package of exactly SIZE bytes; the marker is left out on request.
std::string game_zip_of_size(std::size_t size, bool with_marker = true) {
  std::vector<ZipEntry> entries = {{"velmo-1.0.1/filler.bin", ""}};
  if (with_marker) entries.push_back({"velmo-1.0.1/.installed", ""});
  const std::size_t overhead = test::make_zip(entries).size();
  entries[0].content.assign(size - overhead, 'x');
  return test::make_zip(entries);
}

std::string fresh_settings(const fs::path& minecraft_dir) {
  std::string escaped;
  for (char c : path_text(minecraft_dir)) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return "{\n  \"minecraft_dir\": \"" + escaped + "\",\n  \"selected\": \"velmo-1.0.1\"\n}";
}

class GamePackage : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::is_regular_file(test::tools_dir() / L"tar.exe")); }
  void TearDown() override { test::remove_served_file("velmo-game.zip"); }

  // Runs the step; gives what it wrote to standard error.
  std::string run() {
    return test::capture_standard_error([&] { install_game_package(job, roaming.roaming_lookup()); });
  }

  fs::path data_dir() const { return roaming.path() / L"kovrun"; }
  fs::path versions() const { return data_dir() / L"versions"; }
  fs::path marker() const { return versions() / L"velmo-1.0.1" / L".installed"; }
  fs::path settings() const { return data_dir() / L"settings.json"; }
  std::vector<fs::path> leftovers() const {
    return test::temporary_files_starting_with(L"velmo-game-" + std::to_wstring(GetCurrentProcessId()) + L".");
  }
  void expect_skip(const std::string& err, std::string_view sentence) {
    EXPECT_EQ(err, std::string(SKIP) + std::string(sentence) + "\n");
    const JobProgress p = copy_job_progress(job);
    EXPECT_EQ(p.step, "Done");
    EXPECT_EQ(p.progress, 0.97f);
  }

  test::PrivateFolder roaming{L"velmo-h4-game"};
  test::ScopedPath path{test::path_with_test_tools()};
  JobHandle job = make_job();
};

TEST_F(GamePackage, InstallsFromTheServerAndWritesSettings) {
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'200'000)));
  test::ProgressRecorder recorder(job);
  const std::string err = run();
  const auto seen = recorder.stop();
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs::is_regular_file(marker()));
  EXPECT_TRUE(fs::is_regular_file(versions() / L"velmo-1.0.1" / L"filler.bin"));
  EXPECT_EQ(test::read_file(settings()), fresh_settings(data_dir() / L"minecraft"));
  EXPECT_TRUE(leftovers().empty());
  const JobProgress p = copy_job_progress(job);
  EXPECT_EQ(p.step, "Unpacking game files");
  EXPECT_EQ(p.progress, 0.993f);
  for (const JobProgress& s : seen) {
    if (s.step == "Installing game files") {
      EXPECT_GE(s.progress, 0.965f);
      EXPECT_LE(s.progress, 0.99f);
    } else if (!s.step.empty()) {
      EXPECT_EQ(s.step, "Unpacking game files");
    }
  }
}

TEST_F(GamePackage, SmallestAcceptedSizeIsOneMiB) {
  const struct {
    std::size_t size;
    bool accepted;
  } cases[] = {{1'048'575, false}, {1'048'576, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::error_code ec;
    fs::remove_all(data_dir(), ec);
    job = make_job();
    ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(c.size)));
    const std::string err = run();
    if (c.accepted) {
      EXPECT_EQ(err, "");
      EXPECT_TRUE(fs::is_regular_file(marker()));
      EXPECT_TRUE(fs::is_regular_file(settings()));
    } else {
      expect_skip(err, "The game download is too small; check GAME_URL on the server.");
      EXPECT_FALSE(fs::exists(marker()));
      EXPECT_FALSE(fs::exists(settings()));
    }
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(GamePackage, MarkerPresentChangesNothing) {
  // Nothing is served: any download would fail and show on standard error.
  test::write_file(marker(), "");
  for (const bool with_settings : {true, false}) {
    SCOPED_TRACE(with_settings);
    const std::string odd = "{\"selected\":  3,\n\"a\":[1 ,2]}\r\n";
    std::error_code ec;
    fs::remove(settings(), ec);
    if (with_settings) test::write_file(settings(), odd);
    EXPECT_EQ(run(), "");
    if (with_settings)
      EXPECT_EQ(test::read_file(settings()), odd);
    else
      EXPECT_FALSE(fs::exists(settings()));
    const JobProgress p = copy_job_progress(job);
    EXPECT_EQ(p.step, "");
    EXPECT_EQ(p.progress, 0.0f);
  }
}

TEST_F(GamePackage, FolderNamedLikeTheMarkerDoesNotCount) {
  fs::create_directories(marker());
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", "tiny"));
  expect_skip(run(), "The game download is too small; check GAME_URL on the server.");
}

TEST_F(GamePackage, TarExitCodeOneRemovesTheZip) {
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'048'576)));
  test::ScopedEnvironment fail_tar(L"VELMO_TEST_TAR_EXIT", L"1");
  expect_skip(run(), "Couldn't unpack the game files.");
  EXPECT_TRUE(leftovers().empty());
  EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(GamePackage, NoTarAnywhere) {
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'048'576)));
  test::ScopedPath empty(L"");
  ASSERT_FALSE(find_program(u"tar")) << "a tar.exe lies in the system folders";
  expect_skip(run(), "Couldn't unpack the game files (is tar missing?): program not found");
  EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(GamePackage, VersionsFolderThatCantBeCreated) {
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'048'576)));
  test::write_file(versions(), "a file in the folder's place");
  expect_skip(run(), "Couldn't create " + path_text(versions()) + file_in_the_way());
  EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(GamePackage, PackageWithoutTheMarker) {
  ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'048'576, false)));
  expect_skip(run(), "The game package didn't contain velmo-1.0.1/.");
  EXPECT_FALSE(fs::exists(settings()));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(GamePackage, FailedDownloadIsASkip) {
  test::remove_served_file("velmo-game.zip");
  expect_skip(run(), "The server answered 404. Check DOWNLOAD_URL.");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(GamePackage, NoUserFolder) {
  const std::string err = test::capture_standard_error(
      [&] { install_game_package(job, [](KnownFolder) { return std::optional<fs::path>(); }); });
  expect_skip(err, "Couldn't find your user folder.");
  auto dir = launcher_data_dir([](KnownFolder) { return std::optional<fs::path>(); });
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error(), "Couldn't find your user folder.");
}

TEST_F(GamePackage, SkipLineWithoutStandardError) {
  // No standard error at all, and one whose reader has gone away: the line is
  // dropped and the step still ends in "Done".
  const HANDLE old = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  install_game_package(job, [](KnownFolder) { return std::optional<fs::path>(); });
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  SetStdHandle(STD_ERROR_HANDLE, write_end);
  install_game_package(job, [](KnownFolder) { return std::optional<fs::path>(); });
  SetStdHandle(STD_ERROR_HANDLE, old);
  CloseHandle(write_end);
  EXPECT_EQ(copy_job_progress(job).step, "Done");
}

TEST(LauncherData, FolderIsCreatedOrReported) {
  test::PrivateFolder roaming(L"velmo-h4-data");
  auto dir = launcher_data_dir(roaming.roaming_lookup());
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, roaming.path() / L"kovrun");
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_TRUE(launcher_data_dir(roaming.roaming_lookup()));  // already there

  const fs::path file = roaming.path() / L"file";
  test::write_file(file, "x");
  const struct {
    const char* name;
    fs::path roaming;
  } cases[] = {
      {"a file named kovrun", file.parent_path() / L"holder"},
      {"a file where the roaming folder should be", file},
  };
  test::write_file(roaming.path() / L"holder" / L"kovrun", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto blocked = launcher_data_dir([&](KnownFolder) { return std::optional(c.roaming); });
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(),
              "Couldn't create " + path_text(c.roaming / L"kovrun") + file_in_the_way());
  }
}

TEST(LauncherData, SettingsKeepOtherMembers) {
  test::PrivateFolder data(L"velmo-h4-settings");
  test::write_file(data.path() / L"settings.json", R"({"theme": {"dark": true}, "selected": 1})");
  ASSERT_TRUE(update_launcher_settings(data.path() / L"versions", LR"(C:\mc)"));
  EXPECT_EQ(test::read_file(data.path() / L"settings.json"),
            "{\n  \"minecraft_dir\": \"C:\\\\mc\",\n  \"selected\": \"velmo-1.0.1\",\n"
            "  \"theme\": {\n    \"dark\": true\n  }\n}");

  // A folder in the file's place can't be written.
  fs::remove(data.path() / L"settings.json");
  fs::create_directories(data.path() / L"settings.json");
  auto written = update_launcher_settings(data.path() / L"versions", LR"(C:\mc)");
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Couldn't write " + path_text(data.path() / L"settings.json") + ": "))
      << written.error();
  // Nothing is left beside it.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(data.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 0u);
}

TEST(LauncherData, UnpackPassesPathsWithSpacesWhole) {
  test::ScopedPath path(test::path_with_test_tools());
  test::PrivateFolder folder(L"velmo-h4 unpack");
  const fs::path zip = folder.path() / L"a b" / L"pack age.zip";
  const fs::path target = folder.path() / L"c d";
  fs::create_directories(target);
  test::write_file(zip, test::make_zip({{"dir/", ""},
                                        {"dir/stored.txt", "stored"},
                                        {"dir/deflated.txt", std::string(5000, 'z'), true}}));
  auto code = unpack_zip(zip, target);
  ASSERT_TRUE(code) << code.error().text;
  EXPECT_EQ(*code, 0u);
  EXPECT_EQ(test::read_file(target / L"dir" / L"stored.txt"), "stored");
  EXPECT_EQ(test::read_file(target / L"dir" / L"deflated.txt"), std::string(5000, 'z'));
  EXPECT_TRUE(fs::exists(zip));  // the caller removes it
}

// The unpack doesn't judge tar's exit code: it gives it as it is, all 32 bits, and
// leaves the zip to the caller.
TEST(LauncherData, UnpackGivesTarsExitCodeAsItIs) {
  test::ScopedPath path(test::path_with_test_tools());
  test::PrivateFolder folder(L"velmo-h4-unpack-exit");
  const fs::path zip = folder.path() / L"pack.zip";
  test::write_file(zip, test::make_zip({{"ok.txt", "x"}}));
  const struct {
    const wchar_t* exit;  // what the test tar exits with
    std::uint32_t code;
  } cases[] = {{L"1", 1}, {L"2", 2}, {L"-1", 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    test::ScopedEnvironment fail_tar(L"VELMO_TEST_TAR_EXIT", c.exit);
    const auto code = unpack_zip(zip, folder.path());
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_EQ(*code, c.code);
    EXPECT_TRUE(fs::exists(zip));
  }
}

// ---- Paths outside the ANSI code page -------------------------------------------
// tar reads its arguments through the ANSI code page (the test tar too), 1252 in
// the tests' locale. A user name outside it, as on an English Windows with a
// Cyrillic or CJK user, puts both the temporary zip and the target folder under
// that name.

constexpr std::string_view MINECRAFT_SKIP = "VELMO installer: Minecraft files skipped: ";
const std::u16string_view IVAN = u"\u0418\u0432\u0430\u043d";
const std::u16string_view OLGA = u"\u041e\u043b\u044c\u0433\u0430";

class OutsideTheCodePage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(test::tools_dir() / L"tar.exe"));
    ASSERT_FALSE(survives_ansi_code_page(IVAN)) << "the ANSI code page must lack Cyrillic";
    const std::string jar_zip = test::make_zip({{"minecraft/versions/26.3/26.3.jar", "jar"}});
    ASSERT_TRUE(test::write_served_file("h4ansi-minecraft.zip", jar_zip));
    ASSERT_TRUE(test::write_served_file("velmo-minecraft.txt", "h4ansi-minecraft.zip\n"));
    ASSERT_TRUE(test::write_served_file("velmo-game.zip", game_zip_of_size(1'048'576)));
  }
  void TearDown() override {
    for (const char* name : {"h4ansi-minecraft.zip", "velmo-minecraft.txt", "velmo-game.zip"})
      test::remove_served_file(name);
  }

  // Both optional steps with TEMP and TMP at TEMP and the roaming folder at
  // ROAMING; gives what they wrote to standard error.
  std::string run_both(const fs::path& temp, const fs::path& roaming,
                       const ShortPathLookup& short_path) {
    fs::create_directories(temp);
    test::ScopedEnvironment tmp(L"TMP", temp.c_str());
    test::ScopedEnvironment temp_variable(L"TEMP", temp.c_str());
    const auto in_temp = temporary_file_path("x");
    EXPECT_TRUE(in_temp && same_path(in_temp->parent_path(), temp)) << "TMP is not taken";
    const KnownFolderLookup lookup = [&](KnownFolder) { return std::optional(roaming); };
    const std::string err = test::capture_standard_error([&] {
      install_minecraft_files(job, lookup, short_path);
      install_game_package(job, lookup, short_path);
    });
    left_in_temp.clear();
    for (const auto& entry : fs::directory_iterator(temp)) left_in_temp.push_back(entry.path());
    return err;
  }

  test::PrivateFolder folder{L"velmo-h4-ansi"};
  test::ScopedPath path{test::path_with_test_tools()};
  JobHandle job = make_job();
  std::vector<fs::path> left_in_temp;
};

std::optional<std::u16string> no_short_names(std::u16string_view) { return std::nullopt; }

// With short names (Wine gives every such name one), and without them (a volume
// that keeps none): tar is then started in the target folder and given the zip
// by a relative path.
TEST_F(OutsideTheCodePage, BothOptionalPartsInstallUnderSuchAUserName) {
  const struct {
    const char* name;
    ShortPathLookup short_path;
  } cases[] = {{"short names", short_path_name}, {"no short names", no_short_names}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    job = make_job();
    const fs::path user = folder.path() / c.name / make_path(IVAN) / L"AppData";
    const fs::path data = user / L"Roaming" / L"kovrun";
    EXPECT_EQ(run_both(user / L"Local" / L"Temp", user / L"Roaming", c.short_path), "");
    EXPECT_EQ(test::read_file(data / L"minecraft" / L"versions" / L"26.3" / L"26.3.jar"), "jar");
    EXPECT_TRUE(fs::is_regular_file(data / L"versions" / L"velmo-1.0.1" / L".installed"));
    EXPECT_EQ(test::read_file(data / L"settings.json"), fresh_settings(data / L"minecraft"));
    EXPECT_TRUE(left_in_temp.empty());
  }
}

// The temporary folder under one such name, the roaming folder under another and
// no short names: no form reaches tar, and each step says which paths.
TEST_F(OutsideTheCodePage, NoFormOfThePathsIsASkipThatNamesThem) {
  const fs::path temp = folder.path() / make_path(IVAN) / L"Temp";
  const fs::path data = folder.path() / make_path(OLGA) / L"kovrun";
  const std::string id = std::to_string(GetCurrentProcessId());
  const auto no_form = [&](std::string_view zip, const fs::path& target) {
    return "tar can't be given the paths " + path_text(temp / widen(zip)) + " and " +
           path_text(target) + ": they have characters outside the system's code page.\n";
  };
  EXPECT_EQ(run_both(temp, data.parent_path(), no_short_names),
            std::string(MINECRAFT_SKIP) + "Couldn't unpack the Minecraft files: " +
                no_form("velmo-minecraft-" + id + ".zip", data) + std::string(SKIP) +
                "Couldn't unpack the game files: " +
                no_form("velmo-game-" + id + ".zip", data / L"versions"));
  EXPECT_FALSE(fs::exists(data / L"minecraft"));
  EXPECT_FALSE(fs::exists(data / L"settings.json"));
  EXPECT_TRUE(left_in_temp.empty());
}

}  // namespace
}  // namespace velmo
