// Where the shortcuts go, for every combination of known folders that resolve.
#include "install/shortcuts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Drives shortcut_paths through a fake folder lookup for every mix of Desktop and RoamingAppData
// resolving or not. A folder that resolves gives one path: the desktop shortcut first, then the
// one in Start Menu Programs.
TEST(ShortcutPaths, DesktopFirstThenStartMenu) {
  struct Case {
    const char* desktop;  // nullptr: doesn't resolve
    const char* roaming;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\AppData\\Roaming",
       {"C:\\Users\\u\\Desktop\\Velmo.lnk",
        "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Velmo.lnk"}},
      {"C:\\Users\\u\\Desktop", nullptr, {"C:\\Users\\u\\Desktop\\Velmo.lnk"}},
      {nullptr, "C:\\Users\\u\\AppData\\Roaming",
       {"C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Velmo.lnk"}},
      {nullptr, nullptr, {}},
      // A folder that already ends in a separator gets no second one.
      {"D:\\", "E:\\Roaming\\",
       {"D:\\Velmo.lnk", "E:\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Velmo.lnk"}},
  };
  for (const Case& c : cases) {
    std::vector<KnownFolder> asked;
    // Records every folder asked for and answers only the two known ids.
    auto lookup = [&](KnownFolder id) -> std::optional<fs::path> {
      asked.push_back(id);
      const char* answer = id == KnownFolder::Desktop          ? c.desktop
                           : id == KnownFolder::RoamingAppData ? c.roaming
                                                               : nullptr;
      if (answer == nullptr) return std::nullopt;
      return fs::path(answer);
    };
    std::vector<std::string> got;
    for (const fs::path& p : shortcut_paths(lookup)) got.push_back(p.native());
    EXPECT_EQ(got, c.expected);
    // Both folders are asked for, once each and in this order, even when the first one fails.
    EXPECT_EQ(asked, (std::vector<KnownFolder>{KnownFolder::Desktop, KnownFolder::RoamingAppData}));
  }
}

}  // namespace
}  // namespace velmo
