/*
 * Uninstall mode is chosen by an exact "--uninstall" argument. Without one, the executable's name
 * minus its last extension is lower-cased, only ASCII and the Kelvin sign, and compared with
 * "uninstall".
 */
#include "main/mode.hpp"

#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmo {

std::optional<std::u16string_view> file_stem(std::u16string_view path) {
  const auto name = last_path_component(path);
  if (!name) return std::nullopt;
  // ".." is returned whole, because rfind would find the dot at index 1 and cut it down to ".".
  if (*name == u"..") return name;
  const std::size_t dot = name->rfind(u'.');
  // A leading dot alone is not an extension: ".uninstall" stays whole. "Uninstall.exe" gives
  // "Uninstall", and "a.b.exe" gives "a.b".
  if (dot == std::u16string_view::npos || dot == 0) return name;
  return name->substr(0, dot);
}

std::string lower_case_for_mode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // U+212A KELVIN SIGN (E2 84 AA) lower-cases to ASCII "k".
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x84 &&
        static_cast<unsigned char>(text[i + 2]) == 0xAA) {
      out += 'k';
      i += 2;
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool choose_uninstall_mode(const std::vector<std::u16string>& args,
                           const std::optional<std::u16string>& exe_path) {
  for (const auto& arg : args) {
    if (arg == u"--uninstall") return true;
  }
  if (!exe_path) return false;
  const auto stem = file_stem(*exe_path);
  if (!stem) return false;
  return lower_case_for_mode(utf16_to_utf8(*stem)) == "uninstall";
}

}  // namespace velmo
