// Windows path syntax, parsed as text so that it runs (and is tested) anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The components of a Windows path, the way the system compares paths: the
// prefix ("C:", "\\server\share", "\\?\C:"), the root separator as "\", then each
// name; "." steps are dropped (but a leading one is kept), ".." steps are kept and
// repeated separators count once. "/" separates like "\" except in "\\?\" paths.
std::vector<std::u16string_view> path_components(std::u16string_view path);

// Whether two names are the same. Windows compares names ordinally, ignoring
// case: equals_ordinal_ignore_case (text_win.hpp) is its own comparison.
using SameName = bool (*)(std::u16string_view a, std::u16string_view b);

// Component-by-component equality and prefix test. Names, the parts of a prefix
// included, are compared by SAME_NAME; "\" and "/" separate alike wherever
// path_components says so. An empty base contains nothing.
bool paths_equal(std::u16string_view a, std::u16string_view b, SameName same_name);
bool path_starts_with(std::u16string_view path, std::u16string_view base, SameName same_name);

// The last name of a path: trailing separators and "." steps don't count; a path
// that ends in a root, a prefix or ".." has none.
std::optional<std::u16string_view> last_path_component(std::u16string_view path);

// TO written relative to the folder FROM ("..\Temp\a.zip"; "." for FROM
// itself), when both are absolute paths with one prefix (names compared by
// SAME_NAME) and neither holds a ".." step nor is a "\\?\" or "\\.\" path;
// nothing otherwise.
std::optional<std::u16string> relative_path(std::u16string_view from, std::u16string_view to,
                                            SameName same_name);

// Joins with one backslash unless `base` is empty or already ends in a separator.
std::u16string join_path(std::u16string_view base, std::u16string_view name);

}  // namespace velmo
