/*
 * Parses Windows path text into components without touching the file system, then builds equality,
 * prefix tests, the last name and relative paths on those components. prefix_length finds a drive,
 * UNC or device prefix. parse splits the rest into a root marker and names, held as views into the
 * caller's text. leads_with matches component lists with a name comparison the caller supplies.
 * The views stay valid only as long as the input text does.
 */
#include "platform/paths.hpp"

#include "platform/text.hpp"

namespace velmo {

namespace {

bool is_separator(char16_t c, bool verbatim) { return c == u'\\' || (!verbatim && c == u'/'); }

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool is_any_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// "\\?\..." and "\\.\..." device and verbatim forms.
bool is_device_path(std::u16string_view path) {
  return path.size() >= 4 && is_any_separator(path[0]) && is_any_separator(path[1]) &&
         (path[2] == u'?' || path[2] == u'.') && is_any_separator(path[3]);
}

// Length of the prefix at the start of `path` and whether it is a "\\?\" form.
std::size_t prefix_length(std::u16string_view path, bool& verbatim) {
  verbatim = false;
  const auto sep = is_any_separator;
  if (is_device_path(path)) {
    // A device path may be written with either separator, but it is verbatim only when all four
    // are backslashes: "\\?\C:" is verbatim and "//?/C:" is not, so "/" counts as part of a name
    // only in the first.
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
    // "UNC" in any letter case, as the system takes it.
    if (equals_ascii_ignore_case(path.substr(i, end - i), u"UNC") && end < path.size()) {
      // For "\\?\UNC\srv\share\x", end moves past "srv" and then "share", so the prefix is
      // "\\?\UNC\srv\share"; without a share, the server closes it.
      end = skip_component(end + 1);                           // server
      if (end < path.size()) end = skip_component(end + 1);    // share
    }
    return end;
  }
  // UNC: \\server\share
  if (path.size() >= 2 && sep(path[0]) && sep(path[1])) {
    std::size_t k = 2;
    while (k < path.size() && !sep(path[k])) ++k;  // server
    // A server with no share ends the prefix there: "\\srv" gives length 5.
    if (k < path.size()) {
      ++k;
      while (k < path.size() && !sep(path[k])) ++k;  // share
    }
    return k;
  }
  // Otherwise only a drive letter and colon make a prefix; any other start has none.
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == u':') return 2;
  return 0;
}

// A path's components (see path_components), and whether it is a "\\?\" path, in
// which "/" belongs to the names.
struct Parsed {
  std::vector<std::u16string_view> names;
  bool verbatim = false;
};

Parsed parse(std::u16string_view path) {
  Parsed parsed;
  bool& verbatim = parsed.verbatim;
  std::vector<std::u16string_view>& out = parsed.names;
  const std::size_t prefix = prefix_length(path, verbatim);
  if (prefix > 0) out.push_back(path.substr(0, prefix));
  std::size_t i = prefix;
  const bool unc_like = prefix > 2;  // UNC and device prefixes imply the root
  // A drive prefix gets a root only when a separator follows it, but a UNC or device prefix always
  // gets one, so "\\srv\share" and "\\srv\share\" parse alike.
  if (i < path.size() && is_separator(path[i], verbatim)) {
    out.push_back(u"\\");
    while (i < path.size() && is_separator(path[i], verbatim)) ++i;
  } else if (unc_like) {
    out.push_back(u"\\");
  }
  // first holds only when neither a prefix nor a root was pushed, so ".\a" keeps its "." while
  // "a\.\b" and "C:\.\b" drop theirs.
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
  return parsed;
}

// Two components. Only a prefix holds separators ("\\server\share", "\\?\C:"): they
// match each other whatever their kind, and the names between them go to SAME_NAME.
bool same_component(std::u16string_view a, bool verbatim_a, std::u16string_view b,
                    bool verbatim_b, SameName same_name) {
  const auto next_separator = [](std::u16string_view text, bool verbatim) {
    std::size_t i = 0;
    while (i < text.size() && !is_separator(text[i], verbatim)) ++i;
    return i;
  };
  // Splits both texts at their own separators and compares them piece by piece. "\\srv\share" and
  // "//SRV/share" give "", "", "srv"/"SRV", "share", so they match when same_name ignores case.
  for (;;) {
    const std::size_t end_a = next_separator(a, verbatim_a);
    const std::size_t end_b = next_separator(b, verbatim_b);
    if (!same_name(a.substr(0, end_a), b.substr(0, end_b))) return false;
    // The components match only if both texts run out together; a text with pieces left over is a
    // different component.
    if (end_a == a.size() || end_b == b.size()) return end_a == a.size() && end_b == b.size();
    a.remove_prefix(end_a + 1);
    b.remove_prefix(end_b + 1);
  }
}

// The first components of PATH are all those of BASE.
bool leads_with(const Parsed& path, const Parsed& base, SameName same_name) {
  // Components are compared whole and by index, so "C:\a" leads "C:\a\b" but not "C:\ab".
  if (base.names.size() > path.names.size()) return false;
  for (std::size_t i = 0; i < base.names.size(); ++i) {
    if (!same_component(path.names[i], path.verbatim, base.names[i], base.verbatim, same_name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string_view> path_components(std::u16string_view path) {
  return parse(path).names;
}

bool paths_equal(std::u16string_view a, std::u16string_view b, SameName same_name) {
  const Parsed pa = parse(a);
  const Parsed pb = parse(b);
  return pa.names.size() == pb.names.size() && leads_with(pa, pb, same_name);
}

bool path_starts_with(std::u16string_view path, std::u16string_view base, SameName same_name) {
  const Parsed b = parse(base);
  // An empty base holds nothing: it never contains a path.
  return !b.names.empty() && leads_with(parse(path), b, same_name);
}

std::optional<std::u16string_view> last_path_component(std::u16string_view path) {
  const auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const std::u16string_view last = parts.back();
  bool verbatim = false;
  const std::size_t prefix = prefix_length(path, verbatim);
  // These have no name: "C:\" ends in the root "\", "a\.." ends in "..", a lone "." is kept as
  // ".", and "C:" is only a prefix.
  if (last == u"\\" || last == u".." || last == u"." ||
      (prefix > 0 && parts.size() == 1)) {
    return std::nullopt;
  }
  return last;
}

std::optional<std::u16string> relative_path(std::u16string_view from, std::u16string_view to,
                                            SameName same_name) {
  if (is_device_path(from) || is_device_path(to)) return std::nullopt;
  const Parsed f = parse(from);
  const Parsed t = parse(to);
  const auto absolute = [](const Parsed& p) {
    // Absolute means a prefix and then the root: "C:\a" gives "C:", "\", "a", while "\a" (root
    // first) and "C:a" (no root second) are refused.
    if (p.names.size() < 2 || p.names[0] == u"\\" || p.names[1] != u"\\") return false;
    for (std::u16string_view name : p.names) {
      if (name == u"..") return false;
    }
    return true;
  };
  if (!absolute(f) || !absolute(t) ||
      !same_component(f.names[0], false, t.names[0], false, same_name)) {
    return std::nullopt;
  }
  // Index 2 is the first name, since the prefix and root already matched. FROM "C:\Users\me" and
  // TO "C:\Users\Temp\a.zip" stop at 3, which gives one ".." and then "Temp\a.zip".
  std::size_t common = 2;
  while (common < f.names.size() && common < t.names.size() &&
         same_name(f.names[common], t.names[common])) {
    ++common;
  }
  std::u16string out;
  const auto add = [&out](std::u16string_view name) {
    if (!out.empty()) out += u'\\';
    out += name;
  };
  for (std::size_t i = common; i < f.names.size(); ++i) add(u"..");
  for (std::size_t i = common; i < t.names.size(); ++i) add(t.names[i]);
  if (out.empty()) add(u".");
  return out;
}

std::u16string join_path(std::u16string_view base, std::u16string_view name) {
  std::u16string out(base);
  if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out += u'\\';
  out += name;
  return out;
}

}  // namespace velmo
