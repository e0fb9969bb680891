// Downloads from the download server: one HTTPS GET per call, bodies read as text
// or streamed into a file with progress reported into the run's Job.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/job.hpp"
#include "platform/http.hpp"
#include "platform/result.hpp"

#ifndef VELMO_DOWNLOAD_BASE
#define VELMO_DOWNLOAD_BASE "https://downloads.example.com/vels/"  // YOUR SERVER (CMake -DVELMO_DOWNLOAD_BASE=https://HOST/vels/)
#endif

namespace velmo {

inline constexpr std::string_view DOWNLOAD_BASE = VELMO_DOWNLOAD_BASE;

inline constexpr std::string_view VERSION_URL = VELMO_DOWNLOAD_BASE "version.txt";
inline constexpr std::string_view LAUNCHER_URL = VELMO_DOWNLOAD_BASE "kovrun.exe";
inline constexpr std::string_view MINECRAFT_LIST_URL = VELMO_DOWNLOAD_BASE "velmo-minecraft.txt";
inline constexpr std::string_view GAME_PACKAGE_URL = VELMO_DOWNLOAD_BASE "velmo-game.zip";

// The program's identification to the server, its product token and version (the
// User-Agent header).
inline constexpr std::string_view USER_AGENT = "velmo-installer/1.0";

// A download, counted from the start of its request to its last body byte.
inline constexpr std::chrono::seconds DOWNLOAD_TIME_LIMIT{900};
// 256 KiB, one per download_to_file call.
inline constexpr std::size_t DOWNLOAD_BUFFER_SIZE = 262144;

inline constexpr std::string_view PLACEHOLDER_URL_TEXT = "example.com";
inline constexpr std::string_view NO_DOWNLOAD_ADDRESS =
    "This installer has no download address yet. Set DOWNLOAD_URL in src/install (line with "
    "'YOUR SERVER').";

Result<HttpResponse> http_get(std::string_view url);

// Reads the whole remaining body (no size limit); the client's text on a read error.
Result<std::string> read_body_text(HttpResponse& response);

// Streams the body of `url` into `dest` (created or replaced; its folder must
// exist) in 256 KiB blocks, reporting progress from `lo` to `hi` with `label`
// after every read that gave data, so the progress may run up to one block ahead
// of the file. Gives the number of bytes written. A failed download leaves the
// partial file.
Result<std::uint64_t> download_to_file(std::string_view url, const std::filesystem::path& dest,
                                       const JobHandle& job, float lo, float hi,
                                       std::string_view label);

// The same two with another time limit (the tests use a short one).
Result<HttpResponse> http_get_within(std::string_view url, std::chrono::milliseconds time_limit);
Result<std::uint64_t> download_to_file_within(std::string_view url,
                                              const std::filesystem::path& dest,
                                              const JobHandle& job, float lo, float hi,
                                              std::string_view label,
                                              std::chrono::milliseconds time_limit);

// ---- pure parts (download_math.cpp) -------------------------------------------

// A Content-Length value: visible ASCII or tab only, at most one leading "+", then
// decimal digits that fit in 64 bits; anything else gives 0.
std::uint64_t parse_content_length(std::string_view value);

// The download's total: the parsed length, never less than 1.
std::uint64_t download_total(std::optional<std::string_view> content_length);

// min(written / total, 1) × (hi − lo) + lo, in 32-bit floats.
float download_progress(std::uint64_t written, std::uint64_t total, float lo, float hi);

// The three sentences of a failed request.
std::string server_answered_sentence(std::uint16_t status);
std::string unreachable_sentence(std::string_view client_text);

}  // namespace velmo
