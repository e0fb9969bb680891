// Downloads against the loopback HTTPS test server: the request and its
// sentences, bodies (plain, chunked, gzip, cut short, stalled), redirects, the
// proxy from the environment, and streaming into a file with progress.
#include "install/download.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/text_win.hpp"
#include "win/support/test_server.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::pattern_bytes;
using test::server_url;

// Every fixture download maps its progress into LO..HI, so finished downloads are checked against
// HI exactly.
constexpr float LO = 0.2f;
constexpr float HI = 0.6f;
constexpr std::string_view LABEL = "Downloading VELMO";
// Interruptions of a body are framed by INTERRUPTED and TRY_AGAIN, connection failures by
// UNREACHABLE and CHECK_CONNECTION, with the reason in between.
constexpr std::string_view INTERRUPTED = "Download was interrupted: ";
constexpr std::string_view TRY_AGAIN = ". Try again.";
constexpr std::string_view UNREACHABLE = "Couldn't reach the server: ";
constexpr std::string_view CHECK_CONNECTION = ". Check your internet connection.";

// Reads the whole file as bytes; a missing file gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets or clears environment variables for one test and puts them back after.
class EnvironmentOverride {
 public:
  void set(const wchar_t* name, const wchar_t* value) {
    // 32767 wide characters is the largest value an environment variable can hold, so any old
    // value fits.
    std::wstring old(32767, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, old.data(), 32767);
    // A return of 0 means either an empty value or no variable; ERROR_ENVVAR_NOT_FOUND tells the
    // second apart, so an empty but set variable is restored as set.
    saved_.push_back({name, length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND,
                      old.substr(0, length)});
    SetEnvironmentVariableW(name, value);
  }
  ~EnvironmentOverride() {
    // Restores newest first, so a name overridden twice ends with the value saved before the first
    // override; a null value deletes the variable.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      SetEnvironmentVariableW(it->name.c_str(), it->was_set ? it->value.c_str() : nullptr);
  }

 private:
  struct Saved {
    std::wstring name;
    bool was_set;
    std::wstring value;
  };
  std::vector<Saved> saved_;
};

// Clears every proxy variable in both spellings so a proxy on the test machine cannot route these
// requests.
void clear_proxy_variables(EnvironmentOverride& env) {
  for (const wchar_t* name : {L"ALL_PROXY", L"all_proxy", L"HTTPS_PROXY", L"https_proxy",
                              L"HTTP_PROXY", L"http_proxy", L"NO_PROXY", L"no_proxy"})
    env.set(name, nullptr);
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_proxy_variables(env_);
    // The process id in the folder name keeps concurrent test processes from sharing files.
    dir_ = fs::temp_directory_path() /
           (L"velmo-download-test-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    fs::create_directories(dir_, ec);
    ASSERT_FALSE(ec) << ec.message();
    job_ = make_job();
    // A known step and progress of 0.1, below LO, lets tests tell whether a download reported
    // anything at all.
    set_step(job_, 0.1f, "before");
  }
  void TearDown() override {
    std::error_code ec;
    // Errors are ignored so a leftover file cannot fail the test on the way out.
    fs::remove_all(dir_, ec);
  }

  Result<std::uint64_t> download(std::string_view url, const fs::path& dest) {
    return download_to_file(url, dest, job_, LO, HI, LABEL);
  }
  JobProgress progress() const { return copy_job_progress(job_); }

  EnvironmentOverride env_;
  fs::path dir_;
  JobHandle job_;
};

// ---- the request ------------------------------------------------------------------

TEST_F(Download, PlaceholderAddressMakesNoRequestAndNoFile) {
  // The placeholder host is refused before any request is made.
  EXPECT_EQ(http_get("https://downloads.example.com/vels/version.txt").error(), NO_DOWNLOAD_ADDRESS);
  // A part name holding the placeholder: the loopback server would answer 404.
  const std::string part_url = std::string(DOWNLOAD_BASE) + "velmo-part-example.com.zip";
  const fs::path dest = dir_ / L"part.zip";
  auto r = download(part_url, dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "This installer has no download address yet. Set DOWNLOAD_URL in src/install (line "
            "with 'YOUR SERVER').");
  EXPECT_FALSE(fs::exists(dest));
  // The job still shows "before": the refusal reported no progress and created no file.
  EXPECT_EQ(progress().step, "before");
}

