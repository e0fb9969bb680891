// HTTPS GET client (WinHTTP underneath, in http_win.cpp). One call makes one
// request with a session of its own: redirects followed up to HTTP_MAX_REDIRECTS
// (one from https down to plain http is refused), a final status from 400 to 599
// returned as a status error, one time limit from the start of the request to
// the last body byte, the proxy taken from the environment, gzip bodies decoded,
// and a body that ends before its announced length reported as a read error.
// Requests carry the client's default headers only: User-Agent (the caller's
// identification), Accept "*/*", Accept-Encoding "gzip".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace velmo {

inline constexpr int HTTP_MAX_REDIRECTS = 10;

// The final response: status, headers, and the body as a stream read once.
// Releasing it releases the connection.
class HttpResponse {
 public:
  struct State;  // the client's handles and decoder
  explicit HttpResponse(std::unique_ptr<State> state);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  std::uint16_t status() const;
  // The first header of that name (ASCII case ignored), its value trimmed.
  std::optional<std::string> header(std::string_view name) const;
  // Reads decoded body bytes into `buffer`: waits for the first ones, then gives
  // what has arrived without waiting to fill it; 0 means the body is complete.
  // Fails with the client's text on a lost connection, a body shorter than
  // announced, bad gzip data or the time limit.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  std::unique_ptr<State> state_;
};

struct HttpError {
  std::optional<std::uint16_t> status;  // set for a final status from 400 to 599
  std::string text;                     // the client's own error text otherwise
};

// USER_AGENT is the program's identification, sent as the User-Agent header.
std::expected<HttpResponse, HttpError> http_client_get(std::string_view url,
                                                       std::chrono::milliseconds time_limit,
                                                       std::string_view user_agent);

}  // namespace velmo
