// The Minecraft step end to end against the loopback test server with the test
// tar.exe: list parsing on real bodies, parts joined in order, progress slices,
// and every skip.
#include "install/minecraft.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "install/launcher_data.hpp"
#include "platform/text_win.hpp"
#include "win/support/launcher_data_fixture.hpp"
#include "win/support/test_server.hpp"
#include "win/support/zip_writer.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Every skip the step writes begins with this prefix and ends with a newline; the tests compare
// the whole of standard error against it.
constexpr std::string_view SKIP = "VELMO installer: Minecraft files skipped: ";
// One repeated byte, 1,500,000 times, so the unpacked jar can be compared with what was zipped
// byte for byte.
const std::string JAR_CONTENT = std::string(1'500'000, 'j');

// The Minecraft zip cut in two, served as two parts.
void serve_parts(const std::string& top_folder = "minecraft") {
  const std::string zip = test::make_zip({{top_folder + "/versions/26.3/26.3.jar", JAR_CONTENT},
                                          {top_folder + "/options.txt", "fov:70"}});
  // The split point is floor(size / 2), and the second part takes everything from there. For
  // example, a 1,500,201-byte zip gives parts of 750,100 and 750,101 bytes, so an odd size loses
  // nothing.
  const std::size_t half = zip.size() / 2;
  // An ASSERT failing in this void helper ends only the helper; the calling test carries on and
  // fails later on its own checks.
  ASSERT_TRUE(test::write_served_file("h4mc-part-a.bin", zip.substr(0, half)));
  ASSERT_TRUE(test::write_served_file("h4mc-part-b.bin", zip.substr(half)));
}

class MinecraftFiles : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::is_regular_file(test::tools_dir() / L"tar.exe")); }
  // The list and both parts are removed after each test, so a later test that serves no list sees
  // a 404.
  void TearDown() override {
    for (const char* name : {"velmo-minecraft.txt", "h4mc-part-a.bin", "h4mc-part-b.bin"})
      test::remove_served_file(name);
  }

  std::string run() {
    return test::capture_standard_error([&] { install_minecraft_files(job, roaming.roaming_lookup()); });
  }
  fs::path minecraft() const { return roaming.path() / L"kovrun" / L"minecraft"; }
  fs::path jar() const { return minecraft() / L"versions" / L"26.3" / L"26.3.jar"; }
  // The step's temporary zip is named after this process's id. It must be gone after a success and
  // after every skip.
  std::vector<fs::path> leftovers() const {
    return test::temporary_files_starting_with(L"velmo-minecraft-" + std::to_wstring(GetCurrentProcessId()));
  }

  test::PrivateFolder roaming{L"velmo-h4-minecraft"};
  test::ScopedPath path{test::path_with_test_tools()};
  JobHandle job = make_job();
};

// The list has CRLF endings, an indented comment line and a blank line. Only the two part names
// should count, in the order they are listed.
TEST_F(MinecraftFiles, PartsOfACrlfListAreJoinedInOrder) {
  serve_parts();
  ASSERT_TRUE(test::write_served_file("velmo-minecraft.txt",
                                      "h4mc-part-a.bin\r\n  # the second part follows\r\n\r\nh4mc-part-b.bin\r\n"));
  test::ProgressRecorder recorder(job);
  const std::string err = run();
  const std::vector<JobProgress> seen = recorder.stop();

  EXPECT_EQ(err, "");
  EXPECT_EQ(test::read_file(jar()), JAR_CONTENT);
  EXPECT_EQ(test::read_file(minecraft() / L"options.txt"), "fov:70");
  EXPECT_TRUE(leftovers().empty());
  const JobProgress last = copy_job_progress(job);
  EXPECT_EQ(last.step, "Unpacking Minecraft files");
  // After unpacking, the last progress reported is 0.955 under the unpacking label.
  EXPECT_EQ(last.progress, 0.955f);

  // Each part reports inside its own slice, in list order, and ends exactly at
  // the slice's high end.
  const ProgressSlice slices[] = {minecraft_part_slice(0, 2), minecraft_part_slice(1, 2)};
  EXPECT_EQ(slices[0].hi, slices[1].lo);
  const std::string labels[] = {"Downloading Minecraft files (1/2)", "Downloading Minecraft files (2/2)"};
  int stage = -1;  // index of the part being shown, 2 once unpacking
  float latest[2] = {-1.0f, -1.0f};
  for (const JobProgress& s : seen) {
    if (s.step.empty()) continue;
    // -2 marks a label the step should never show.
    int now = s.step == labels[0] ? 0 : s.step == labels[1] ? 1 : s.step == "Unpacking Minecraft files" ? 2 : -2;
    ASSERT_NE(now, -2) << s.step;
    // Stages only move forward: part 1, then part 2, then unpacking.
    EXPECT_GE(now, stage) << s.step;
    stage = now;
    if (now < 2) {
      EXPECT_GE(s.progress, slices[now].lo) << s.step;
      // The slight allowance absorbs float rounding at the slice's high end.
      EXPECT_LE(s.progress, slices[now].hi + 1e-6f) << s.step;
      EXPECT_GE(s.progress, latest[now]) << s.step << " went back";
      latest[now] = s.progress;
    }
  }
  // The first part's label stays up, at its slice's end, while the second part's
  // request is made.
  EXPECT_EQ(latest[0], slices[0].hi);
  // Stage 2 proves that unpacking was reported after both downloads.
  EXPECT_EQ(stage, 2);
}