TEST_F(Download, FinalStatusFrom400To599IsTheServerAnsweredSentence) {
  for (const std::string path : {"/vels/velmo-no-such-file", "/status/400", "/status/500", "/status/599"}) {
    SCOPED_TRACE(path);
    // The status is taken from the path, e.g. "/status/500".substr(8) is "500"; a missing file
    // under /vels/ gives 404.
    const std::string code = path.starts_with("/vels/") ? "404" : path.substr(8);
    auto r = http_get(server_url(path));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The server answered " + code + ". Check DOWNLOAD_URL.");
    const fs::path dest = dir_ / L"status.bin";
    // download_to_file must give the same sentence as http_get and leave no file behind.
    EXPECT_EQ(download(server_url(path), dest).error(), r.error());
    EXPECT_FALSE(fs::exists(dest));
  }
}

TEST_F(Download, OtherFinalStatusComesBackAsResponse) {
  // A final status outside 400..599 is not an error; the caller gets the response and its body.
  auto r = http_get(server_url("/status/203"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status(), 203);
  EXPECT_EQ(read_body_text(*r).value(), "status 203\n");
}

TEST_F(Download, TenRedirectsAreFollowedAndAnEleventhFails) {
  // Each of the server's three redirect routes is checked: a chain of 10 hops succeeds and a chain
  // of 11 fails with the reach sentence.
  for (const std::string kind : {"/redirect/", "/redirect-rel/", "/redirect-abs/"}) {
    SCOPED_TRACE(kind);
    auto ok = http_get(server_url(kind + "10"));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->status(), 200);
    EXPECT_EQ(read_body_text(*ok).value(), "redirect end\n");
    auto too_many = http_get(server_url(kind + "11"));
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(),
              "Couldn't reach the server: too many redirects (more than 10). Check your internet "
              "connection.");
  }
}

// A hop from https down to plain http is refused, wherever it comes in the chain;
// hops up to https, or that stay on one scheme, are followed.
TEST_F(Download, RedirectFromHttpsToHttpIsRefused) {
  // Every refused chain ends at the plain server's /status/200, and the sentence names that
  // target.
  const std::string refused_target = test::plain_server_url("/status/200");
  for (const std::string& url : {server_url("/to-http/status/200"),
                                server_url("/to-https/to-http/status/200"),
                                test::plain_server_url("/to-https/to-http/status/200")}) {
    SCOPED_TRACE(url);
    auto r = http_get(url);
    ASSERT_FALSE(r) << "answered " << r->status();
    EXPECT_EQ(r.error(), std::string(UNREACHABLE) +
                             "a redirect from https to plain http was refused (" +
                             refused_target + ")" + std::string(CHECK_CONNECTION));
    const fs::path dest = dir_ / L"downgrade.bin";
    EXPECT_EQ(download(url, dest).error(), r.error());
    EXPECT_FALSE(fs::exists(dest));
  }
  // Chains that climb to https or stay on plain http are followed to the end.
  for (const std::string& url : {test::plain_server_url("/to-https/redirect/2"),
                                test::plain_server_url("/redirect/2"),
                                server_url("/to-https/to-https/redirect/1")}) {
    SCOPED_TRACE(url);
    auto r = http_get(url);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_body_text(*r).value(), "redirect end\n");
  }
}

TEST_F(Download, UnreachableServerAndUnknownHostAreTheReachSentence) {
  // Nothing listens on port 1, the .invalid domain never resolves, and the last two are not URLs;
  // each must still give the reach sentence.
  for (const std::string url : {"https://localhost:1/vels/version.txt",
                                "https://velmo-no-such-host.invalid/vels/version.txt",
                                "not a url", ""}) {
    SCOPED_TRACE(url);
    auto r = http_get(url);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(UNREACHABLE)) << r.error();
    EXPECT_TRUE(r.error().ends_with(CHECK_CONNECTION)) << r.error();
    // Requires a non-empty reason between the prefix and the suffix.
    EXPECT_GT(r.error().size(), UNREACHABLE.size() + CHECK_CONNECTION.size()) << r.error();
    EXPECT_FALSE(download(url, dir_ / L"unreachable.bin"));
    EXPECT_FALSE(fs::exists(dir_ / L"unreachable.bin"));
  }
}

