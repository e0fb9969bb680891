// The window's set-up (fonts, install folder, first state) and its frame update
// (page flow, folder reply, repaint requests, background).
#include "main/app.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "main/chrome.hpp"
#include "platform/files.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using Kind = Screen::Kind;

// ---- set-up -------------------------------------------------------------------------

// A fonts folder holding some of the files, and a record of what was read.
struct FakeFonts {
  // File names the fake fonts folder holds, and every file name asked for, in the order of asking.
  std::set<std::string> present;
  std::vector<std::string> reads;

  // WINDIR is "W", local app data "L", no install folder is registered and motion isn't reduced; a
  // present file reads back as the bytes of its own name, which lets a test see which file filled
  // a font slot. The reader captures this, so the fake must outlive the environment it returns.
  AppEnvironment environment() {
    AppEnvironment env;
    env.windir = [] { return std::optional<fs::path>(fs::path("W")); };
    env.reduce_motion = [] { return false; };
    env.registered_install_dir = [] { return std::optional<fs::path>(); };
    env.local_app_data = [] { return std::optional<fs::path>(fs::path("L")); };
    env.read_file = [this](const fs::path& path) -> std::optional<std::vector<std::uint8_t>> {
      const std::string name = path.filename().string();
      reads.push_back(name);
      if (!present.contains(name)) return std::nullopt;
      return std::vector<std::uint8_t>(name.begin(), name.end());
    };
    return env;
  }
};

// Two toolkit families with their fallback order and no bold family: the cases below show set-up
// adding a "bold" family built from these fallbacks.
ui::FontDefinitions toolkit_defaults() {
  ui::FontDefinitions d;
  d.families["proportional"] = {"sans", "mono"};
  d.families["monospace"] = {"mono", "sans"};
  return d;
}

using Families = std::map<std::string, std::vector<std::string>>;

TEST(FontSetup, FamiliesByWhichFilesExist) {
  struct Case {
    std::set<std::string> present;
    Families families;
    bool bold_loaded;
    std::set<std::string> keys;
  };
  // Each present file adds its font ahead of the defaults: segoeui.ttf as "segoe" in proportional
  // and bold, either bold file as "segoe-bold" first in bold, consola.ttf as "consola" in
  // monospace. For example, seguisb.ttf alone leaves proportional as it was and gives bold
  // {segoe-bold, sans, mono}, while segoeui.ttf and consola.ttf without a bold file give bold
  // {segoe, sans, mono} with bold_loaded false.
  const Case cases[] = {
      {{},
       {{"proportional", {"sans", "mono"}}, {"monospace", {"mono", "sans"}}, {"bold", {"sans", "mono"}}},
       false,
       {}},
      {{"segoeui.ttf", "seguisb.ttf", "segoeuib.ttf", "consola.ttf"},
       {{"proportional", {"segoe", "sans", "mono"}},
        {"monospace", {"consola", "mono", "sans"}},
        {"bold", {"segoe-bold", "segoe", "sans", "mono"}}},
       true,
       {"segoe", "segoe-bold", "consola"}},
      {{"segoeui.ttf", "segoeuib.ttf"},
       {{"proportional", {"segoe", "sans", "mono"}},
        {"monospace", {"mono", "sans"}},
        {"bold", {"segoe-bold", "segoe", "sans", "mono"}}},
       true,
       {"segoe", "segoe-bold"}},
      {{"seguisb.ttf"},
       {{"proportional", {"sans", "mono"}},
        {"monospace", {"mono", "sans"}},
        {"bold", {"segoe-bold", "sans", "mono"}}},
       true,
       {"segoe-bold"}},
      {{"segoeui.ttf", "consola.ttf"},
       {{"proportional", {"segoe", "sans", "mono"}},
        {"monospace", {"consola", "mono", "sans"}},
        {"bold", {"segoe", "sans", "mono"}}},
       false,
       {"segoe", "consola"}},
  };
  for (const Case& c : cases) {
    FakeFonts fake{c.present, {}};
    const FontSetup setup = system_font_definitions(toolkit_defaults(), "F", fake.environment());
    EXPECT_EQ(setup.definitions.families, c.families) << testing::PrintToString(c.present);
    EXPECT_EQ(setup.bold_loaded, c.bold_loaded) << testing::PrintToString(c.present);
    std::set<std::string> keys;
    for (const auto& [key, data] : setup.definitions.font_data) {
      keys.insert(key);
      // Every loaded key must hold data, not an empty pointer.
      ASSERT_TRUE(data);
    }
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.present);
  }
}

