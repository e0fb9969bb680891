#include "platform/text_win.hpp"

#include "platform/text.hpp"

namespace velmo {

std::wstring widen(std::string_view utf8) { return to_wide(utf8_to_utf16(utf8)); }

std::string narrow(std::wstring_view wide) { return utf16_to_utf8(as_u16(wide)); }

std::string path_text(const std::filesystem::path& path) { return narrow(path.native()); }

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