TEST_F(Download, UntrustedCertificateIsRefused) {
  auto r = http_get(test::untrusted_server_url("/status/200"));
  ASSERT_FALSE(r) << "answered " << r->status();
  EXPECT_TRUE(r.error().starts_with(UNREACHABLE)) << r.error();
}

// The identification is the program's, passed to the HTTP client, which sends
// whatever it is given.
TEST_F(Download, RequestCarriesOnlyTheClientsDefaultHeaders) {
  // The /headers answer lists the headers it received, each ending in a newline, which the
  // searches below rely on.
  auto r = http_get(server_url("/headers"));
  ASSERT_TRUE(r) << r.error();
  const std::string headers = read_body_text(*r).value();
  EXPECT_NE(headers.find("User-Agent: velmo-installer/1.0\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Accept: */*\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Accept-Encoding: gzip\n"), std::string::npos) << headers;
  EXPECT_EQ(headers.find("Cookie"), std::string::npos) << headers;
  EXPECT_EQ(headers.find("Referer"), std::string::npos) << headers;

  // http_client_get takes the time limit and the User-Agent to send, so the agent is whatever the
  // caller passes.
  auto other = http_client_get(server_url("/headers"), std::chrono::seconds(30), "velmo-test/2");
  ASSERT_TRUE(other) << other.error().text;
  const std::string other_headers = read_body_text(*other).value();
  EXPECT_NE(other_headers.find("User-Agent: velmo-test/2\n"), std::string::npos) << other_headers;
}

TEST_F(Download, HeadersAreLookedUpIgnoringCase) {
  // The served file is fetched through DOWNLOAD_BASE, which these tests expect to point at the
  // loopback server.
  ASSERT_TRUE(test::write_served_file("download-header.txt", "12345"));
  auto r = http_get(std::string(DOWNLOAD_BASE) + "download-header.txt");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->header("content-length"), "5");
  EXPECT_EQ(r->header("CONTENT-LENGTH"), "5");
  EXPECT_EQ(r->header("X-Velmo-Missing"), std::nullopt);
}

// ---- bodies into files ---------------------------------------------------------------

TEST_F(Download, ServedFileArrivesWholeWithProgressAtHi) {
  std::string bytes = pattern_bytes(3'000'001);
  // One changed byte means the comparison passes only if the file's own bytes arrive, not any
  // other copy of the pattern.
  bytes[12345] = 'x';
  ASSERT_TRUE(test::write_served_file("download-whole.bin", bytes));
  const fs::path dest = dir_ / L"whole.bin";
  {
    std::ofstream old(dest, std::ios::binary);
    // The old file is longer than the new one, so a write in place would leave trailing 'o' bytes
    // and fail the comparison.
    old << std::string(5'000'000, 'o');  // replaced, not overwritten in place
  }
  auto r = download(std::string(DOWNLOAD_BASE) + "download-whole.bin", dest);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, bytes.size());
  EXPECT_TRUE(read_file(dest) == bytes);
  EXPECT_EQ(progress().progress, HI);
  EXPECT_EQ(progress().step, LABEL);
}

TEST_F(Download, BodyWithoutLengthCountsAsTotalOne) {
  for (const std::string path : {"/chunked/700000", "/eof/700000"}) {
    SCOPED_TRACE(path);
    // Reset so each path is seen to drive the progress to HI on its own.
    set_step(job_, 0.1f, "before");
    const fs::path dest = dir_ / L"unsized.bin";
    auto r = download(server_url(path), dest);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 700000u);
    EXPECT_TRUE(read_file(dest) == pattern_bytes(700000));
    EXPECT_EQ(progress().progress, HI);
  }
}

// An empty body still creates an empty file, but reports nothing: step and progress keep their
// SetUp values.
TEST_F(Download, EmptyBodyMakesAnEmptyFileAndNoReport) {
  ASSERT_TRUE(test::write_served_file("download-empty.bin", ""));
  const fs::path dest = dir_ / L"empty.bin";
  auto r = download(std::string(DOWNLOAD_BASE) + "download-empty.bin", dest);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 0u);
  ASSERT_TRUE(fs::exists(dest));
  EXPECT_EQ(fs::file_size(dest), 0u);
  EXPECT_EQ(progress().step, "before");
  EXPECT_EQ(progress().progress, 0.1f);
}

