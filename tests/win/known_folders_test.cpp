// Known folders of the prefix's user.
#include "platform/known_folders_win.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(KnownFolders, TheThreeFoldersResolveToAbsolutePaths) {
  for (KnownFolder id : {KnownFolder::Desktop, KnownFolder::RoamingAppData,
                         KnownFolder::LocalAppData}) {
    const auto path = known_folder_path(id);
    ASSERT_TRUE(path) << static_cast<int>(id);
    EXPECT_FALSE(path->empty());
    EXPECT_TRUE(path->is_absolute()) << path->string();
  }
  // Comparing the optionals would also pass if both were empty, but the loop has already asserted
  // that each folder resolves, so this checks that the two app-data folders differ.
  EXPECT_NE(known_folder_path(KnownFolder::RoamingAppData),
            known_folder_path(KnownFolder::LocalAppData));
}

}  // namespace
}  // namespace velmo
