/*
 * Builds the text side of starting programs by bare name: quoting for the C runtime's argument
 * parser, the whole command line, the folder search and the splitting of a PATH value. None of it
 * calls the system. find_program_in asks the caller whether each candidate file exists.
 */
#include "platform/process.hpp"

#include "platform/paths.hpp"

namespace velmo {

std::u16string quote_argument(std::u16string_view arg) {
  const bool needs_quotes = arg.empty() || arg.find_first_of(u" \t") != std::u16string_view::npos;
  std::u16string out;
  if (needs_quotes) out += u'"';
  std::size_t backslashes = 0;
  // Backslashes matter only before a quote: in a\"b, the one backslash and the quote become three
  // backslashes and then the quote, so the parser reads a\"b back.
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
    } else {
      if (c == u'"') out.append(backslashes + 1, u'\\');  // escape them and the quote
      backslashes = 0;
    }
    out += c;
  }
  if (needs_quotes) {
    out.append(backslashes, u'\\');  // so the closing quote is not escaped
    out += u'"';
  }
  return out;
}

std::u16string build_command_line(std::u16string_view program_name,
                                  const std::vector<std::u16string>& args) {
  std::u16string line = u"\"";
  line += program_name;
  line += u"\"";
  for (const auto& arg : args) {
    line += u' ';
    line += quote_argument(arg);
  }
  return line;
}

std::optional<std::u16string> find_program_in(
    std::u16string_view bare_name, const std::vector<std::u16string>& folders,
    const std::function<bool(const std::u16string&)>& is_file) {
  std::u16string file_name(bare_name);
  file_name += u".exe";
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    std::u16string candidate = join_path(folder, file_name);
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::u16string> split_path_variable(std::u16string_view value) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  // The <= lets an empty value or a trailing ';' make one last pass. Each pass drops quote
  // characters anywhere in the entry, not only at its ends.
  while (start <= value.size()) {
    std::size_t end = value.find(u';', start);
    if (end == std::u16string_view::npos) end = value.size();
    std::u16string entry;
    for (char16_t c : value.substr(start, end - start)) {
      if (c != u'"') entry += c;
    }
    if (!entry.empty()) out.push_back(std::move(entry));
    start = end + 1;
  }
  return out;
}

}  // namespace velmo