TEST_F(Download, GzipBodyIsDecoded) {
  const fs::path dest = dir_ / L"gzip.bin";
  auto r = download(server_url("/gzip/2000000"), dest);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 2000000u);
  EXPECT_TRUE(read_file(dest) == pattern_bytes(2000000));
  EXPECT_EQ(progress().progress, HI);

  // http_get decodes gzip bodies too, not only downloads into files.
  auto text = http_get(server_url("/gzip/100"));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(read_body_text(*text).value(), pattern_bytes(100));
}

// A body cut short, a corrupt gzip stream and a cut gzip stream must each fail the download with
// the interruption sentence, and the partly written file is left on disk.
TEST_F(Download, BrokenBodiesAreInterruptionsAndKeepThePartialFile) {
  for (const std::string path : {"/short/1000000/500000", "/gzip-corrupt/300000", "/gzip-cut/300000"}) {
    SCOPED_TRACE(path);
    const fs::path dest = dir_ / L"broken.bin";
    auto r = download(server_url(path), dest);
    ASSERT_FALSE(r) << "taken for a whole body: " << *r;
    EXPECT_TRUE(r.error().starts_with(INTERRUPTED)) << r.error();
    EXPECT_TRUE(r.error().ends_with(TRY_AGAIN)) << r.error();
    EXPECT_TRUE(fs::exists(dest));

    // The headers still arrive, so http_get succeeds; only reading the body fails.
    auto response = http_get(server_url(path));
    ASSERT_TRUE(response) << response.error();
    EXPECT_FALSE(read_body_text(*response));
  }
}

TEST_F(Download, ContentLengthValues) {
  // "+10" frames the body and counts as the total; a value that is no number
  // leaves the body's end unknown, so the response is refused.
  const fs::path dest = dir_ / L"length.bin";
  // %2B is '+' and %2C is ',' in the URL, so the server sends "+10" here and "1,2" below.
  auto plus = download(server_url("/length/%2B10/10"), dest);
  ASSERT_TRUE(plus) << plus.error();
  EXPECT_EQ(*plus, 10u);
  EXPECT_EQ(progress().progress, HI);
  for (const std::string value : {"abc", "-1", "1%2C2"}) {
    SCOPED_TRACE(value);
    auto r = download(server_url("/length/" + value + "/10"), dest);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(UNREACHABLE)) << r.error();
  }
}

TEST_F(Download, ProgressFollowsTheAnnouncedLength) {
  // 100 of 400 announced bytes arrive, then the connection closes.
  const fs::path dest = dir_ / L"quarter.bin";
  auto r = download(server_url("/short/400/100"), dest);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(INTERRUPTED)) << r.error();
  // 100 of 400 bytes is a quarter, so the progress is 0.2 + 0.25 × 0.4 = 0.3.
  EXPECT_EQ(progress().progress, LO + 0.25f * (HI - LO));
  EXPECT_EQ(progress().step, LABEL);
  EXPECT_EQ(read_file(dest), pattern_bytes(100));
}

// A slow link: the body comes in small pieces with pauses, all within one block.
// Watched from another thread as the window watches the Job, the progress moves
// piece by piece, rising within lo..hi, instead of once when the body is over.
TEST_F(Download, TrickledBodyMovesTheProgressWithinOneBlock) {
  constexpr std::size_t SIZE = 98304;  // 24 pieces of 4 KiB, 40 ms apart
  // Keeping the whole body under half the buffer proves the reports come while one buffer fills,
  // not per full buffer.
  static_assert(SIZE < DOWNLOAD_BUFFER_SIZE / 2);
  const fs::path dest = dir_ / L"trickle.bin";
  std::atomic<bool> done{false};
  // Starts as a failure so r always holds a result even before the worker writes it.
  Result<std::uint64_t> r = fail("not run");
  // The worker downloads while this thread polls every 2 ms, recording each change of progress;
  // done is atomic because both threads touch it.
  std::thread worker([&] {
    r = download(server_url("/trickle/" + std::to_string(SIZE) + "/4096/40"), dest);
    done = true;
  });
  std::vector<JobProgress> seen{progress()};
  auto look = [&] {
    if (JobProgress now = progress(); now.progress != seen.back().progress) seen.push_back(now);
  };
  while (!done) {
    look();
    Sleep(2);
  }
  worker.join();
  // One last look after the join catches a report made between the final poll and the end.
  look();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, SIZE);
  EXPECT_TRUE(read_file(dest) == pattern_bytes(SIZE));
  EXPECT_EQ(progress().progress, HI);

  // Pieces that a busy machine delays may arrive together, and a report may
  // fall between two looks: a third of them is plenty against one report.
  EXPECT_GE(seen.size() - 1, 8u) << "progress reports seen while the body arrived";
  for (std::size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].step, LABEL);
    EXPECT_GE(seen[i].progress, LO);
    EXPECT_LE(seen[i].progress, HI);
    // seen[0] is the SetUp value from before the download, so only the download's own reports are
    // compared with each other.
    if (i > 1) {
      EXPECT_GT(seen[i].progress, seen[i - 1].progress);
    }
  }
}