TEST(FontSetup, ReadsWholeFilesFromTheFontsFolderAndSemiboldFirst) {
  FakeFonts fake{{"segoeui.ttf", "seguisb.ttf", "segoeuib.ttf", "consola.ttf"}, {}};
  const FontSetup setup = system_font_definitions(toolkit_defaults(), "F", fake.environment());
  // both bold files present: only seguisb.ttf is read
  EXPECT_EQ(fake.reads, (std::vector<std::string>{"segoeui.ttf", "seguisb.ttf", "consola.ttf"}));
  const auto& bold = *setup.definitions.font_data.at("segoe-bold");
  EXPECT_EQ(std::string(bold.begin(), bold.end()), "seguisb.ttf");

  FakeFonts no_semibold{{"segoeuib.ttf"}, {}};
  system_font_definitions(toolkit_defaults(), "F", no_semibold.environment());
  // Missing files are still asked for: all four names are read though only segoeuib.ttf exists.
  EXPECT_EQ(no_semibold.reads,
            (std::vector<std::string>{"segoeui.ttf", "seguisb.ttf", "segoeuib.ttf", "consola.ttf"}));
}

TEST(FontSetup, FontsFolderFromWindir) {
  // With no WINDIR the folder falls back to C:\Windows\Fonts.
  EXPECT_EQ(fonts_folder(std::nullopt), fs::path(u"C:\\Windows") / u"Fonts");
  EXPECT_EQ(fonts_folder(fs::path()), fs::path("Fonts"));  // empty WINDIR: relative
  EXPECT_EQ(fonts_folder(fs::path("D:\\Win")), fs::path("D:\\Win") / "Fonts");
}

TEST(FontSetup, ReadWholeFile) {
  const fs::path dir = fs::path(testing::TempDir()) / "h7-read-whole-file";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The explicit length keeps the leading NUL, and the NUL and 0xff bytes check that the file
  // comes back unaltered in binary.
  const std::string bytes("\x00\x01ttf\xff", 6);
  {
    std::FILE* f = std::fopen((dir / "a.ttf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const auto got = read_whole_file(dir / "a.ttf");
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(got->begin(), got->end()), bytes);
  EXPECT_FALSE(read_whole_file(dir / "missing.ttf"));
  fs::remove_all(dir, ec);
}

TEST(InstallFolder, DefaultFolder) {
  // A registered install folder wins over local app data; without one the default is
  // LOCALAPPDATA\Programs\Velmo, and with neither the base is the relative ".".
  EXPECT_EQ(default_install_dir(fs::path("D:\\Games\\Launcher"), fs::path("L")), fs::path("D:\\Games\\Launcher"));
  EXPECT_EQ(default_install_dir(std::nullopt, fs::path("C:\\Users\\u1\\AppData\\Local")),
            fs::path("C:\\Users\\u1\\AppData\\Local") / "Programs" / "Velmo");
  EXPECT_EQ(default_install_dir(std::nullopt, std::nullopt), fs::path(".") / "Programs" / "Velmo");
}

TEST(InstallFolder, PickedFolderEndsInVelmo) {
  struct Case {
    std::u16string picked, expected;
  };
  // A pick whose last component is velmo in any letter case, with or without a trailing backslash,
  // is kept as given; anything else gets "Velmo" appended. ".." is not resolved, "Velmo2" doesn't
  // match, and "Velmo" earlier in the path doesn't count.
  const Case cases[] = {
      {u"D:\\Games\\velmo", u"D:\\Games\\velmo"},
      {u"D:\\Games\\VELMO\\", u"D:\\Games\\VELMO\\"},
      {u"D:\\Games", u"D:\\Games\\Velmo"},
      {u"D:\\Games\\", u"D:\\Games\\Velmo"},
      {u"D:\\Games\\Velmo2", u"D:\\Games\\Velmo2\\Velmo"},
      {u"C:\\", u"C:\\Velmo"},
      {u"\\\\server\\share\\", u"\\\\server\\share\\Velmo"},
      {u"D:\\Games\\..", u"D:\\Games\\..\\Velmo"},
      {u"D:\\Velmo\\Games", u"D:\\Velmo\\Games\\Velmo"},
      {u"D:\\Ve\xD800lmo", u"D:\\Ve\xD800lmo\\Velmo"},  // unpaired surrogate: not the name
  };
  for (const Case& c : cases) {
    // The row's index, from its distance into cases, names the failing case.
    EXPECT_TRUE(install_dir_for_pick(std::u16string_view(c.picked)) == c.expected) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace velmo
