// HTTPS GET over WinHTTP, synchronous.
//
// Sections: handles and error texts, time limit, proxy, one request hop, the
// request with its redirects, the body reader (raw bytes and gzip).
//
// WinHTTP's own redirect handling and decompression are off: redirects are
// followed here so that their number is exact (and each hop gets the proxy
// that fits its host), and gzip is decoded with zlib (WinHTTP's decompression
// option does not exist on every system). The time limit is one deadline for the
// whole request; before every blocking call WinHTTP's per-phase timeouts are set
// to the time that is left.
#include "platform/http.hpp"

#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/environment_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/http_parse.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;

// ---- handles and error texts --------------------------------------------------

inline void close_hinternet(HINTERNET h) { WinHttpCloseHandle(h); }
using unique_hinternet = unique_any<HINTERNET, close_hinternet, 0>;

std::string_view fallback_text(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "The operation timed out";
    case ERROR_WINHTTP_INTERNAL_ERROR: return "An internal error occurred in the HTTP client";
    case ERROR_WINHTTP_INVALID_URL: return "The URL is invalid";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "The URL does not use a recognized protocol";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "The server name or address could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "A connection with the server could not be established";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "The connection with the server was reset or terminated, or an incompatible SSL "
             "protocol was encountered";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server response could not be parsed";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "An error occurred in the secure channel support";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "A security error occurred: the server's certificate could not be verified";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "The certificate was issued by an authority that is not trusted";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "The certificate's name does not match the server's name";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return "The certificate has expired";
    default: return {};
  }
}

// "Message (os error CODE)" from WinHTTP's own messages, else from the system's.
std::string winhttp_error_text(DWORD code) {
  if (code == WSAETIMEDOUT) code = ERROR_WINHTTP_TIMEOUT;  // Wine's socket time-out
  std::string_view known = fallback_text(code);
  if (!known.empty()) return format_os_error(known, code);
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message = length > 0 && buffer ? narrow({buffer, length}) : "HTTP client error";
  if (buffer) LocalFree(buffer);
  return format_os_error(message, code);
}

std::string last_winhttp_error() { return winhttp_error_text(GetLastError()); }

// ---- time limit ---------------------------------------------------------------

// Sets every phase's timeout to the time left; false once none is left.
bool limit_phases(HINTERNET handle, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  const int ms = static_cast<int>(std::min<long long>(left, INT_MAX));
  WinHttpSetTimeouts(handle, ms, ms, ms, ms);
  return true;
}

std::string time_out_text() { return winhttp_error_text(ERROR_WINHTTP_TIMEOUT); }

// ---- proxy --------------------------------------------------------------------

std::optional<std::string> environment_value(std::string_view name) {
  auto value = environment_variable(widen(name).c_str());
  if (!value) return std::nullopt;
  return narrow(*value);
}

// ---- one request hop ------------------------------------------------------------

struct UrlParts {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query
};

