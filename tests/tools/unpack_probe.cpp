// Test tool: runs the program's unpack step from wherever it is copied to, so that
// a test can put a tar.exe beside it.
//   unpack_probe.exe ZIP DIR
// Exits with tar's exit code, or 100 when the unpack didn't run (the reason on
// standard error).
#include <windows.h>

#include <cstdio>

#include "install/launcher_data.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unpack_probe ZIP DIR\n");
    return 2;
  }
  const auto code = velmo::unpack_zip(argv[1], argv[2]);
  if (!code) {
    std::fprintf(stderr, "unpack_probe: %s\n", code.error().text.c_str());
    return 100;
  }
  return static_cast<int>(*code);
}
