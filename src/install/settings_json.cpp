// settings.json: lenient reading and the fixed pretty form.
//
//   1. Reading   – the checks nlohmann doesn't make (byte-order mark, depth)
//   2. Numbers   – shortest round-trip floats with a point or an exponent
//   3. Writing   – sorted keys, two-space indent, the string escapes
//   4. The edit  – "selected" and "minecraft_dir"
#include "install/settings_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/text.hpp"

namespace velmo {
namespace {

using json = nlohmann::json;

// ---- 1. Reading -------------------------------------------------------------------

// The deepest nesting of brackets outside strings. Exact for valid JSON, which is
// all that matters: anything else fails to parse anyway. Checked before parsing
// so that no deep document is ever built.
int nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool all_numbers_finite(const json& value) {
  switch (value.type()) {
    case json::value_t::number_float:
      return std::isfinite(value.get_ref<const json::number_float_t&>());
    case json::value_t::array:
      for (const json& item : value.get_ref<const json::array_t&>())
        if (!all_numbers_finite(item)) return false;
      return true;
    case json::value_t::object:
      for (const auto& [key, item] : value.get_ref<const json::object_t&>())
        if (!all_numbers_finite(item)) return false;
      return true;
    default:
      return true;
  }
}

// The top-level object of TEXT, or an empty object when TEXT isn't a settings
// document we can keep. A number too large for a double (1e400) has no faithful
// form to write back, so such a document isn't kept either.
json read_settings_object(std::optional<std::string_view> text) {
  if (!text) return json::object();
  if (!is_valid_utf8(*text)) return json::object();
  if (text->starts_with("\xEF\xBB\xBF")) return json::object();
  if (nesting_depth(*text) > SETTINGS_MAX_DEPTH) return json::object();
  json parsed = json::parse(text->begin(), text->end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object() || !all_numbers_finite(parsed))
    return json::object();
  return parsed;
}

// ---- 3. Writing -------------------------------------------------------------------

void write_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += HEX[(c >> 4) & 0xF];
          out += HEX[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

template <class Int>
void write_integer(std::string& out, Int value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void write_indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void write_value(std::string& out, const json& value, int level) {
  switch (value.type()) {
    case json::value_t::null: out += "null"; break;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case json::value_t::number_integer:
      write_integer(out, value.get_ref<const json::number_integer_t&>());
      break;
    case json::value_t::number_unsigned:
      write_integer(out, value.get_ref<const json::number_unsigned_t&>());
      break;
    case json::value_t::number_float:
      out += format_json_float(value.get_ref<const json::number_float_t&>());
      break;
    case json::value_t::string: write_string(out, value.get_ref<const json::string_t&>()); break;
    case json::value_t::array: {
      const auto& items = value.get_ref<const json::array_t&>();
      if (items.empty()) {
        out += "[]";
        break;
      }
      out += "[\n";
      for (std::size_t i = 0; i < items.size(); ++i) {
        write_indent(out, level + 1);
        write_value(out, items[i], level + 1);
        out += i + 1 < items.size() ? ",\n" : "\n";
      }
      write_indent(out, level);
      out += ']';
      break;
    }
    case json::value_t::object: {
      // std::map keeps the keys in byte order.
      const auto& members = value.get_ref<const json::object_t&>();
      if (members.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      std::size_t left = members.size();
      for (const auto& [key, item] : members) {
        write_indent(out, level + 1);
        write_string(out, key);
        out += ": ";
        write_value(out, item, level + 1);
        out += --left > 0 ? ",\n" : "\n";
      }
      write_indent(out, level);
      out += '}';
      break;
    }
    default:
      // The reader makes no binary or discarded values.
      std::abort();
  }
}

}  // namespace

// ---- 2. Numbers -------------------------------------------------------------------

std::string format_json_float(double value) {
  // Shortest round-trip digits in scientific form, "-d.ddde+XX", laid out the way
  // ryu's pretty printer does it.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, result.ptr);

  std::string out;
  std::size_t pos = 0;
  if (text[pos] == '-') {
    out += '-';
    ++pos;
  }
  const std::size_t e_pos = text.find('e');
  std::string digits;
  for (std::size_t i = pos; i < e_pos; ++i)
    if (text[i] != '.') digits += text[i];
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
  const int k = kk - length;    // value = digits * 10^k
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    write_integer(out, kk - 1);
  }
  return out;
}

// ---- 4. The edit ------------------------------------------------------------------

std::string updated_settings_text(std::optional<std::string_view> old_text,
                                  std::string_view selected, std::string_view minecraft_dir) {
  json settings = read_settings_object(old_text);
  settings["selected"] = std::string(selected);
  settings["minecraft_dir"] = std::string(minecraft_dir);
  std::string out;
  write_value(out, settings, 0);
  return out;
}

}  // namespace velmo
