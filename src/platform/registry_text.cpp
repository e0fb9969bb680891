/*
 * Turns the raw bytes of a registry text value into UTF-16 text, replacing unpaired surrogates and
 * trimming the stored terminating NULs.
 */
#include "platform/registry_text.hpp"

namespace velmo {

namespace {

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::optional<std::u16string> decode_registry_text(std::uint32_t type,
                                                   std::span<const std::uint8_t> data) {
  if (type != REGISTRY_SZ && type != REGISTRY_EXPAND_SZ && type != REGISTRY_MULTI_SZ) {
    return std::nullopt;
  }
  const std::size_t units = data.size() / 2;
  std::u16string text;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = [&](std::size_t k) {
      // Little-endian: the bytes 0x41, 0x00 give u'A'.
      return static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    };
    const char16_t c = unit(i);
    if (is_high_surrogate(c) && i + 1 < units && is_low_surrogate(unit(i + 1))) {
      text += c;
      text += unit(++i);
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      text += u'\uFFFD';
    } else {
      text += c;
    }
  }
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (type == REGISTRY_MULTI_SZ) {
    for (char16_t& c : text) {
      if (c == u'\0') c = u'\n';
    }
  }
  return text;
}

}  // namespace velmo
