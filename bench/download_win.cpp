// Download throughput under Windows: download_to_file against bare read loops
// over WinHTTP with the same 256 KiB buffer, one that discards the bytes and one
// that writes each block it reads into a file opened as download_to_file opens
// its own (the WinInet loop is download_wininet_win.cpp; the two headers do not
// mix). One mode per run, so that the peak memory printed belongs to that mode
// alone. Driven by bench/download.
//   bench_download_win MODE URL [DEST]     MODE: file | winhttp | winhttp-file
#include <windows.h>
#include <psapi.h>
#include <winhttp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "install/download.hpp"
#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// WinHTTP: one request, read until the end; each block read goes to FILE with
// one WriteFile, or is discarded when FILE is null. Gives the bytes read, 0 if a
// write failed.
std::uint64_t winhttp_loop(const std::wstring& url, HANDLE file) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = parts.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return 0;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  HINTERNET session = WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, host.c_str(), parts.nPort, 0);
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, nullptr, nullptr,
                                         WINHTTP_FLAG_SECURE);
  std::uint64_t total = 0;
  if (WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    auto buffer = std::make_unique<char[]>(velmo::DOWNLOAD_BUFFER_SIZE);
    DWORD got = 0;
    while (WinHttpReadData(request, buffer.get(), velmo::DOWNLOAD_BUFFER_SIZE, &got) && got > 0) {
      DWORD wrote = 0;
      if (file && !(WriteFile(file, buffer.get(), got, &wrote, nullptr) && wrote == got)) {
        total = 0;
        break;
      }
      total += got;
    }
  }
  WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_download_win file|winhttp|winhttp-file URL [DEST]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string url = argv[2];
  const auto start = Clock::now();
  std::uint64_t bytes = 0;
  if (mode == "file" && argc >= 4) {
    auto job = velmo::make_job();
    auto r = velmo::download_to_file(url, velmo::widen(argv[3]), job, 0.0f, 1.0f, "bench");
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      return 1;
    }
    bytes = *r;
  } else if (mode == "winhttp") {
    bytes = winhttp_loop(velmo::widen(url), nullptr);
  } else if (mode == "winhttp-file" && argc >= 4) {
    // The same kind of file as download_to_file's: created or replaced, no
    // sharing, normal attributes, written through the system's cache.
    velmo::unique_file file(CreateFileW(velmo::widen(argv[3]).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      std::fprintf(stderr, "cannot create %s\n", argv[3]);
      return 1;
    }
    bytes = winhttp_loop(velmo::widen(url), file.get());
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("%s bytes=%llu seconds=%.3f MBps=%.1f peak_working_set_MiB=%.1f peak_private_MiB=%.1f\n",
              mode.c_str(), static_cast<unsigned long long>(bytes), seconds, bytes / seconds / 1e6,
              memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
  return bytes > 0 ? 0 : 1;
}
