// The removals of one entry: what an entry counts as, a file deleted whatever its
// read-only attribute, and the attribute cleared for a later removal. Wine keeps
// the attribute on files only and makes no Windows links or other reparse points,
// so files are what the removal cases show.
#include "install/remove_tree.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/text_win.hpp"
#include "win/support/read_only.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after the process id, so test processes running side by side
// never share one.
class RemoveEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (L"velmo-remove-entry-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    fs::create_directories(root_, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  // Attributes are reset to normal on everything first, so remove_all can also delete read-only
  // files that a failed test left behind. Errors are ignored.
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root_, ec);
  }

  // A file with these attributes added.
  fs::path file(const wchar_t* name, DWORD attributes = 0) {
    const fs::path path = root_ / name;
    // The temporary stream is closed at the end of this statement, before the attributes are
    // changed.
    std::ofstream(path) << "content";
    if (attributes != 0) {
      // The attributes are added to those the file already has, so a file made with
      // FILE_ATTRIBUTE_HIDDEN keeps its usual ones too.
      SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | attributes);
    }
    return path;
  }

  fs::path root_;
};

// Without the reparse attribute, the directory bit alone decides the kind, even with a link tag.
// With the attribute, a tag of 0 counts as Link, while the placeholder, dedup and alias tags leave
// File or Folder.
TEST(EntryKindTest, OnlyNameSurrogatesAreLinks) {
  constexpr DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD reparse = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD file = FILE_ATTRIBUTE_ARCHIVE;
  constexpr DWORD cloud_file = FILE_ATTRIBUTE_ARCHIVE | 0x00400000;  // recall on data access
  const struct {
    const char* name;
    DWORD attributes;
    DWORD tag;
    EntryKind kind;
  } cases[] = {
      {"file", file, 0, EntryKind::File},
      {"folder", folder, 0, EntryKind::Folder},
      {"junction", folder | reparse, IO_REPARSE_TAG_MOUNT_POINT, EntryKind::Link},
      {"folder symbolic link", folder | reparse, IO_REPARSE_TAG_SYMLINK, EntryKind::Link},
      {"file symbolic link", file | reparse, IO_REPARSE_TAG_SYMLINK, EntryKind::Link},
      {"WSL symbolic link", file | reparse, 0xA000001D, EntryKind::Link},
      {"cloud placeholder folder", folder | reparse, 0x9000101A, EntryKind::Folder},
      {"cloud placeholder file", cloud_file | reparse, 0x9000101A, EntryKind::File},
      {"OneDrive folder", folder | reparse, IO_REPARSE_TAG_ONEDRIVE, EntryKind::Folder},
      {"deduplicated file", file | reparse, IO_REPARSE_TAG_DEDUP, EntryKind::File},
      {"app execution alias", file | reparse, IO_REPARSE_TAG_APPEXECLINK, EntryKind::File},
      {"tag not given: folder", folder | reparse, 0, EntryKind::Link},
      {"tag not given: file", file | reparse, 0, EntryKind::Link},
      {"tag without the attribute", folder, IO_REPARSE_TAG_SYMLINK, EntryKind::Folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_kind({c.attributes, c.tag}), c.kind);
  }
}

// The folder bears an executable's name, so it is refused for being a folder, not for its name.
// Each failure must equal fail() of the system's text for that error code.
TEST_F(RemoveEntry, FileGoesReadOnlyOrNotButAFolderIsRefused) {
  const fs::path folder = root_ / L"kovrun.exe";
  fs::create_directory(folder);
  const struct {
    const char* name;
    fs::path path;
    std::optional<DWORD> error;  // nothing: removed
  } cases[] = {
      {"plain file", file(L"plain.txt"), std::nullopt},
      {"read-only hidden file",
       file(L"read-only.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), std::nullopt},
      {"missing", root_ / L"missing.txt", ERROR_FILE_NOT_FOUND},
      {"empty folder", folder, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status removed = remove_file(c.path);
    if (!c.error) {
      EXPECT_TRUE(removed) << removed.error();
      EXPECT_FALSE(fs::exists(c.path));
    } else {
      EXPECT_EQ(removed, fail(os_error_text(*c.error)));
    }
  }
  // The refused folder must still exist after all cases have run.
  EXPECT_TRUE(fs::is_directory(folder));
}

// Only the read-only bit goes: hidden and every other bit stay. A plain file is left exactly as it
// was, and a missing one gives the not-found error.
TEST_F(RemoveEntry, ReadOnlyAttributeAloneIsCleared) {
  const fs::path read_only =
      file(L"read-only.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  const DWORD attributes = GetFileAttributesW(read_only.c_str());
  ASSERT_TRUE(test::is_read_only(read_only));
  EXPECT_TRUE(clear_read_only(read_only));
  EXPECT_EQ(GetFileAttributesW(read_only.c_str()), attributes & ~FILE_ATTRIBUTE_READONLY);
  EXPECT_NE(GetFileAttributesW(read_only.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The file is deleted with DeleteFileW itself, so the success shows that the cleared bit alone
  // made it deletable.
  EXPECT_TRUE(DeleteFileW(read_only.c_str()));

  const fs::path plain = file(L"plain.txt");
  const DWORD before = GetFileAttributesW(plain.c_str());
  EXPECT_TRUE(clear_read_only(plain));
  EXPECT_EQ(GetFileAttributesW(plain.c_str()), before);

  EXPECT_EQ(clear_read_only(root_ / L"missing.txt"), fail(os_error_text(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
}  // namespace velmo
