// write_link LINK TARGET WORKING_DIR: writes one shortcut as the installer does,
// for checks by an independent reader.
#include <cstdio>

#include "install/shortcuts.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: write_link LINK TARGET WORKING_DIR\n", stderr);
    return 2;
  }
  const auto written = velmo::write_shortcut(argv[1], argv[2], argv[3]);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
