/*
 * Maps each KnownFolder to its system folder ID, asks the shell for that folder's path, and
 * returns it only when the call succeeds.
 */
#include "platform/known_folders_win.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace velmo {

std::optional<std::filesystem::path> known_folder_path(KnownFolder id) {
  const KNOWNFOLDERID* folder = nullptr;
  switch (id) {
    case KnownFolder::Desktop: folder = &FOLDERID_Desktop; break;
    case KnownFolder::RoamingAppData: folder = &FOLDERID_RoamingAppData; break;
    case KnownFolder::LocalAppData: folder = &FOLDERID_LocalAppData; break;
  }
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(*folder, 0, nullptr, &path);
  std::optional<std::filesystem::path> result;
  if (hr == S_OK) result = std::filesystem::path(std::wstring(path, lstrlenW(path)));
  // Runs on failure too, because the caller owns the buffer however the call ends, and
  // CoTaskMemFree accepts null.
  CoTaskMemFree(path);
  return result;
}

}  // namespace velmo
