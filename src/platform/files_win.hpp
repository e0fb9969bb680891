// Whole-file writes over Windows handles. Errors are the system's
// error text; callers put their own sentence around it.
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

}  // namespace velmo
