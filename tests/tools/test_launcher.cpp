// Test tool standing in for the launcher: leaves the marker file
// "velmo-launched.txt" in its current folder, holding that folder and its
// command line as UTF-8 lines, and exits. Served as kovrun.exe (padded past 1 MiB).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace

int wmain(int, wchar_t**) {
  wchar_t folder[MAX_PATH * 4] = {};
  GetCurrentDirectoryW(static_cast<DWORD>(std::size(folder)), folder);
  const std::string text = utf8(folder) + "\n" + utf8(GetCommandLineW()) + "\n";
  FILE* marker = _wfopen(L"velmo-launched.txt", L"wb");
  if (marker == nullptr) return 1;
  const bool written = std::fwrite(text.data(), 1, text.size(), marker) == text.size();
  return std::fclose(marker) == 0 && written ? 0 : 1;
}
