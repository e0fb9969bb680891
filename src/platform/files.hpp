// Reading a whole file, for any build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmo {

// The whole file's bytes, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace velmo
