// Whole-file writes over Windows handles, and folder chains. Errors are the
// system's error text; callers put their own sentence around it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace velmo {

// Writes all of BYTES to an open file, retrying short writes; a write that
// reports success with no byte written is a failure.
Status write_to_handle(HANDLE file, std::span<const char> bytes);

// Creates or replaces the file (others may read it meanwhile) and writes BYTES.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Creates DIR with every missing parent; an existing folder is fine. The error is
// the system's text for the first folder that couldn't be made (a file in the way
// of any of them is "already exists", code 183).
Status create_folder_chain(const std::filesystem::path& dir);

}  // namespace velmo
