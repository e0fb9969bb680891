// Registry text data as the system stores it: decoding the bytes of a text value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmo {

// The value types that hold text.
inline constexpr std::uint32_t REGISTRY_SZ = 1;
inline constexpr std::uint32_t REGISTRY_EXPAND_SZ = 2;
inline constexpr std::uint32_t REGISTRY_MULTI_SZ = 7;

// The text of a value of TYPE with DATA, or nothing when the type holds no text.
// The bytes are UTF-16LE (an odd last byte is ignored); unpaired surrogates become
// U+FFFD; trailing NULs are removed; in a multi-string the NULs between the
// strings become line feeds. Environment references are left as written.
std::optional<std::u16string> decode_registry_text(std::uint32_t type,
                                                   std::span<const std::uint8_t> data);

}  // namespace velmo