std::expected<UrlParts, std::string> crack_url(std::string_view url) {
  const std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
    return std::unexpected(wide.empty() ? winhttp_error_text(ERROR_WINHTTP_INVALID_URL)
                                        : last_winhttp_error());
  if (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP)
    return std::unexpected(winhttp_error_text(ERROR_WINHTTP_UNRECOGNIZED_SCHEME));
  if (parts.dwHostNameLength == 0) return std::unexpected(winhttp_error_text(ERROR_WINHTTP_INVALID_URL));
  UrlParts out;
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  out.port = parts.nPort;
  out.object.assign(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  std::wstring extra(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);
  extra = extra.substr(0, extra.find(L'#'));
  out.object += extra;
  if (out.object.empty() || out.object.front() != L'/') out.object.insert(out.object.begin(), L'/');
  return out;
}

constexpr wchar_t DEFAULT_HEADERS[] = L"Accept: */*\r\nAccept-Encoding: gzip";

struct Hop {
  unique_hinternet session;
  unique_hinternet connection;
  unique_hinternet request;
  std::uint16_t status = 0;
  std::string raw_headers;
};

std::expected<Hop, std::string> send_hop(std::string_view url, Clock::time_point deadline,
                                         std::string_view user_agent) {
  auto parts = crack_url(url);
  if (!parts) return std::unexpected(parts.error());

  Hop hop;
  // The proxy is read from the environment for every request.
  const std::string host_text = narrow(parts->host);
  std::optional<std::string> proxy = proxy_from_environment(environment_value);
  if (proxy && proxy_bypassed(no_proxy_from_environment(environment_value), host_text)) proxy.reset();
  const std::wstring agent = widen(user_agent);
  const std::wstring proxy_name = proxy ? widen(*proxy) : std::wstring();
  hop.session.reset(WinHttpOpen(agent.c_str(),
                                proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                proxy ? proxy_name.c_str() : WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
  if (!hop.session) return std::unexpected(last_winhttp_error());
  if (!limit_phases(hop.session.get(), deadline)) return std::unexpected(time_out_text());

  hop.connection.reset(WinHttpConnect(hop.session.get(), parts->host.c_str(), parts->port, 0));
  if (!hop.connection) return std::unexpected(last_winhttp_error());
  hop.request.reset(WinHttpOpenRequest(hop.connection.get(), L"GET", parts->object.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       parts->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!hop.request) return std::unexpected(last_winhttp_error());
  // No connection outlives its request (WinHTTP would otherwise pool it for the
  // next session).
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(hop.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof(features));

  if (!limit_phases(hop.request.get(), deadline)) return std::unexpected(time_out_text());
  if (!WinHttpSendRequest(hop.request.get(), DEFAULT_HEADERS, static_cast<DWORD>(-1),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return std::unexpected(last_winhttp_error());
  if (!limit_phases(hop.request.get(), deadline)) return std::unexpected(time_out_text());
  if (!WinHttpReceiveResponse(hop.request.get(), nullptr)) return std::unexpected(last_winhttp_error());

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(hop.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return std::unexpected(last_winhttp_error());
  hop.status = static_cast<std::uint16_t>(status);

  size = 0;
  WinHttpQueryHeaders(hop.request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (size > 0) {
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    if (WinHttpQueryHeaders(hop.request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                            WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(size / sizeof(wchar_t));
      hop.raw_headers = narrow(raw);
    }
  }
  return hop;
}

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// ---- the response and its body reader ----------------------------------------------

constexpr auto READ_LIMIT_REFRESH = std::chrono::milliseconds(100);

namespace {

// A read's size: what has arrived, at most `capacity`; all of it when the
// client has nothing more (the end of the body).
DWORD read_size(std::size_t capacity, DWORD available) {
  const std::size_t most = std::min<std::size_t>(capacity, 1u << 30);
  return static_cast<DWORD>(available > 0 ? std::min<std::size_t>(most, available) : most);
}

}  // namespace

struct HttpResponse::State {
  Hop hop;
  Clock::time_point deadline;
  std::optional<std::uint64_t> announced;  // raw body length the connection promised
  std::uint64_t received = 0;
  Clock::time_point limits_set_at{};  // when the read timeouts were last set
  bool gzip = false;
  bool inflating = false;
  bool stream_end = false;
  bool raw_end = false;
  z_stream zs{};
  std::vector<char> compressed;

  ~State() {
    if (inflating) inflateEnd(&zs);
  }

  Result<std::size_t> read_raw(char* buffer, std::size_t capacity) {
    // Setting the timeouts costs as much as a small read, so the time left is
    // handed to the client again only every READ_LIMIT_REFRESH: a read may then
    // outlast the deadline by that much at most.
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return fail(time_out_text());
    if (now - limits_set_at >= READ_LIMIT_REFRESH) {
      if (!limit_phases(hop.request.get(), deadline)) return fail(time_out_text());
      limits_set_at = now;
    }
    // Only what has arrived is asked for: a read of more waits until the buffer
    // is full (Wine's client does), which stalls the caller's progress on a
    // slow link. Asked for more at the end of the body, the read gives 0.
    DWORD available = 0;
    DWORD got = 0;
    if (!WinHttpQueryDataAvailable(hop.request.get(), &available) ||
        !WinHttpReadData(hop.request.get(), buffer, read_size(capacity, available), &got)) {
      const DWORD error = GetLastError();
      if (error == WSAETIMEDOUT || Clock::now() >= deadline) return fail(time_out_text());
      return fail(winhttp_error_text(error));
    }
    if (got == 0 && announced && received < *announced)
      return fail("the connection closed after " + std::to_string(received) + " of " +
                  std::to_string(*announced) + " bytes");
    received += got;
    return got;
  }

  Result<std::size_t> read_gzip(char* buffer, std::size_t capacity) {
    if (stream_end) return 0;
    if (!inflating) {
      if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) std::abort();
      inflating = true;
      compressed.resize(65536);
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    for (;;) {
      if (zs.avail_in == 0 && !raw_end) {
        auto got = read_raw(compressed.data(), compressed.size());
        if (!got) return fail(got.error());
        if (*got == 0) raw_end = true;
        zs.next_in = reinterpret_cast<Bytef*>(compressed.data());
        zs.avail_in = static_cast<uInt>(*got);
      }
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const auto produced = static_cast<std::size_t>(zs.next_out - reinterpret_cast<Bytef*>(buffer));
      if (rc == Z_STREAM_END) {
        stream_end = true;
        return produced;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        return fail(std::string("the gzip-coded body is corrupt: ") + (zs.msg ? zs.msg : "bad data"));
      if (produced > 0) return produced;
      if (zs.avail_in == 0 && raw_end) return fail("the gzip-coded body ended before its end");
    }
  }
};

HttpResponse::HttpResponse(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::uint16_t HttpResponse::status() const { return state_->hop.status; }

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  return find_header(state_->hop.raw_headers, name);
}

Result<std::size_t> HttpResponse::read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (state_->gzip) return state_->read_gzip(buffer.data(), buffer.size());
  return state_->read_raw(buffer.data(), buffer.size());
}

// ---- the request with its redirects ---------------------------------------------

std::expected<HttpResponse, HttpError> http_client_get(std::string_view url,
                                                       std::chrono::milliseconds time_limit,
                                                       std::string_view user_agent) {
  const Clock::time_point deadline = Clock::now() + time_limit;
  std::string current(url);
  if (const auto hash = current.find('#'); hash != std::string::npos) current.resize(hash);
  for (int redirects = 0;; ++redirects) {
    auto hop = send_hop(current, deadline, user_agent);
    if (!hop) return std::unexpected(HttpError{std::nullopt, std::move(hop.error())});
    if (is_redirect(hop->status)) {
      if (auto location = find_header(hop->raw_headers, "Location")) {
        if (redirects == HTTP_MAX_REDIRECTS)
          return std::unexpected(HttpError{
              std::nullopt, "too many redirects (more than " + std::to_string(HTTP_MAX_REDIRECTS) + ")"});
        std::string next = resolve_location(current, *location);
        // As WinHTTP's own redirect policy: never from https down to plain http.
        if (is_https_downgrade(current, next))
          return std::unexpected(HttpError{
              std::nullopt, "a redirect from https to plain http was refused (" + next + ")"});
        current = std::move(next);
        continue;
      }
    }
    if (hop->status >= 400 && hop->status <= 599)
      return std::unexpected(HttpError{hop->status, "status " + std::to_string(hop->status)});

    auto state = std::make_unique<HttpResponse::State>();
    state->deadline = deadline;
    const bool no_body = hop->status == 204 || hop->status == 304 || hop->status < 200;
    if (!no_body && !find_header(hop->raw_headers, "Transfer-Encoding")) {
      // A length that is not one plain number leaves the body's end unknown.
      auto length = framing_length(hop->raw_headers);
      if (!length)
        return std::unexpected(
            HttpError{std::nullopt, winhttp_error_text(ERROR_WINHTTP_INVALID_SERVER_RESPONSE)});
      state->announced = *length;
    }
    if (auto coding = find_header(hop->raw_headers, "Content-Encoding"))
      state->gzip = equals_ascii_ignore_case(*coding, "gzip") || equals_ascii_ignore_case(*coding, "x-gzip");
    state->hop = std::move(*hop);
    return HttpResponse(std::move(state));
  }
}

}  // namespace velmo
