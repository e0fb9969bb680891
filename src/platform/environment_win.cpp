#include "platform/environment_win.hpp"

#include <windows.h>

namespace velmo {

std::optional<std::wstring> environment_variable(const wchar_t* name) {
  std::wstring value;
  // The value may change between the size query and the read; ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size() + 1));
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (size <= value.size()) {
      value.resize(size);
      return value;
    }
    value.assign(size, L'\0');  // too small: SIZE counts the terminator
  }
  return std::nullopt;
}

}  // namespace velmo
