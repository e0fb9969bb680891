// The bare WinInet read loop of the download benchmark (bench/download): one
// request, 256 KiB reads until the end, bytes discarded.
//   bench_download_wininet_win URL
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "install/download.hpp"
#include "platform/text_win.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_download_wininet_win URL\n");
    return 2;
  }
  const std::wstring url = velmo::widen(argv[1]);
  const auto start = std::chrono::steady_clock::now();
  // The session goes straight to the server with no proxy, as the WinHTTP loop does.
  HINTERNET session = InternetOpenW(L"bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  // RELOAD fetches from the server rather than a cached copy, and NO_CACHE_WRITE keeps the body
  // out of the cache, so every run measures the network. SECURE asks for TLS.
  HINTERNET request = InternetOpenUrlW(
      session, url.c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE, 0);
  std::uint64_t bytes = 0;
  if (request) {
    auto buffer = std::make_unique<char[]>(velmo::DOWNLOAD_BUFFER_SIZE);
    DWORD got = 0;
    // Stops on a failed read or on a read of zero bytes (the end of the body); bytes counted
    // before a failure stay in the total.
    while (InternetReadFile(request, buffer.get(), velmo::DOWNLOAD_BUFFER_SIZE, &got) && got > 0)
      bytes += got;
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  // The time includes opening the session and the connection, not only the reads.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("wininet bytes=%llu seconds=%.3f MBps=%.1f peak_working_set_MiB=%.1f peak_private_MiB=%.1f\n",
              static_cast<unsigned long long>(bytes), seconds, bytes / seconds / 1e6,
              memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
  // A failed request also reads nothing and so exits with 1.
  return bytes > 0 ? 0 : 1;
}
