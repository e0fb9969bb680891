// tar.exe for the tests: Wine has no tar, so this stands in for the system's.
// Understands only "tar -xf ZIP -C DIR" with a zip of stored or deflated entries.
// Like the system's, it reads its arguments through the ANSI code page (a plain
// main): a character outside it arrives lost or as a look-alike. ZIP is opened
// before DIR is used, both from the current folder when relative.
// VELMO_TEST_TAR_EXIT=N makes it exit with N at once, touching nothing.
// An entry whose name would leave DIR fails the whole run before anything is
// written.
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string name;
  std::uint16_t method;
  std::uint32_t compressed;
  std::uint32_t size;
  std::uint32_t local_offset;
};

std::uint32_t u16_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}
std::uint32_t u32_at(const std::string& b, std::size_t at) {
  return u16_at(b, at) | u16_at(b, at + 2) << 16;
}

int fail(const char* what) {
  std::fprintf(stderr, "tar: %s\n", what);
  return 1;
}

// A relative name of plain components only.
bool safe_name(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find(':') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::wstring wide(const std::string& text, UINT code_page = CP_UTF8) {
  std::wstring out(text.size(), L'\0');
  out.resize(MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()),
                                 out.data(), static_cast<int>(out.size())));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* code = std::getenv("VELMO_TEST_TAR_EXIT"); code && *code) return std::atoi(code);
  if (argc != 5 || std::string(argv[1]) != "-xf" || std::string(argv[3]) != "-C") {
    std::fprintf(stderr, "usage: tar -xf ZIP -C DIR\n");
    return 2;
  }
  const fs::path zip = wide(argv[2], CP_ACP);
  const fs::path dir = wide(argv[4], CP_ACP);
  std::ifstream in(zip, std::ios::binary);
  if (!in) return fail("cannot open the zip");
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // End of central directory: the last signature within the final 64 KiB + 22.
  if (b.size() < 22) return fail("not a zip");
  std::size_t eocd = std::string::npos;
  const std::size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
  for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
    if (u32_at(b, at) == 0x06054b50) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) return fail("not a zip");
  const std::uint32_t count = u16_at(b, eocd + 10);
  std::size_t at = u32_at(b, eocd + 16);

  std::vector<Entry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > b.size() || u32_at(b, at) != 0x02014b50) return fail("bad central directory");
    Entry e{};
    e.method = static_cast<std::uint16_t>(u16_at(b, at + 10));
    e.compressed = u32_at(b, at + 20);
    e.size = u32_at(b, at + 24);
    const std::uint32_t name_len = u16_at(b, at + 28);
    const std::uint32_t skip = u16_at(b, at + 30) + u16_at(b, at + 32);
    e.local_offset = u32_at(b, at + 42);
    if (at + 46 + name_len > b.size()) return fail("bad central directory");
    e.name = b.substr(at + 46, name_len);
    if (!safe_name(e.name)) return fail("entry name leaves the target folder");
    if (e.method != 0 && e.method != 8) return fail("unsupported compression");
    entries.push_back(e);
    at += 46 + name_len + skip;
  }

  for (const Entry& e : entries) {
    const fs::path target = dir / fs::path(wide(e.name)).make_preferred();
    std::error_code ec;
    if (e.name.back() == '/') {
      fs::create_directories(target, ec);
      if (ec) return fail("cannot create a folder");
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    const std::size_t local = e.local_offset;
    if (local + 30 > b.size() || u32_at(b, local) != 0x04034b50) return fail("bad local header");
    const std::size_t data = local + 30 + u16_at(b, local + 26) + u16_at(b, local + 28);
    if (data + e.compressed > b.size()) return fail("truncated entry");
    std::string content;
    if (e.method == 0) {
      content = b.substr(data, e.compressed);
    } else {
      content.resize(e.size);
      z_stream z{};
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("inflate");
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + data));
      z.avail_in = e.compressed;
      z.next_out = reinterpret_cast<Bytef*>(content.data());
      z.avail_out = e.size;
      const int r = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (r != Z_STREAM_END || z.total_out != e.size) return fail("corrupt deflated entry");
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return fail("cannot write a file");
  }
  return 0;
}
