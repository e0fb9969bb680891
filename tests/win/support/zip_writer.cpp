/*
 * Builds a zip archive in memory from a list of entries. Each entry writes its local header and
 * data to the output, and a matching central-directory record into a separate buffer that
 * remembers where the local header starts. After the last entry, the central directory is
 * appended, followed by an end record giving its size, its offset and the entry count. The CRC is
 * always taken over the uncompressed content, while the sizes record both the stored length and
 * the original length.
 */
#include "win/support/zip_writer.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace velmo::test {
namespace {

// All fields are little-endian, so put32(0x12345678) writes 78 56 34 12.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string deflate_raw(const std::string& data) {
  z_stream z{};
  // Negative window bits give a raw deflate stream with no zlib header or checksum, which is what
  // zip method 8 holds. Level 9 is the strongest compression.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  // deflateBound sizes the buffer so that one Z_FINISH call can finish the whole stream. Anything
  // short of Z_STREAM_END aborts.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string make_zip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string central;
  for (const ZipEntry& e : entries) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
    const std::string data = e.deflate ? deflate_raw(e.content) : e.content;
    // This is where the local header begins; the central record below stores it so readers can
    // find the entry.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t method = e.deflate ? 8 : 0;
    // Local header.
    put32(out, 0x04034b50);
    // Version needed to extract: 20.
    put16(out, 20);
    put16(out, 0x0800);  // names in UTF-8
    put16(out, method);
    // The modification time is zero.
    put16(out, 0);
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    // The compressed size comes first, then the uncompressed size; they are equal for stored
    // entries.
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(e.content.size()));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    // No extra field.
    put16(out, 0);
    out += e.name;
    out += data;
    // Central directory entry.
    put32(central, 0x02014b50);
    // Version made by and version needed, both 20.
    put16(central, 20);
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(data.size()));
    put32(central, static_cast<std::uint32_t>(e.content.size()));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    // Extra field, comment, disk number and internal attributes are all zero.
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // External attributes: 0x10 marks a name ending in '/' as a folder.
    put32(central, e.name.ends_with('/') ? 0x10 : 0);
    put32(central, offset);
    central += e.name;
  }
  const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  // Both disk numbers are zero, since this is a single-part archive.
  put16(out, 0);
  put16(out, 0);
  // The entry count appears twice: once for this disk and once in total.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  // No archive comment.
  put16(out, 0);
  return out;
}

}  // namespace velmo::test
