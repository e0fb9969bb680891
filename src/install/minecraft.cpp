// The Minecraft step's pure part: list parsing, name test, progress slices.
#include "install/minecraft.hpp"

#include "platform/text.hpp"

namespace velmo {

std::vector<std::string> minecraft_list_names(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    // Each pass takes one line, and the last line needs no newline. For example, "a\r\n#b\n\nc"
    // gives {"a", "c"}.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = trim_unicode_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    names.emplace_back(line);
  }
  return names;
}

bool is_bad_part_name(std::string_view name) {
  // ".." anywhere in the name counts, so "a..b" is refused too.
  return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
         name.find("..") != std::string_view::npos;
}

ProgressSlice minecraft_part_slice(std::size_t i, std::size_t n) {
  const float count = static_cast<float>(n);
  // The parts share 0.88 to 0.945 evenly. With n = 4, part 1 fills 0.89625 to 0.9125. n must not
  // be zero; the caller refuses an empty list first.
  const float lo = static_cast<float>(i) / count * 0.065f + 0.88f;
  const float hi = static_cast<float>(i + 1) / count * 0.065f + 0.88f;
  return {lo, hi};
}

std::string minecraft_part_label(std::size_t i, std::size_t n) {
  // The count starts at 1: i = 0 of 3 reads "(1/3)".
  return "Downloading Minecraft files (" + std::to_string(i + 1) + "/" + std::to_string(n) + ")";
}

}  // namespace velmo
