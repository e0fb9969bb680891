#include "platform/paths_win.hpp"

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

}  // namespace velmo