TEST_F(MinecraftFiles, BadNameFailsWhenItsTurnComes) {
  serve_parts();
  // Each bad name comes third on the list, padded with spaces. The expected message shows it
  // trimmed, so the name is trimmed before it is checked.
  for (const char* bad : {"sub/part", "sub\\part", "..part"}) {
    SCOPED_TRACE(bad);
    job = make_job();
    ASSERT_TRUE(test::write_served_file("velmo-minecraft.txt",
                                        std::string("h4mc-part-a.bin\nh4mc-part-b.bin\n  ") + bad + " \n"));
    test::ProgressRecorder recorder(job);
    const std::string err = run();
    const std::vector<JobProgress> seen = recorder.stop();
    EXPECT_EQ(err, std::string(SKIP) + "Bad file name in the Minecraft file list: " + bad + "\n");
    // Both good parts came first.
    bool second_done = false;
    // Part 2 of 3 reaching its slice's high end shows that the bad name failed only on its own
    // turn, after two downloads.
    for (const JobProgress& s : seen)
      if (s.step == "Downloading Minecraft files (2/3)" && s.progress == minecraft_part_slice(1, 3).hi)
        second_done = true;
    EXPECT_TRUE(second_done);
    // A skip ends the step at "Done" with 0.97, the same as in every case in Skips.
    EXPECT_EQ(copy_job_progress(job).step, "Done");
    EXPECT_EQ(copy_job_progress(job).progress, 0.97f);
    EXPECT_FALSE(fs::exists(jar()));
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(MinecraftFiles, JarPresentDoesNothing) {
  // No list is served: a fetch would show as a skip.
  test::write_file(jar(), "jar");
  // Progress is set beforehand, so an unchanged step and value prove the step reported nothing.
  set_step(job, 0.5f, "Creating shortcuts");
  EXPECT_EQ(run(), "");
  const JobProgress p = copy_job_progress(job);
  EXPECT_EQ(p.step, "Creating shortcuts");
  EXPECT_EQ(p.progress, 0.5f);
  EXPECT_EQ(test::read_file(jar()), "jar");
}

TEST_F(MinecraftFiles, FolderNamedLikeTheJarDoesNotCount) {
  // A folder with the jar's name isn't taken as the jar. The step goes on to fetch the list, which
  // isn't served, so the server answers 404.
  fs::create_directories(jar());
  EXPECT_EQ(run(), std::string(SKIP) + "The server answered 404. Check DOWNLOAD_URL.\n");
}

TEST_F(MinecraftFiles, Skips) {
  const struct {
    const char* what;
    std::optional<std::string> list;  // nothing: not served
    std::string sentence;
    const wchar_t* tar_exit = nullptr;
    std::string top_folder = "minecraft";
  } cases[] = {
      {"no list", std::nullopt, "The server answered 404. Check DOWNLOAD_URL."},
      {"blank and comment lines only", "# parts\r\n\r\n   \n#\n", "The Minecraft file list on the server is empty."},
      {"list not UTF-8", "h4mc-part-a.bin\n\xC3(\n",
       "Couldn't read the Minecraft file list: the text is not valid UTF-8"},
      {"a part missing", "h4mc-part-a.bin\nh4mc-no-such-part\n", "The server answered 404. Check DOWNLOAD_URL."},
      {"tar exits with 1", "h4mc-part-a.bin\nh4mc-part-b.bin\n", "Couldn't unpack the Minecraft files.", L"1"},
      {"zip without the jar", "h4mc-part-a.bin\nh4mc-part-b.bin\n",
       "The Minecraft package didn't contain versions/26.3/26.3.jar.", nullptr, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh job and freshly served parts are set up in each case; the zip's top folder changes
    // only in the last case.
    job = make_job();
    serve_parts(c.top_folder);
    if (c.list)
      ASSERT_TRUE(test::write_served_file("velmo-minecraft.txt", *c.list));
    else
      test::remove_served_file("velmo-minecraft.txt");
    // Held in an optional so the variable is set only for the tar case and is restored when the
    // iteration ends.
    std::optional<test::ScopedEnvironment> fail_tar;
    if (c.tar_exit) fail_tar.emplace(L"VELMO_TEST_TAR_EXIT", c.tar_exit);
    EXPECT_EQ(run(), std::string(SKIP) + c.sentence + "\n");
    const JobProgress p = copy_job_progress(job);
    EXPECT_EQ(p.step, "Done");
    EXPECT_EQ(p.progress, 0.97f);
    EXPECT_FALSE(fs::exists(jar()));
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(MinecraftFiles, NoTarAnywhere) {
  serve_parts();
  ASSERT_TRUE(test::write_served_file("velmo-minecraft.txt", "h4mc-part-a.bin\nh4mc-part-b.bin\n"));
  // With PATH empty, no tar is found. The step adds its own hint to the lookup's "program not
  // found".
  test::ScopedPath empty(L"");
  EXPECT_EQ(run(), std::string(SKIP) + "Couldn't unpack the Minecraft files (is tar missing?): program not found\n");
}

}  // namespace
}  // namespace velmo
