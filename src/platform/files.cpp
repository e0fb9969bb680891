/*
 * Reads a file in binary mode into a byte vector, giving nothing when opening fails or the stream
 * reports a hard read error.
 */
#include "platform/files.hpp"

#include <fstream>
#include <iterator>

namespace velmo {

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace velmo
