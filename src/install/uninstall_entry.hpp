// The per-user uninstall entry (HKCU\<UNINSTALL_KEY>): writing it, reading the
// install folder back, and deleting it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.hpp"

namespace velmo {

// Creates or opens the key and writes its nine values; the first failure stops
// and gives "Couldn't register the uninstaller: " and the system's error text.
Status write_uninstall_entry(const std::filesystem::path& install_dir, std::string_view version,
                             std::uint64_t launcher_bytes);

// The folder recorded in "InstallLocation", unchecked; nothing when there is no
// readable text value.
std::optional<std::filesystem::path> registered_install_dir();

// Deletes the key with everything in it; whatever happens is not reported.
void delete_uninstall_entry();

}  // namespace velmo
