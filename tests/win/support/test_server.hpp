// The loopback HTTPS test server, seen from a Windows test.
//
// Every Windows test runs with it: the CTest fixture "velmo_test_server"
// (tests/win/extra.cmake) starts tests/tools/test_server.py before the first test
// and trusts its CA in the build's Wine prefix; plain `ctest` (or `ctest -R NAME`)
// brings it up by itself. The server listens on https://localhost:PORT/ with PORT
// the build tree's VELMO_TEST_PORT (default 47443; give each build tree its own
// with -DVELMO_TEST_PORT=N; it also uses N+1 for a CONNECT proxy, N+2 for a
// copy of the server whose certificate nobody trusts and N+3 for a copy that
// answers plain HTTP). The test build's
// DOWNLOAD_BASE (install/download.hpp) is then https://localhost:PORT/vels/, so
// VERSION_URL, LAUNCHER_URL, MINECRAFT_LIST_URL and GAME_PACKAGE_URL point at it.
//
// Files under /vels/ come from one folder, build/<tree>/test-server/vels, which
// tests write with write_served_file (or directly through served_dir()). Tests
// of one tree run in parallel and share that folder: give your files names of
// your own (for example with your test's prefix). To make a URL fail, remove the
// file (404) or use the special paths listed at the top of test_server.py, e.g.
// server_url("/status/500"), server_url("/short/400/100") or server_url("/stall/1000/10/30").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::test {

// "https://localhost:PORT/vels/" (the test build's DOWNLOAD_BASE).
std::string served_base_url();

// "https://localhost:PORT" followed by `path` (which starts with "/").
std::string server_url(std::string_view path);

// The folder served under /vels/, as a Windows path (Z:\...\test-server\vels).
std::filesystem::path served_dir();

// Writes `bytes` to served_dir() / name (replacing it), so that it is served at
// served_base_url() + name. Fails the calling test (gtest ADD_FAILURE) on error
// and then returns false.
bool write_served_file(std::string_view name, std::string_view bytes);

// Removes served_dir() / name if it exists.
void remove_served_file(std::string_view name);

// The test server's pattern body of `size` bytes (byte i is i % 251), as the
// special paths /chunked, /eof, /gzip, /short, /stall and /trickle send it.
std::string pattern_bytes(std::size_t size);

// The number of tunnels the test proxy (http://127.0.0.1:PORT+1) has opened.
std::size_t proxy_tunnel_count();

// http://127.0.0.1:PORT+1, the test server's CONNECT proxy.
std::string proxy_url();

// "https://localhost:PORT+2" followed by `path`: the same server with a
// certificate that no store trusts.
std::string untrusted_server_url(std::string_view path);

// "http://localhost:PORT+3" followed by `path`: the same server over plain HTTP.
std::string plain_server_url(std::string_view path);

}  // namespace velmo::test
