// Failures are values: a result is the value or the program's English sentence.
#pragma once

#include <expected>
#include <string>

namespace velmo {

template <class T>
using Result = std::expected<T, std::string>;

// Success or an error sentence.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace velmo
