// Paths compared as Windows compares them: names ordinally, ignoring case
// (equals_ordinal_ignore_case), and "\" and "/" alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The same path, component by component.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// PATH is BASE or lies below it, component by component; an empty BASE holds nothing.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& base);

// The path's short (8.3) form as the system gives it (a name without one stays
// as it is); nothing when the path doesn't exist or the system can't say.
std::optional<std::u16string> short_path_name(std::u16string_view path);

}  // namespace velmo
