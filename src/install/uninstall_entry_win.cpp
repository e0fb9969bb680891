/*
 * Writes, reads back and deletes the per-user uninstall key under HKEY_CURRENT_USER. The writer
 * goes only through the injected UninstallEntryCalls, so the key's creation and each value set
 * share one error path: any non-success code becomes the same "Couldn't register the uninstaller"
 * sentence. Text values go in as wide strings with their closing NUL counted in the byte size, and
 * numbers are packed into REG_DWORD bytes by hand. The reader calls the registry directly, grows
 * its buffer until the whole InstallLocation fits, and hands the raw bytes and type to
 * decode_registry_text.
 */
#include "install/uninstall_entry.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "install/constants.hpp"
#include "platform/handles_win.hpp"
#include "platform/registry_text.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

// Starting buffer size for reading InstallLocation; a longer value is handled by the growth loop
// in registered_install_dir.
constexpr DWORD FIRST_READ_BYTES = 2048;

std::string map_register_error(LSTATUS code) {
  return "Couldn't register the uninstaller: " + os_error_text(static_cast<std::uint32_t>(code));
}

// A path as registry text: invalid UTF-16 replaced by U+FFFD.
std::u16string registry_text(const std::filesystem::path& path) {
  return utf8_to_utf16(path_text(path));
}

LSTATUS set_text(const UninstallEntryCalls& calls, HKEY key, const wchar_t* name,
                 std::u16string_view text) {
  const std::wstring data = to_wide(text);  // c_str() supplies the closing NUL
  // The size is in bytes and includes the terminator: "abc" as three wchar_t gives (3 + 1) * 2 = 8
  // bytes.
  return calls.set_value(key, name, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

LSTATUS set_dword(const UninstallEntryCalls& calls, HKEY key, const wchar_t* name,
                  std::uint32_t value) {
  // Least significant byte first, the layout REG_DWORD expects, whatever the host's byte order:
  // 0x12345678 gives 78 56 34 12.
  const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return calls.set_value(key, name, REG_DWORD, data, sizeof(data));
}

}  // namespace

LSTATUS create_user_key(const wchar_t* path, HKEY* key) {
  return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, key, nullptr);
}

LSTATUS set_key_value(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
  return RegSetValueExW(key, name, 0, type, data, size);
}

Status write_uninstall_entry(const std::filesystem::path& install_dir, std::string_view version,
                             std::uint64_t launcher_bytes, const UninstallEntryCalls& calls) {
  unique_hkey key;
  const std::wstring key_path = to_wide(UNINSTALL_KEY);
  LSTATUS rc = calls.create_key(key_path.c_str(), key.put());
  if (rc != ERROR_SUCCESS) return fail(map_register_error(rc));

  const std::filesystem::path launcher = install_dir / to_wide(LAUNCHER_EXE);
  const std::filesystem::path uninstaller = install_dir / to_wide(UNINSTALLER_EXE);
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on literal + string here.
  std::u16string uninstall_string = u"\"";
  uninstall_string += registry_text(uninstaller);
  uninstall_string += u"\" --uninstall";
  // Whole KiB, rounded down: 5,000,000 bytes >> 10 gives 4882. The cast keeps only the low 32 bits
  // of larger results.
  const auto estimated_kib = static_cast<std::uint32_t>(launcher_bytes >> 10);

  const auto text = [&](const wchar_t* name, std::u16string_view value) {
    return set_text(calls, key.get(), name, value);
  };
  const auto dword = [&](const wchar_t* name, std::uint32_t value) {
    return set_dword(calls, key.get(), name, value);
  };
  // ERROR_SUCCESS is zero, so any nonzero code ends the chain at the first failed value; values
  // already set stay in the key.
  const auto write_all = [&]() -> LSTATUS {
    LSTATUS r;
    if ((r = text(L"DisplayName", PRODUCT_NAME_W))) return r;
    if ((r = text(L"DisplayVersion", utf8_to_utf16(version)))) return r;
    if ((r = text(L"Publisher", PRODUCT_NAME_W))) return r;
    if ((r = text(L"InstallLocation", registry_text(install_dir)))) return r;
    if ((r = text(L"DisplayIcon", registry_text(launcher)))) return r;
    if ((r = text(L"UninstallString", uninstall_string))) return r;
    if ((r = dword(L"EstimatedSize", estimated_kib))) return r;
    if ((r = dword(L"NoModify", 1))) return r;
    return dword(L"NoRepair", 1);
  };
  rc = write_all();
  if (rc != ERROR_SUCCESS) return fail(map_register_error(rc));
  return {};
}

std::optional<std::filesystem::path> registered_install_dir() {
  unique_hkey key;
  const std::wstring key_path = to_wide(UNINSTALL_KEY);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> buffer(FIRST_READ_BYTES);
  DWORD type = 0;
  DWORD size = 0;
  for (;;) {
    // Reset each pass, because the query overwrites size with the needed or written byte count.
    size = static_cast<DWORD>(buffer.size());
    const LSTATUS rc =
        RegQueryValueExW(key.get(), L"InstallLocation", nullptr, &type, buffer.data(), &size);
    if (rc == ERROR_SUCCESS) break;
    if (rc != ERROR_MORE_DATA) return std::nullopt;
    // The value may have grown since the last answer; always make progress.
    buffer.resize(std::max<std::size_t>(size, buffer.size() * 2));
  }
  // The length never exceeds the buffer, whatever size says.
  const std::size_t length = std::min<std::size_t>(size, buffer.size());
  auto text = decode_registry_text(type, std::span(buffer.data(), length));
  if (!text) return std::nullopt;
  return make_path(*text);
}

void delete_uninstall_entry() {
  const std::wstring key_path = to_wide(UNINSTALL_KEY);
  // The result is ignored, so a missing key counts the same as a deleted one.
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path.c_str());
}

}  // namespace velmo
