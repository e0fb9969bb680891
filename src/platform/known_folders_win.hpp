// Windows known folders of the current user.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace velmo {

enum class KnownFolder { Desktop, RoamingAppData, LocalAppData };

// The folder's path, or nothing when the system can't give it. Neither creates
// nor verifies the folder, and initialises nothing on the calling thread.
std::optional<std::filesystem::path> known_folder_path(KnownFolder id);

// Callers that resolve known folders take the lookup as a parameter so that tests
// can give answers this machine can't (a folder that doesn't resolve).
using KnownFolderLookup = std::function<std::optional<std::filesystem::path>(KnownFolder)>;

}  // namespace velmo
