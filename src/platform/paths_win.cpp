#include "platform/paths_win.hpp"

#include <windows.h>

#include <climits>

#include "platform/paths.hpp"
#include "platform/text_win.hpp"

namespace velmo {

bool same_path_name(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;  // no name is that long
  const std::wstring_view wa = as_wide(a), wb = as_wide(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths_equal(as_u16(a.native()), as_u16(b.native()), same_path_name);
}

bool path_within(const std::filesystem::path& path, const std::filesystem::path& base) {
  return path_starts_with(as_u16(path.native()), as_u16(base.native()), same_path_name);
}

}  // namespace velmo
