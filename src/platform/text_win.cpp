#include "platform/text_win.hpp"

#include <algorithm>
#include <climits>

#include "platform/text.hpp"

namespace velmo {

std::wstring widen(std::string_view utf8) { return to_wide(utf8_to_utf16(utf8)); }

std::string narrow(std::wstring_view wide) { return utf16_to_utf8(as_u16(wide)); }

std::string path_text(const std::filesystem::path& path) { return narrow(path.native()); }

bool survives_ansi_code_page(std::u16string_view text) {
  if (text.empty()) return true;
  if (text.size() > INT_MAX) return false;
  // UTF-8 as the ANSI code page carries every character; the system refuses the
  // used-default flag for it.
  if (GetACP() == CP_UTF8) return is_valid_utf16(text);
  BOOL used_default = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, as_wide(text).data(),
                                         static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         &used_default);
  return length > 0 && !used_default;
}

int compare_ordinal_ignore_case(std::u16string_view a, std::u16string_view b) {
  // The system takes int lengths: longer texts go in pieces of equal length, which
  // compares the same, unit by unit.
  while (!a.empty() && !b.empty()) {
    const std::size_t n = std::min({a.size(), b.size(), std::size_t{INT_MAX}});
    const int order = CompareStringOrdinal(as_wide(a).data(), static_cast<int>(n),
                                           as_wide(b).data(), static_cast<int>(n), TRUE);
    if (order == 0) return a.compare(b);  // fails only on arguments never passed here
    if (order != CSTR_EQUAL) return order - CSTR_EQUAL;
    a.remove_prefix(n);
    b.remove_prefix(n);
  }
  return static_cast<int>(!a.empty()) - static_cast<int>(!b.empty());
}

// Upper-casing maps one unit to one unit: texts of other lengths never match.
bool equals_ordinal_ignore_case(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && compare_ordinal_ignore_case(a, b) == 0;
}

std::string os_error_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) {
    message = narrow(std::wstring_view(buffer, length));
  } else {
    message = "Unknown error";
  }
  if (buffer != nullptr) LocalFree(buffer);
  return format_os_error(message, code);
}

std::string last_os_error_text() { return os_error_text(GetLastError()); }

}  // namespace velmo
