// Paths compared as Windows compares them: names ordinally, ignoring case
// (equals_ordinal_ignore_case), and "\" and "/" alike.
#pragma once

#include <filesystem>
#include <string_view>

namespace velmo {

// The same path, component by component.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// PATH is BASE or lies below it, component by component; an empty BASE holds nothing.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace velmo
