/*
 * Parses and interprets the raw HTTP data that the WinHTTP client sees: header lookup in a raw
 * header block, the body length a response announces, redirect targets, and proxy settings from
 * environment variables. Each function is pure and works on string views, so it can be tested on
 * its own. Every header lookup goes through find_headers, and framing_length builds on it to check
 * repeated Content-Length values. resolve_location and is_https_downgrade run in that order for
 * each redirect. proxy_from_environment and proxy_bypassed together pick the proxy for each hop.
 */
#include "platform/http_parse.hpp"

#include <vector>

#include "platform/text.hpp"

namespace velmo {
namespace {

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts_with_ignore_case(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equals_ascii_ignore_case(s.substr(0, prefix.size()), prefix);
}

bool ends_with_ignore_case(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         equals_ascii_ignore_case(s.substr(s.size() - suffix.size()), suffix);
}

// RFC 3986 section 5.2.4.
std::string remove_dot_segments(std::string_view path) {
  // Holds views into `path`, so the result is built before `path` can go away; empty segments are
  // kept, so "/a//b" stays as it is.
  std::vector<std::string_view> out;
  const bool absolute = !path.empty() && path.front() == '/';
  bool trailing_slash = false;
  std::size_t pos = absolute ? 1 : 0;
  // Using <= gives a final empty segment when the path ends in '/', which keeps the trailing
  // slash: "/a/" yields segments "a" and "" and becomes "/a/".
  while (pos <= path.size()) {
    const std::size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view segment = path.substr(pos, end - pos);
    trailing_slash = false;
    if (segment == "..") {
      // ".." at the root has nothing to pop and is dropped, so "/../x" becomes "/x".
      if (!out.empty()) out.pop_back();
      trailing_slash = true;
    } else if (segment == ".") {
      trailing_slash = true;
    } else {
      out.push_back(segment);
    }
    pos = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  // A path that ends in "." or ".." still names a directory: "/a/b/.." becomes "/a/".
  if (trailing_slash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

bool has_scheme(std::string_view ref) {
  const std::size_t colon = ref.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = ref[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter, and later ones may also be digits, '+', '-' or '.'. So
    // "a/b:c" has no scheme, and a relative path with a colon after a slash stays relative.
    if (!alpha && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return false;
  }
  return true;
}

// The scheme of an absolute URL, else nothing.
std::string_view scheme_of(std::string_view url) {
  return has_scheme(url) ? url.substr(0, url.find(':')) : std::string_view();
}

}  // namespace

std::optional<std::string> find_header(std::string_view raw, std::string_view name) {
  auto values = find_headers(raw, name);
  if (values.empty()) return std::nullopt;
  return std::move(values.front());
}

std::vector<std::string> find_headers(std::string_view raw, std::string_view name) {
  std::vector<std::string> values;
  bool first_line = true;
  while (!raw.empty()) {
    std::size_t end = raw.find('\n');
    std::string_view line = raw.substr(0, end);
    raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The status line has a colon-free form only by convention, so it is skipped outright rather
    // than parsed as a header.
    if (first_line) {
      first_line = false;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equals_ascii_ignore_case(trim_ows(line.substr(0, colon)), name))
      values.emplace_back(trim_ows(line.substr(colon + 1)));
  }
  return values;
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Rejects before multiplying, so no step wraps: "18446744073709551615" is accepted, and
    // "18446744073709551616" fails because 1844674407370955161 > (UINT64_MAX - 6) / 10.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::expected<std::optional<std::uint64_t>, bool> framing_length(std::string_view raw) {
  std::optional<std::uint64_t> length;
  for (std::string_view value : find_headers(raw, "Content-Length")) {
    // Repeated headers may agree after the sign is stripped: "5" and "+5" both give 5. A
    // comma-joined "5, 5" is not digits and is an error.
    if (value.starts_with('+')) value.remove_prefix(1);
    const auto parsed = parse_decimal_u64(value);
    if (!parsed || (length && *length != *parsed)) return std::unexpected(false);
    length = parsed;
  }
  return length;
}

std::string resolve_location(std::string_view base, std::string_view location) {
  location = trim_ows(location);
  if (const auto hash = location.find('#'); hash != std::string_view::npos)
    location = location.substr(0, hash);
  // An absolute reference is taken as it stands, with no dot-segment removal.
  if (has_scheme(location)) return std::string(location);

  const std::size_t scheme_end = base.find("://");
  // Without "://" the base has no origin to resolve against, so the reference is returned
  // unresolved.
  if (scheme_end == std::string_view::npos) return std::string(location);
  const std::string_view scheme = base.substr(0, scheme_end);
  const std::size_t authority_start = scheme_end + 3;
  std::size_t path_start = base.find_first_of("/?#", authority_start);
  if (path_start == std::string_view::npos) path_start = base.size();
  const std::string_view origin = base.substr(0, path_start);

  // A scheme-relative reference only borrows the base's scheme; its path is left as given.
  if (location.starts_with("//")) return std::string(scheme) + ":" + std::string(location);
  if (location.starts_with("/")) {
    const std::size_t query = location.find('?');
    return std::string(origin) + remove_dot_segments(location.substr(0, query)) +
           std::string(query == std::string_view::npos ? "" : location.substr(query));
  }
  // Relative to the base's path (without its query and fragment).
  std::string_view base_path = base.substr(path_start);
  base_path = base_path.substr(0, base_path.find_first_of("?#"));
  // An empty reference keeps the base's path but drops the base's query.
  if (location.empty()) return std::string(origin) + std::string(base_path.empty() ? "/" : base_path);
  if (location.starts_with("?"))
    return std::string(origin) + std::string(base_path.empty() ? "/" : base_path) + std::string(location);
  std::string merged;
  if (base_path.empty()) {
    merged = "/";
  } else {
    merged = std::string(base_path.substr(0, base_path.rfind('/') + 1));
  }
  const std::size_t query = location.find('?');
  merged += location.substr(0, query);
  return std::string(origin) + remove_dot_segments(merged) +
         std::string(query == std::string_view::npos ? "" : location.substr(query));
}

bool is_https_downgrade(std::string_view from_url, std::string_view to_url) {
  return equals_ascii_ignore_case(scheme_of(from_url), "https") &&
         equals_ascii_ignore_case(scheme_of(to_url), "http");
}

std::optional<std::string> parse_proxy_address(std::string_view value) {
  value = trim_ows(value);
  if (has_scheme(value) && value.find("://") != std::string_view::npos) {
    if (!starts_with_ignore_case(value, "http://")) return std::nullopt;
    value.remove_prefix(7);
  }
  // Only one trailing slash is removed, so "host:3128/" is accepted and "host:3128/x" fails in the
  // character check below.
  if (!value.empty() && value.back() == '/') value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  std::string_view host = value;
  std::string_view port;
  // A bracketed IPv6 host keeps its brackets in the result: "[::1]" becomes "[::1]:80".
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
    // Rejects "[]", which has nothing between the brackets.
    if (host.size() < 3) return std::nullopt;
    for (const char c : host.substr(1, host.size() - 2))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
        return std::nullopt;
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port.empty()) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
      if (!ok) return std::nullopt;  // credentials, paths, spaces, a second colon
    }
  }
  std::uint64_t port_number = 80;
  if (!port.empty()) {
    auto parsed = parse_decimal_u64(port);
    // Port 0 and ports above 65535 are refused, not clamped.
    if (!parsed || *parsed == 0 || *parsed > 65535) return std::nullopt;
    port_number = *parsed;
  }
  return std::string(host) + ":" + std::to_string(port_number);
}

std::optional<std::string> proxy_from_environment(const EnvironmentLookup& lookup) {
  for (const std::string_view name : PROXY_VARIABLES) {
    if (auto value = lookup(name)) {
      // A set but unusable variable does not stop the search; the next name in PROXY_VARIABLES is
      // tried.
      if (auto address = parse_proxy_address(*value)) return address;
    }
  }
  return std::nullopt;
}

std::string no_proxy_from_environment(const EnvironmentLookup& lookup) {
  // NO_PROXY wins even when set to an empty string, which then bypasses nothing.
  if (auto value = lookup("NO_PROXY")) return *value;
  if (auto value = lookup("no_proxy")) return *value;
  return {};
}

bool proxy_bypassed(std::string_view no_proxy, std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  while (!no_proxy.empty()) {
    const std::size_t comma = no_proxy.find(',');
    std::string_view entry = trim_ows(no_proxy.substr(0, comma));
    no_proxy = comma == std::string_view::npos ? std::string_view() : no_proxy.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    // "*.corp" is reduced to ".corp", which matches "corp" itself and every host ending in
    // ".corp".
    if (entry.starts_with("*.")) entry.remove_prefix(1);
    if (entry.starts_with(".")) {
      if (equals_ascii_ignore_case(host, entry.substr(1)) || ends_with_ignore_case(host, entry))
        return true;
      continue;
    }
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    if (equals_ascii_ignore_case(host, entry)) return true;
    // A plain entry also covers subdomains, but only at a label boundary: "corp.net" matches
    // "a.corp.net" and not "xcorp.net".
    if (host.size() > entry.size() && ends_with_ignore_case(host, entry) &&
        host[host.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace velmo
