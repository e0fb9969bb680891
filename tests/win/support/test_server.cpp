#include "win/support/test_server.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <charconv>
#include <fstream>

#include "install/download.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// The buffer holds 32767 units, the largest value an environment variable can have.
std::wstring environment(const wchar_t* name) {
  std::wstring value(32767, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  // GetEnvironmentVariableW returns 0 for a missing name and the needed size when the buffer is
  // too small, so both cases give an empty text.
  value.resize(length < value.size() ? length : 0);
  return value;
}

// The build tree as a Windows path: from CTest's VELMO_BINARY_DIR (a Unix path,
// reached through Wine's Z: drive), else two folders above the test program.
fs::path binary_dir() {
  std::wstring unix_dir = environment(L"VELMO_BINARY_DIR");
  if (!unix_dir.empty() && unix_dir.front() == L'/') {
    for (auto& c : unix_dir)
      if (c == L'/') c = L'\\';
    return fs::path(L"Z:" + unix_dir);
  }
  auto exe = current_exe_path();
  if (!exe) return {};
  // If the program's own path is unknown, the result is an empty path.
  return exe->parent_path().parent_path();
}

std::string_view origin() {
  // DOWNLOAD_BASE without its "/vels/".
  std::string_view base = DOWNLOAD_BASE;
  // Only the trailing "/vels/" is cut, leaving the scheme, host and port.
  base.remove_suffix(std::string_view("/vels/").size());
  return base;
}

unsigned server_port() {
  const std::string_view o = origin();
  // The last ':' is the port's. If no digits parse, from_chars leaves the port at 0.
  const auto colon = o.rfind(':');
  unsigned port = 0;
  std::from_chars(o.data() + colon + 1, o.data() + o.size(), port);
  return port;
}

}  // namespace

std::string served_base_url() { return std::string(DOWNLOAD_BASE); }

std::string server_url(std::string_view path) { return std::string(origin()) + std::string(path); }

fs::path served_dir() { return binary_dir() / L"test-server" / L"vels"; }

bool write_served_file(std::string_view name, std::string_view bytes) {
  const fs::path path = served_dir() / widen(name);
  // trunc replaces an earlier file of the same name, which another test may have left.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state is checked after close(), so a failed open, write or flush all end up here.
  if (!out) {
    ADD_FAILURE() << "cannot write the served file " << path_text(path);
    return false;
  }
  return true;
}

void remove_served_file(std::string_view name) {
  std::error_code ec;
  // The error_code overload keeps a missing file or a failed removal silent.
  fs::remove(served_dir() / widen(name), ec);
}

std::string pattern_bytes(std::size_t size) {
  std::string out(size, '\0');
  // The pattern repeats every 251 bytes, so byte 251 is 0 and byte 252 is 1.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

std::string proxy_url() { return "http://127.0.0.1:" + std::to_string(server_port() + 1); }

std::string untrusted_server_url(std::string_view path) {
  return "https://localhost:" + std::to_string(server_port() + 2) + std::string(path);
}

std::string plain_server_url(std::string_view path) {
  return "http://localhost:" + std::to_string(server_port() + 3) + std::string(path);
}

std::size_t proxy_tunnel_count() {
  // The server answers /proxy-count with the count as decimal text.
  auto response = http_get(server_url("/proxy-count"));
  if (!response) {
    ADD_FAILURE() << response.error();
    return 0;
  }
  auto text = read_body_text(*response);
  if (!text) {
    ADD_FAILURE() << text.error();
    return 0;
  }
  std::size_t count = 0;
  // A body without leading digits leaves the count at 0.
  std::from_chars(text->data(), text->data() + text->size(), count);
  return count;
}

}  // namespace velmo::test
