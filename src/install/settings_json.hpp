// The launcher's settings.json: reading it leniently and writing it back in the
// fixed pretty form (sorted keys, two-space indent, no final line feed).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Deepest nesting of arrays and objects that a settings file may have.
inline constexpr int SETTINGS_MAX_DEPTH = 128;

// The new content of settings.json: the members of OLD_TEXT's top-level object
// with "selected" and "minecraft_dir" set to the given strings. OLD_TEXT is
// nothing when the file couldn't be read; a text that isn't UTF-8, starts with a
// byte-order mark, isn't one JSON document, nests deeper than SETTINGS_MAX_DEPTH
// or whose top level isn't an object counts as an empty object.
std::string updated_settings_text(std::optional<std::string_view> old_text,
                                  std::string_view selected, std::string_view minecraft_dir);

// A finite number that isn't an integer, in the shortest form that reads back to
// the same double, always with a decimal point or an exponent ("100.0", "1e100",
// "1.5e-7", "0.001").
std::string format_json_float(double value);

}  // namespace velmo
