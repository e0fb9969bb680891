/*
 * Holds two pure checks: choosing the version text from a fetched body, and judging a downloaded
 * launcher by its size and header.
 */
#include "install/install.hpp"

#include "platform/text.hpp"

namespace velmo {

std::string version_from_body(const Result<std::string>& body) {
  if (!body || !is_valid_utf8(*body)) return std::string(DEFAULT_VERSION);
  const std::string_view trimmed = trim_unicode_white_space(*body);
  // The check comes after trimming, so a body of only spaces or newlines also yields
  // DEFAULT_VERSION.
  if (trimmed.empty()) return std::string(DEFAULT_VERSION);
  return std::string(trimmed);
}

bool launcher_looks_valid(std::uint64_t reported_bytes, std::string_view first_bytes) {
  return reported_bytes >= LAUNCHER_MIN_BYTES && first_bytes.size() >= 2 &&
         first_bytes.substr(0, 2) == "MZ";
}

}  // namespace velmo
