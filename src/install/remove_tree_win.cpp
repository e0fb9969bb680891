#include "install/remove_tree.hpp"

#include <windows.h>

#include <utility>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

namespace fs = std::filesystem;

bool is_link(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool is_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A file, or a link of either kind: one call removes the entry itself. A link to a
// folder (a junction or a directory symbolic link) carries the folder attribute and
// goes with RemoveDirectoryW, which removes the link and never its target.
Status remove_single(const fs::path& path, DWORD attributes) {
  const BOOL ok = is_folder(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!ok) return fail(last_os_error_text());
  return {};
}

}  // namespace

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
    entries.push_back({std::wstring(name), data.dwFileAttributes});
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

Status remove_tree(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_os_error_text());
  return remove_tree(path, attributes);
}

Status remove_tree(const fs::path& path, unsigned long attributes) {
  if (is_link(attributes) || !is_folder(attributes)) return remove_single(path, attributes);

  // Folders are emptied depth first without recursion, so that a deep tree can't
  // run the worker's stack out: a folder is listed when first met, its files and
  // links go at once, its real subfolders are queued, and it is removed itself when
  // it comes up again with everything below it gone.
  struct Pending {
    fs::path folder;
    bool listed;
  };
  std::vector<Pending> stack;
  stack.push_back({path, false});
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.listed) {
      if (!RemoveDirectoryW(top.folder.c_str())) return fail(last_os_error_text());
      stack.pop_back();
      continue;
    }
    top.listed = true;
    const fs::path folder = top.folder;  // `top` dies with the pushes below
    for (const FolderEntry& entry : list_folder(folder)) {
      fs::path child = folder / entry.name;
      if (is_folder(entry.attributes) && !is_link(entry.attributes)) {
        stack.push_back({std::move(child), false});
      } else if (auto removed = remove_single(child, entry.attributes); !removed) {
        return removed;
      }
    }
  }
  return {};
}

}  // namespace velmo
