// Paths compared as Windows compares them: names ordinally, ignoring case, and
// "\" and "/" alike.
#pragma once

#include <filesystem>
#include <string_view>

namespace velmo {

// Two names the way the system compares file names (CompareStringOrdinal,
// ignoring case).
bool same_path_name(std::u16string_view a, std::u16string_view b);

// The same path, component by component.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// PATH is BASE or lies below it, component by component; an empty BASE holds nothing.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace velmo
