// Downloads, the pure part: the announced length, the progress value and the
// sentences of a failed request.
#include <algorithm>
#include <string>

#include "install/download.hpp"

namespace velmo {

// Any invalid value gives 0, which download_total turns into 1.
std::uint64_t parse_content_length(std::string_view value) {
  for (const char c : value) {
    // Every byte is checked first; a space, a control byte or a non-ASCII byte gives 0. A tab
    // passes here but fails the digit check below.
    const bool visible = c >= 0x21 && c <= 0x7e;
    if (!visible && c != '\t') return 0;
  }
  // Only one '+' is dropped: "++5" fails the digit check, and "+" alone is empty.
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return 0;
  std::uint64_t total = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects any digit that would push the total past UINT64_MAX: with total 1844674407370955161,
    // digit 5 still fits (giving UINT64_MAX) but digit 6 gives 0.
    if (total > (UINT64_MAX - digit) / 10) return 0;
    total = total * 10 + digit;
  }
  return total;
}

std::uint64_t download_total(std::optional<std::string_view> content_length) {
  const std::uint64_t parsed = content_length ? parse_content_length(*content_length) : 0;
  // Never 0, so download_progress never divides by zero; with no usable length, any byte written
  // shows the full range.
  return std::max<std::uint64_t>(parsed, 1);
}

float download_progress(std::uint64_t written, std::uint64_t total, float lo, float hi) {
  float r = static_cast<float>(written) / static_cast<float>(total);
  // The negated test also turns NaN into 1. For example, 300 bytes written over a total of 1 gives
  // r = 1, so the result is hi.
  if (!(r < 1.0f)) r = 1.0f;
  return r * (hi - lo) + lo;
}

std::string server_answered_sentence(std::uint16_t status) {
  return "The server answered " + std::to_string(status) + ". Check DOWNLOAD_URL.";
}

std::string unreachable_sentence(std::string_view client_text) {
  return "Couldn't reach the server: " + std::string(client_text) + ". Check your internet connection.";
}

}  // namespace velmo
