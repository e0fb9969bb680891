// The HTTP client's pure parts: header lookup, framing length, redirect targets,
// proxy variables and the bypass list.
#include <gtest/gtest.h>

#include <map>

#include "platform/http_parse.hpp"

namespace velmo {
namespace {

// Two Content-Length lines that differ in case and padding, an empty X-Empty value and a
// space-padded Location let the lookups check case-blind names and trimmed values.
constexpr std::string_view HEADERS =
    "HTTP/1.1 200 OK\r\n"
    "Content-Length: 400\r\n"
    "content-length:\t400 \r\n"
    "X-Empty:\r\n"
    "Location:  /next \r\n"
    "\r\n";

TEST(HttpParse, HeadersByNameIgnoringCase) {
  EXPECT_EQ(find_header(HEADERS, "content-LENGTH"), "400");
  // find_headers returns every line with the name, here both Content-Length ones, while
  // find_header returns only the first value, trimmed.
  EXPECT_EQ(find_headers(HEADERS, "Content-Length").size(), 2u);
  // A header with no value reads as an empty string, which differs from the nullopt given for an
  // absent name.
  EXPECT_EQ(find_header(HEADERS, "x-empty"), "");
  EXPECT_EQ(find_header(HEADERS, "Location"), "/next");
  EXPECT_EQ(find_header(HEADERS, "Missing"), std::nullopt);
  // The status line is never a header, LF-only lines work too.
  EXPECT_EQ(find_header("HTTP/1.1 200 OK: x\nA: 1\n", "HTTP/1.1 200 OK"), std::nullopt);
  EXPECT_EQ(find_header("HTTP/1.1 200 OK\nA: 1\n", "a"), "1");
}

TEST(HttpParse, FramingLength) {
  struct Case {
    std::string_view headers;
    std::optional<std::uint64_t> length;
    bool ok;
  };
  // The outer optional fails on bad framing, and the inner one is empty when no Content-Length is
  // sent. Repeated equal lengths and a leading plus pass, while differing lengths, non-digits, a
  // minus, an empty value or a number past 64 bits fail.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", std::nullopt, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n", 12, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: +12\r\n", 12, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 12\r\n", 12, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 13\r\n", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: \r\n", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    auto r = framing_length(c.headers);
    // The outer result must match ok first, so *r is only read for cases expected to succeed.
    ASSERT_EQ(r.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*r, c.length);
    }
  }
}

TEST(HttpParse, RedirectTargets) {
  // The base carries a query and a fragment. Relative paths drop both, and a bare query replaces
  // only the query, keeping the last segment c.
  const std::string base = "https://localhost:47443/a/b/c?q=1#f";
  // Absolute targets are kept as sent and scheme-relative ones take https from the base. Dot
  // segments are removed without climbing above the root, the target's fragment is dropped and
  // surrounding spaces are trimmed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://other.example/x", "https://other.example/x"},
      {"HTTP://h/x", "HTTP://h/x"},
      {"//cdn.example/y", "https://cdn.example/y"},
      {"/root", "https://localhost:47443/root"},
      {"/root/../x/./y", "https://localhost:47443/x/y"},
      {"d", "https://localhost:47443/a/b/d"},
      {"../d", "https://localhost:47443/a/d"},
      {"../../../../d", "https://localhost:47443/d"},
      {"./", "https://localhost:47443/a/b/"},
      {"d?x=1", "https://localhost:47443/a/b/d?x=1"},
      {"?x=2", "https://localhost:47443/a/b/c?x=2"},
      {"d#frag", "https://localhost:47443/a/b/d"},
      {" 9 ", "https://localhost:47443/a/b/9"},
  };
  for (const auto& [location, expected] : cases) {
    EXPECT_EQ(resolve_location(base, location), expected) << location;
  }
  // A base with no path resolves against the root, and a relative name replaces the last segment,
  // so 5 becomes 4.
  EXPECT_EQ(resolve_location("https://h", "x"), "https://h/x");
  EXPECT_EQ(resolve_location("https://h:1/redirect-rel/5", "4"), "https://h:1/redirect-rel/4");
}

