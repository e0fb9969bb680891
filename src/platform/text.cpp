/*
 * Converts text between UTF-8 and UTF-16, checks both encodings, finds and trims Unicode white
 * space, formats system error messages and compares ASCII text ignoring case. decode_utf8 is the
 * one UTF-8 reader. Conversion, validation, stepping and trimming all call it, and each handles
 * its 0 result in its own way: replace with U+FFFD and skip one byte, reject the text, or stop
 * trimming. append_utf8 is the one UTF-8 writer, used by utf16_to_utf8. None of the functions
 * keeps any state.
 */
#include "platform/text.hpp"

namespace velmo {

namespace {

// Picks the sequence length from the value's range. For example, U+00E9 becomes 0xC0|3 = 0xC3,
// then 0x80|0x29 = 0xA9. Callers pass values of at most 0x10FFFF, because surrogates have already
// been paired or replaced.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns the length used, or 0 when the
// bytes there are not a valid sequence.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out) {
  // Casts to unsigned char, so a byte compares against 0x80 and above even where char is signed.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  // min is the smallest value each length may encode. It rejects overlong forms, such as C0 80,
  // which decodes to 0 and is below 0x80.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so nothing is read past the end.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Also rejects surrogate code points and values past U+10FFFF. For example, F4 90 80 80 decodes
  // to 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // Reserves one byte per unit. That is exact for ASCII and a lower bound otherwise.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate followed by a low one makes one code point. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so the byte count is an upper bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    std::size_t len = decode_utf8(text, i, c);
    // Skips only one byte, so decoding resumes at the next byte. A truncated "\xE2\x82" at the end
    // therefore gives two U+FFFD.
    if (len == 0) {
      c = 0xFFFD;
      len = 1;
    }
    // Splits into a surrogate pair. For example, 0x1F600 - 0x10000 = 0xF600, then 0xF600 >> 10 =
    // 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += len;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    const std::size_t len = decode_utf8(text, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Requires i < text.size(), because decode_utf8 reads text[i] without checking.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  char32_t c;
  const std::size_t len = decode_utf8(text, i, c);
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

bool is_valid_utf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate needs a low surrogate next. The pair is then stepped over as one unit.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The U+2000 to U+200A spaces are covered by a range rather than by cases.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // Leading: decode forwards.
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c;
    const std::size_t len = decode_utf8(text, begin, c);
    if (len == 0 || !is_unicode_white_space(c)) break;
    begin += len;
  }
  // Trailing: step back over continuation bytes to each character's start.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t c;
    const std::size_t len = decode_utf8(text, start, c);
    // The decoded sequence must end exactly at end. Otherwise the bytes are invalid and trimming
    // stops. For "a\x80", start backs up to 'a', whose length 1 is not 2.
    if (len != end - start || !is_unicode_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Strips only trailing ASCII white space. For example, "Access is denied.\r\n" with code 5 gives
// "Access is denied. (os error 5)".
std::string format_os_error(std::string_view message, std::uint32_t code) {
  std::size_t end = message.size();
  while (end > 0) {
    const char c = message[end - 1];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      --end;
    } else {
      break;
    }
  }
  std::string out(message.substr(0, end));
  out += " (os error ";
  out += std::to_string(code);
  out += ")";
  return out;
}

namespace {

template <class Char>
bool ascii_ignore_case_equal(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  // Folds only A to Z. Other units must match exactly, so 'É' and 'é' differ.
  const auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? Char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool equals_ascii_ignore_case(std::string_view a, std::string_view b) {
  return ascii_ignore_case_equal(a, b);
}

bool equals_ascii_ignore_case(std::u16string_view a, std::u16string_view b) {
  return ascii_ignore_case_equal(a, b);
}

}  // namespace velmo
