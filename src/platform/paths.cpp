#include "platform/paths.hpp"


namespace velmo {

namespace {

bool is_separator(char16_t c, bool verbatim) { return c == u'\\' || (!verbatim && c == u'/'); }

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Length of the prefix at the start of `path` and whether it is a "\\?\" form.
std::size_t prefix_length(std::u16string_view path, bool& verbatim) {
  verbatim = false;
  auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  // "\\?\..." and "\\.\..." device and verbatim forms.
  if (path.size() >= 4 && sep(path[0]) && sep(path[1]) && (path[2] == u'?' || path[2] == u'.') &&
      sep(path[3])) {
    verbatim = path[2] == u'?' && path[0] == u'\\' && path[1] == u'\\' && path[3] == u'\\';
    std::size_t i = 4;
    // \\?\C:  or \\?\UNC\server\share  or \\?\name
    if (path.size() >= 6 && is_ascii_letter(path[4]) && path[5] == u':') return 6;
    auto skip_component = [&](std::size_t from) {
      std::size_t k = from;
      while (k < path.size() && !is_separator(path[k], verbatim)) ++k;
      return k;
    };
    std::size_t end = skip_component(i);
    if (path.substr(i, end - i) == u"UNC" && end < path.size()) {
      end = skip_component(end + 1);                           // server
      if (end < path.size()) end = skip_component(end + 1);    // share
    }
    return end;
  }
  // UNC: \\server\share
  if (path.size() >= 2 && sep(path[0]) && sep(path[1])) {
    std::size_t k = 2;
    while (k < path.size() && !sep(path[k])) ++k;  // server
    if (k < path.size()) {
      ++k;
      while (k < path.size() && !sep(path[k])) ++k;  // share
    }
    return k;
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == u':') return 2;
  return 0;
}

}  // namespace

std::vector<std::u16string_view> path_components(std::u16string_view path) {
  std::vector<std::u16string_view> out;
  bool verbatim = false;
  const std::size_t prefix = prefix_length(path, verbatim);
  if (prefix > 0) out.push_back(path.substr(0, prefix));
  std::size_t i = prefix;
  const bool unc_like = prefix > 2;  // UNC and device prefixes imply the root
  if (i < path.size() && is_separator(path[i], verbatim)) {
    out.push_back(u"\\");
    while (i < path.size() && is_separator(path[i], verbatim)) ++i;
  } else if (unc_like) {
    out.push_back(u"\\");
  }
  bool first = out.empty();
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end], verbatim)) ++end;
    const std::u16string_view name = path.substr(i, end - i);
    if (!name.empty() && (name != u"." || (first && !verbatim))) out.push_back(name);
    first = false;
    i = end;
    while (i < path.size() && is_separator(path[i], verbatim)) ++i;
  }
  return out;
}

bool paths_equal(std::u16string_view a, std::u16string_view b) {
  return path_components(a) == path_components(b);
}

bool path_starts_with(std::u16string_view path, std::u16string_view base) {
  const auto p = path_components(path);
  const auto b = path_components(base);
  // An empty base holds nothing: it never contains a path.
  if (b.empty() || b.size() > p.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (p[i] != b[i]) return false;
  }
  return true;
}

std::optional<std::u16string_view> last_path_component(std::u16string_view path) {
  const auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const std::u16string_view last = parts.back();
  bool verbatim = false;
  const std::size_t prefix = prefix_length(path, verbatim);
  if (last == u"\\" || last == u".." || last == u"." ||
      (prefix > 0 && parts.size() == 1)) {
    return std::nullopt;
  }
  return last;
}

std::u16string join_path(std::u16string_view base, std::u16string_view name) {
  std::u16string out(base);
  if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out += u'\\';
  out += name;
  return out;
}

}  // namespace velmo
