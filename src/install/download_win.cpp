// Downloads over the HTTP client: the request with its placeholder guard and
// sentences, the body as text, and the body streamed into a file.
#include <windows.h>

#include <memory>
#include <optional>

#include "install/download.hpp"
#include "platform/files_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

Result<HttpResponse> http_get_within(std::string_view url, std::chrono::milliseconds time_limit) {
  if (url.find(PLACEHOLDER_URL_TEXT) != std::string_view::npos)
    return fail(std::string(NO_DOWNLOAD_ADDRESS));
  auto response = http_client_get(url, time_limit, USER_AGENT);
  if (response) return std::move(*response);
  if (response.error().status) return fail(server_answered_sentence(*response.error().status));
  return fail(unreachable_sentence(response.error().text));
}

Result<HttpResponse> http_get(std::string_view url) { return http_get_within(url, DOWNLOAD_TIME_LIMIT); }

Result<std::string> read_body_text(HttpResponse& response) {
  std::string text;
  std::size_t used = 0;
  for (;;) {
    if (text.size() - used < 65536) text.resize(std::max<std::size_t>(text.size() * 2, used + 65536));
    auto got = response.read(std::span<char>(text.data() + used, text.size() - used));
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) break;
    used += *got;
  }
  text.resize(used);
  return text;
}

Result<std::uint64_t> download_to_file_within(std::string_view url, const std::filesystem::path& dest,
                                              const JobHandle& job, float lo, float hi,
                                              std::string_view label,
                                              std::chrono::milliseconds time_limit) {
  auto response = http_get_within(url, time_limit);
  if (!response) return fail(std::move(response.error()));

  const auto length = response->header("Content-Length");
  const std::uint64_t total =
      download_total(length ? std::optional<std::string_view>(*length) : std::nullopt);

  unique_file file(CreateFileW(dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail("Couldn't write to " + path_text(dest) + ": " + last_os_error_text());

  // Zero-filled once for the whole call.
  auto buffer = std::make_unique<char[]>(DOWNLOAD_BUFFER_SIZE);
  // The client hands the body over in pieces far smaller than the buffer. They
  // gather into whole blocks for the file, but each moves the progress as soon
  // as it arrives, so that the bar keeps moving on a slow link. What the buffer
  // holds is written before the end or a failed read is acted on.
  std::uint64_t received = 0;
  std::size_t filled = 0;
  for (;;) {
    auto got = response->read(std::span<char>(buffer.get() + filled, DOWNLOAD_BUFFER_SIZE - filled));
    if (got && *got > 0) {
      filled += *got;
      received += *got;
      set_step(job, download_progress(received, total, lo, hi), label);
      if (filled < DOWNLOAD_BUFFER_SIZE) continue;
    }
    if (filled > 0) {
      if (auto wrote = write_to_handle(file.get(), {buffer.get(), filled}); !wrote)
        return fail("Disk write failed: " + wrote.error());
      filled = 0;
    }
    if (!got) return fail("Download was interrupted: " + got.error() + ". Try again.");
    if (*got == 0) return received;
  }
}

Result<std::uint64_t> download_to_file(std::string_view url, const std::filesystem::path& dest,
                                       const JobHandle& job, float lo, float hi,
                                       std::string_view label) {
  return download_to_file_within(url, dest, job, lo, hi, label, DOWNLOAD_TIME_LIMIT);
}

}  // namespace velmo
