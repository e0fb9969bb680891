/*
 * Gives a path with every letter lowered by the system's own mapping, changed in place in a copy
 * of the path's text.
 */
#include "win/support/letter_case.hpp"

#include <windows.h>

#include <string>

namespace velmo::test {

std::filesystem::path in_lower_case(const std::filesystem::path& path) {
  std::wstring text = path.native();
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace velmo::test
