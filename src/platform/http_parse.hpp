// The HTTP client's pure parts: header lookup, body length, redirect targets and
// the proxy settings from the environment.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The value of the first header `name` (ASCII case ignored) in a raw header block
// (status line, then "Name: value" lines ending in CRLF or LF), without the
// spaces and tabs around it.
std::optional<std::string> find_header(std::string_view raw_headers, std::string_view name);

// Every value of the header `name`, in order.
std::vector<std::string> find_headers(std::string_view raw_headers, std::string_view name);

// Decimal digits only, fitting in 64 bits.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// The body length a response is framed by: its Content-Length values, which must
// all be the same number (digits with at most one leading "+"). Nothing when there
// is no such header; an error when a value is not a number or they differ.
std::expected<std::optional<std::uint64_t>, bool> framing_length(std::string_view raw_headers);

// The URL that a Location header points to, resolved against the request's URL
// (absolute, scheme-relative, absolute-path and relative references; dot
// segments removed, the fragment dropped).
std::string resolve_location(std::string_view base_url, std::string_view location);

// True when a redirect from `from_url` to `to_url` (both absolute) leaves https
// for plain http, schemes compared ignoring ASCII case.
bool is_https_downgrade(std::string_view from_url, std::string_view to_url);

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
