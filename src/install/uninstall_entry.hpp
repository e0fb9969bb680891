// The per-user uninstall entry (HKCU\<UNINSTALL_KEY>): writing it, reading the
// install folder back, and deleting it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/result.hpp"

namespace velmo {

// The system's calls that write the entry: create or open HKEY_CURRENT_USER\PATH
// for all access, and set one value of the key.
LSTATUS create_user_key(const wchar_t* path, HKEY* key);
LSTATUS set_key_value(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);

// The registry calls as the writer makes them, each giving a Windows error code;
// tests pass calls that fail where this machine's registry won't.
struct UninstallEntryCalls {
  std::function<LSTATUS(const wchar_t* path, HKEY* key)> create_key = create_user_key;
  std::function<LSTATUS(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size)>
      set_value = set_key_value;
};

// Creates or opens the key and writes its nine values; the first failure stops
// and gives "Couldn't register the uninstaller: " and the system's error text.
Status write_uninstall_entry(const std::filesystem::path& install_dir, std::string_view version,
                             std::uint64_t launcher_bytes, const UninstallEntryCalls& calls = {});

// The folder recorded in "InstallLocation", unchecked; nothing when there is no
// readable text value.
std::optional<std::filesystem::path> registered_install_dir();

// Deletes the key with everything in it; whatever happens is not reported.
void delete_uninstall_entry();

}  // namespace velmo
