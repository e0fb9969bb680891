#include "install/remove_tree.hpp"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

namespace fs = std::filesystem;

bool is_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// The attributes a program may set (SetFileAttributesW's list).
constexpr DWORD SETTABLE_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool set_attributes(HANDLE entry, DWORD attributes) {
  FILE_BASIC_INFO info{};  // times of zero stay as they are
  info.FileAttributes = attributes & SETTABLE_ATTRIBUTES;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // zero: no change
  return SetFileInformationByHandle(entry, FileBasicInfo, &info, sizeof(info)) != FALSE;
}

// The entry itself, file or folder, opened as a reparse point: a link's own
// attributes and tag, never its target's. The handle shares everything, deletion
// included.
unique_file open_entry(const fs::path& path, DWORD access) {
  return unique_file(CreateFileW(path.c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
}

// Clears the read-only attribute on the entry itself; the handle, kept open, can
// put it back.
Result<unique_file> without_read_only(const fs::path& path, DWORD attributes) {
  unique_file entry = open_entry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (!entry || !set_attributes(entry.get(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return fail(last_os_error_text());
  }
  return entry;
}

// A file, a link of either kind, or a folder already emptied: one call removes the
// entry itself. A link to a folder (a junction or a directory symbolic link)
// carries the folder attribute and goes with RemoveDirectoryW, which removes the
// link and never its target.
//
// Windows refuses to remove a read-only file or folder. The attribute is cleared
// first, on the entry itself; when the removal still fails, it is put back. The
// handle is closed on return, before anything else is removed.
Status remove_single(const fs::path& path, DWORD attributes) {
  unique_file entry;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    auto cleared = without_read_only(path, attributes);
    if (!cleared) return fail(std::move(cleared.error()));
    entry = std::move(*cleared);
  }
  const BOOL ok = is_folder(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (ok) return {};
  const std::string error = last_os_error_text();
  if (entry) set_attributes(entry.get(), attributes);
  return fail(error);
}

}  // namespace

EntryKind entry_kind(const EntryAttributes& entry) {
  if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (entry.reparse_tag == 0 || IsReparseTagNameSurrogate(entry.reparse_tag))) {
    return EntryKind::Link;
  }
  return is_folder(entry.attributes) ? EntryKind::Folder : EntryKind::File;
}

Result<EntryAttributes> entry_attributes(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_os_error_text());
  EntryAttributes entry{attributes, 0};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The tag comes with the entry's own handle; without it the tag stays 0,
    // which counts as a link.
    const unique_file handle = open_entry(path, FILE_READ_ATTRIBUTES);
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (handle &&
        GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof(info)) &&
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      entry.reparse_tag = info.ReparseTag;
    }
  }
  return entry;
}

std::vector<FolderEntry> list_folder(const fs::path& dir) {
  std::vector<FolderEntry> entries;
  const fs::path pattern = dir / L"*";
  WIN32_FIND_DATAW data;
  unique_find find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                    nullptr, 0));
  if (!find) return entries;
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    // dwReserved0 holds the reparse tag when the entry is a reparse point.
    const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    entries.push_back({std::wstring(name), {data.dwFileAttributes, tag}});
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

Status remove_file(const fs::path& path) {
  const Result<EntryAttributes> entry = entry_attributes(path);
  if (!entry) return fail(entry.error());
  // A folder is no file: refused as DeleteFileW refuses it.
  if (entry_kind(*entry) == EntryKind::Folder) {
    return fail(os_error_text(ERROR_ACCESS_DENIED));
  }
  return remove_single(path, entry->attributes);
}

Status clear_read_only(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_os_error_text());
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return {};
  if (auto cleared = without_read_only(path, attributes); !cleared) {
    return fail(std::move(cleared.error()));
  }
  return {};
}

Status remove_tree(const fs::path& path, const EntryAttributes& entry) {
  if (entry_kind(entry) != EntryKind::Folder) {
    return remove_single(path, entry.attributes);
  }

  // Folders are emptied depth first without recursion, so that a deep tree can't
  // run the worker's stack out: a folder is listed when first met, its files and
  // links go at once, its real subfolders are queued, and it is removed itself when
  // it comes up again with everything below it gone.
  struct Pending {
    fs::path folder;
    DWORD attributes;
    bool listed;
  };
  std::vector<Pending> stack;
  stack.push_back({path, entry.attributes, false});
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.listed) {
      if (auto removed = remove_single(top.folder, top.attributes); !removed) return removed;
      stack.pop_back();
      continue;
    }
    top.listed = true;
    const fs::path folder = top.folder;  // `top` dies with the pushes below
    for (const FolderEntry& child : list_folder(folder)) {
      fs::path child_path = folder / child.name;
      if (entry_kind(child.attributes) == EntryKind::Folder) {
        stack.push_back({std::move(child_path), child.attributes.attributes, false});
      } else if (auto removed = remove_single(child_path, child.attributes.attributes); !removed) {
        return removed;
      }
    }
  }
  return {};
}

}  // namespace velmo
