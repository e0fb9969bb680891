// Windows text: wide strings, paths as text, and the system's error text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo {

inline std::u16string_view as_u16(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
inline std::wstring_view as_wide(std::u16string_view text) {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}
inline std::wstring to_wide(std::u16string_view text) { return std::wstring(as_wide(text)); }

// UTF-8 to a wide string (invalid bytes become U+FFFD).
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8 with unpaired surrogates replaced by U+FFFD.
std::string narrow(std::wstring_view wide);

// A path as text: UTF-8, invalid UTF-16 replaced by U+FFFD. Never uses
// std::filesystem's own conversions, which fail on such paths.
std::string path_text(const std::filesystem::path& path);

inline std::filesystem::path make_path(std::u16string_view text) {
  return std::filesystem::path(to_wide(text));
}

// Whether TEXT reaches a program that reads its command line through the
// system's ANSI code page (an ANSI main) whole: no character lost or replaced by
// a look-alike.
bool survives_ansi_code_page(std::u16string_view text);

// Windows' ordinal comparison ignoring case (CompareStringOrdinal): each UTF-16
// unit upper-cased by the system's table, then compared as a number; <0, 0 or >0,
// a text before the longer texts it begins. The system compares file names and
// orders environment names so.
int compare_ordinal_ignore_case(std::u16string_view a, std::u16string_view b);
bool equals_ordinal_ignore_case(std::u16string_view a, std::u16string_view b);

// "Message (os error CODE)" for a Windows error code.
std::string os_error_text(std::uint32_t code);
std::string last_os_error_text();

}  // namespace velmo
