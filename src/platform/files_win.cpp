/*
 * Turns Win32 file and folder calls into Status results carrying the system's error text.
 * write_whole_file opens the file with CREATE_ALWAYS and hands the handle to write_to_handle,
 * which writes in chunks until every byte is out. create_folder_chain climbs upward collecting
 * missing folders, then creates them from the top down.
 */
#include "platform/files_win.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A path whose attributes cannot be read, for example a missing one, counts as not a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Status write_to_handle(HANDLE file, std::span<const char> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Each write is capped at 2^30 bytes so its size fits a DWORD; a 3 GiB buffer takes at least
    // three writes.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_os_error_text());
    // Without this check, a success that writes nothing would loop forever.
    if (written == 0) return fail(os_error_text(ERROR_WRITE_FAULT));
    bytes = bytes.subspan(written);
  }
  return {};
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail(last_os_error_text());
  return write_to_handle(file.get(), bytes);
}

// Walks up from DIR only while a parent is missing, then makes the missing ones
// top down: existing parents are never touched.
Status create_folder_chain(const fs::path& dir) {
  std::vector<fs::path> missing;  // deepest first
  fs::path current = dir;
  for (;;) {
    if (CreateDirectoryW(current.c_str(), nullptr)) break;
    const DWORD error = GetLastError();
    // A file with this name also reports ERROR_ALREADY_EXISTS. It fails the folder test and then
    // the path-not-found test below, so it ends as error 183.
    if (error == ERROR_ALREADY_EXISTS && is_folder(current)) break;
    // Only a missing parent is made; a root has none to make.
    fs::path parent = current.parent_path();
    // A root such as "C:\" has no relative path, so the climb stops there instead of looping.
    if (error != ERROR_PATH_NOT_FOUND || !current.has_relative_path() || parent.empty()) {
      return fail(os_error_text(error));
    }
    missing.push_back(std::move(current));
    current = std::move(parent);
  }
  while (!missing.empty()) {
    const fs::path& next = missing.back();
    if (!CreateDirectoryW(next.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      // A folder that appeared between the climb and this step is accepted, as long as it is a
      // folder.
      if (error != ERROR_ALREADY_EXISTS || !is_folder(next)) return fail(os_error_text(error));
    }
    missing.pop_back();
  }
  return {};
}

}  // namespace velmo
