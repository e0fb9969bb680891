#include "platform/files_win.hpp"

#include <algorithm>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

Status write_to_handle(HANDLE file, std::span<const char> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_os_error_text());
    if (written == 0) return fail(os_error_text(ERROR_WRITE_FAULT));
    bytes = bytes.subspan(written);
  }
  return {};
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail(last_os_error_text());
  return write_to_handle(file.get(), bytes);
}

}  // namespace velmo
