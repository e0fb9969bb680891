#include "platform/shell_link_win.hpp"

#include <windows.h>

#include "platform/files_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/paths.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::unexpected<std::string> io_error() { return fail("io:" + last_os_error_text()); }

// The path of an open file as the system resolves it (links followed).
Result<std::wstring> final_path(HANDLE file) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return io_error();
    // Too small: the answer is the size needed, its terminating NUL included.
    if (length >= buffer.size()) {
      buffer.resize(length);
      continue;
    }
    buffer.resize(length);
    return buffer;
  }
}

}  // namespace

Result<ShellLink> prepare_file_link(const std::filesystem::path& target) {
  // No access rights: enough for metadata and the final path, and it works while
  // another program has the file open with any sharing.
  unique_file file(CreateFileW(target.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return io_error();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return io_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail("the target is a folder");
  auto canonical = final_path(file.get());
  if (!canonical) return fail(std::move(canonical.error()));
  file.reset();

  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const std::u16string_view canonical_name =
      last_path_component(as_u16(*canonical)).value_or(std::u16string_view{});
  return make_file_link(as_u16(target.native()), size, canonical_name);
}

Status write_shell_link(std::span<const std::uint8_t> bytes, const std::filesystem::path& link_path) {
  unique_file file(CreateFileW(link_path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return io_error();
  const std::span<const char> chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = write_to_handle(file.get(), chars); !written) return fail("io:" + written.error());
  return {};
}

}  // namespace velmo
