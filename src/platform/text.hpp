// Text helpers shared by every layer. Program text is UTF-8 in std::string;
// Windows text is UTF-16 (char16_t here, wchar_t in the Windows-only files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16; bytes that are not valid UTF-8 become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The character at text[i], advancing i past it; a byte that doesn't start a
// valid sequence gives U+FFFD and advances by one.
char32_t next_code_point(std::string_view text, std::size_t& i);

// True when the UTF-16 text has no unpaired surrogate.
bool is_valid_utf16(std::u16string_view text);

// True for characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Removes Unicode White_Space at both ends of valid UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view text);

// The system's error text: the message with trailing white space removed, then
// " (os error CODE)".
std::string format_os_error(std::string_view message, std::uint32_t code);

// ASCII-only case-insensitive equality.
bool equals_ascii_ignore_case(std::string_view a, std::string_view b);
bool equals_ascii_ignore_case(std::u16string_view a, std::u16string_view b);

}  // namespace velmo