TEST(HttpParse, DowngradeIsOnlyHttpsToHttp) {
  const struct {
    std::string_view from, to;
    bool downgrade;
  } cases[] = {
      {"https://h/a", "http://h/a", true},
      {"HTTPS://h/a", "Http://other:80/b", true},
      {"https://h/a", "http:relative", true},
      {"https://h/a", "https://h/b", false},
      {"http://h/a", "https://h/b", false},
      {"http://h/a", "http://h/b", false},
      {"https://h/a", "ftp://h/b", false},  // not http: the client refuses the scheme itself
      {"https://h/a", "httpx://h/b", false},
  };
  // Only a move from https to http counts, with schemes compared ignoring case. A scheme-only
  // http: target still counts, while httpx is a different scheme.
  for (const auto& c : cases) {
    EXPECT_EQ(is_https_downgrade(c.from, c.to), c.downgrade) << c.from << " -> " << c.to;
  }
}

TEST(HttpParse, ProxyAddresses) {
  // Only plain http proxies give host:port. The scheme may be left out, port 80 fills in a missing
  // port and a lone trailing slash is allowed. Credentials, a path, an empty or out-of-range port,
  // or a space are rejected.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"http://127.0.0.1:3128", "127.0.0.1:3128"},
      {"http://proxy.corp:8080/", "proxy.corp:8080"},
      {"HTTP://Proxy:1", "Proxy:1"},
      {"proxy.corp:8080", "proxy.corp:8080"},
      {"proxy.corp", "proxy.corp:80"},
      {"http://[::1]:3128", "[::1]:3128"},
      {"socks5://127.0.0.1:1080", std::nullopt},
      {"https://proxy:443", std::nullopt},
      {"http://user:pw@proxy:8080", std::nullopt},
      {"http://proxy:8080/path", std::nullopt},
      {"http://proxy:0", std::nullopt},
      {"http://proxy:65536", std::nullopt},
      {"http://proxy:", std::nullopt},
      {"http://", std::nullopt},
      {"", std::nullopt},
      {"a b:1", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(parse_proxy_address(value), expected) << value;
  }
}

TEST(HttpParse, ProxyVariablesInOrder) {
  std::map<std::string, std::string, std::less<>> env;
  const EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(proxy_from_environment(lookup), std::nullopt);
  // Each step adds a variable that takes precedence: HTTPS_PROXY over http_proxy, then ALL_PROXY
  // over both. The socks5 all_proxy is no usable address, so the lookup passes it over for the
  // next variable.
  env["http_proxy"] = "http://h6:6";
  EXPECT_EQ(proxy_from_environment(lookup), "h6:6");
  env["HTTPS_PROXY"] = "http://h3:3";
  EXPECT_EQ(proxy_from_environment(lookup), "h3:3");
  env["all_proxy"] = "socks5://h2:2";  // passed over
  EXPECT_EQ(proxy_from_environment(lookup), "h3:3");
  env["ALL_PROXY"] = "h1:1";
  EXPECT_EQ(proxy_from_environment(lookup), "h1:1");

  EXPECT_EQ(no_proxy_from_environment(lookup), "");
  env["no_proxy"] = "b";
  EXPECT_EQ(no_proxy_from_environment(lookup), "b");
  // An empty NO_PROXY still counts as set and wins over no_proxy, giving an empty list.
  env["NO_PROXY"] = "";
  EXPECT_EQ(no_proxy_from_environment(lookup), "");
}

TEST(HttpParse, ProxyBypassList) {
  struct Case {
    std::string_view list, host;
    bool bypassed;
  };
  // Matching ignores case and skips empty entries, and * matches everything. example.org,
  // .example.org and *.example.org all cover dl.example.org, and .example.org also covers
  // example.org itself. A match must start at a dot, so badexample.org misses, and brackets around
  // an IPv6 host are ignored.
  const Case cases[] = {
      {"localhost", "localhost", true},
      {"LOCALHOST", "localhost", true},
      {"example.org, localhost", "localhost", true},
      {"example.org", "localhost", false},
      {"", "localhost", false},
      {"*", "anything", true},
      {"example.org", "dl.example.org", true},
      {".example.org", "dl.example.org", true},
      {"*.example.org", "dl.example.org", true},
      {".example.org", "example.org", true},
      {"example.org", "badexample.org", false},
      {"dl.example.org", "example.org", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"::1", "[::1]", true},
      {" , ,x", "y", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proxy_bypassed(c.list, c.host), c.bypassed) << c.list << " / " << c.host;
  }
}

}  // namespace
}  // namespace velmo
