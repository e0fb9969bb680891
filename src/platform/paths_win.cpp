/*
 * Adapts the text-level path comparisons to std::filesystem paths, using the system's case-blind
 * ordinal name comparison. Also asks the system for a path's short form.
 */
#include "platform/paths_win.hpp"

#include <windows.h>

#include "platform/paths.hpp"
#include "platform/text_win.hpp"

namespace velmo {

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths_equal(as_u16(a.native()), as_u16(b.native()), equals_ordinal_ignore_case);
}

bool path_within(const std::filesystem::path& path, const std::filesystem::path& base) {
  return path_starts_with(as_u16(path.native()), as_u16(base.native()),
                          equals_ordinal_ignore_case);
}

std::optional<std::u16string> short_path_name(std::u16string_view path) {
  const std::wstring wide = to_wide(path);
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetShortPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    // A result smaller than the buffer is the length written. Otherwise it is the size needed,
    // terminator included, so the loop grows the buffer to that size and asks again.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::u16string(as_u16(buffer));
    }
    buffer.resize(n);  // too small: N is the size needed
  }
}

}  // namespace velmo
