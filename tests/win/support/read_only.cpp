/*
 * Test helpers that set and read a path's read-only attribute. Other attributes are kept. The
 * ASSERTs end only make_read_only itself when they fail, not the calling test.
 */
#include "win/support/read_only.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/text_win.hpp"

namespace velmo::test {

void make_read_only(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path_text(path);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
      << path_text(path);
}

bool is_read_only(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing or unreadable path counts as not read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace velmo::test
