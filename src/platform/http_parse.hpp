// The HTTP client's pure parts: header lookup, body length, redirect targets and
// the proxy settings from the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The value of the first header `name` (ASCII case ignored) in a raw header block
// (status line, then "Name: value" lines ending in CRLF or LF), without the
// spaces and tabs around it.
std::optional<std::string> find_header(std::string_view raw_headers, std::string_view name);

// A length the connection is framed by: decimal digits only, fitting in 64 bits.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// The URL that a Location header points to, resolved against the request's URL
// (absolute, scheme-relative, absolute-path and relative references; dot
// segments removed, the fragment dropped).
std::string resolve_location(std::string_view base_url, std::string_view location);

// A proxy address the client can use: "host:port" from "http://host[:port][/]"
// or "host[:port]" (port 80 when missing). Other schemes, credentials, paths and
// bad ports are refused.
std::optional<std::string> parse_proxy_address(std::string_view value);

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

inline constexpr std::string_view PROXY_VARIABLES[] = {
    "ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};

// The first proxy variable that is set and usable, as "host:port".
std::optional<std::string> proxy_from_environment(const EnvironmentLookup& lookup);

// NO_PROXY, else no_proxy; empty when neither is set.
std::string no_proxy_from_environment(const EnvironmentLookup& lookup);

// True when `host` is reached without the proxy: a comma-separated entry equals
// it (ASCII case ignored), is a domain it lies in (with or without a leading "." or
// "*."), or is "*".
bool proxy_bypassed(std::string_view no_proxy, std::string_view host);

}  // namespace velmo