TEST_F(Download, TimeLimitEndsAStalledBody) {
  const fs::path dest = dir_ / L"stalled.bin";
  const auto start = std::chrono::steady_clock::now();
  // The server sends 300000 of 1000000 bytes and then stalls for 60 s; the 3000 ms limit must end
  // the download long before.
  auto r = download_to_file_within(server_url("/stall/1000000/300000/60"), dest, job_, LO, HI, LABEL,
                                   std::chrono::milliseconds(3000));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(INTERRUPTED)) << r.error();
  EXPECT_LT(elapsed, std::chrono::seconds(20));
  // The lower bound, with 100 ms slack, shows the limit did not fire early.
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
  ASSERT_TRUE(fs::exists(dest));
  // Only bytes sent before the stall can be in the file.
  EXPECT_LE(fs::file_size(dest), 300000u);
}

TEST_F(Download, MissingDestinationFolderIsCouldntWrite) {
  const fs::path dest = dir_ / L"no-such-folder" / L"file.bin";
  auto r = download(server_url("/chunked/10"), dest);
  ASSERT_FALSE(r);
  const std::string prefix = "Couldn't write to " + path_text(dest) + ": ";
  // The sentence names the destination and adds a reason after the colon; the job's step shows no
  // progress was reported.
  EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
  EXPECT_GT(r.error().size(), prefix.size());
  EXPECT_EQ(progress().step, "before");
}

// ---- proxy -------------------------------------------------------------------------

TEST_F(Download, ProxyFromTheEnvironmentIsUsedUnlessBypassed) {
  const std::wstring proxy = widen(test::proxy_url());
  // Returns "ok" or the error sentence, so a failing case shows why.
  auto fetch = [&] {
    auto r = http_get(server_url("/chunked/1000"));
    if (!r) return r.error();
    auto body = read_body_text(*r);
    return body ? std::string("ok") : body.error();
  };
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, std::wstring>> variables;
    bool through_proxy;
  };
  // Port 1 has no listener, so a case that succeeds with a dead proxy set shows the proxy was
  // bypassed, and a tunnel counted with several variables set shows which one was taken.
  const std::vector<Case> cases = {
      {"https_proxy", {{L"HTTPS_PROXY", proxy}}, true},
      {"all_proxy wins", {{L"ALL_PROXY", proxy}, {L"HTTP_PROXY", L"http://127.0.0.1:1"}}, true},
      {"unusable value passed over",
       {{L"ALL_PROXY", L"socks5://127.0.0.1:1"}, {L"HTTPS_PROXY", L"http://user:pw@127.0.0.1:1"},
        {L"HTTP_PROXY", proxy}},
       true},
      {"no_proxy", {{L"HTTPS_PROXY", proxy}, {L"NO_PROXY", L"example.org, localhost"}}, false},
      {"no_proxy star", {{L"HTTPS_PROXY", L"http://127.0.0.1:1"}, {L"no_proxy", L"*"}}, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must open exactly one proxy tunnel or none, measured against the count before it.
    const std::size_t before = test::proxy_tunnel_count();
    {
      // Scoped per case, so its variables are undone before the next case while the fixture's
      // cleared state stays underneath.
      EnvironmentOverride env;
      for (const auto& [name, value] : c.variables) env.set(name, value.c_str());
      EXPECT_EQ(fetch(), "ok");
    }
    EXPECT_EQ(test::proxy_tunnel_count(), before + (c.through_proxy ? 1 : 0));
  }
}

}  // namespace
}  // namespace velmo
