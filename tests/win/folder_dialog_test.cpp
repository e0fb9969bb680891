// The folder dialog without showing it: its start folder, and the answer and
// repaint request that every failure still sends.
#include "main/folder_dialog_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "main/channel.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Builds a folder name under the system temp folder that includes the process id, so separate test
// processes never share or delete each other's folder.
fs::path temp_root() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, buffer);
  return fs::path(buffer) / ("velmo-folder-dialog-" + std::to_string(GetCurrentProcessId()));
}

TEST(FolderDialogStart, ParentOfTheInstallFolderWhenItExists) {
  const fs::path root = temp_root();
  std::error_code ec;
  fs::create_directories(root / "Games", ec);
  ASSERT_FALSE(ec);
  const std::wstring games = (root / "Games").wstring();
  std::wstring games_slashes = games;
  // The same path with forward slashes; that case expects the start folder back in the separators
  // it was given.
  std::replace(games_slashes.begin(), games_slashes.end(), L'\\', L'/');

  struct Case {
    const char* name;
    fs::path install_dir;
    std::optional<std::wstring> start;
  };
  // The start is the install folder's parent, and only when that parent exists. Trailing
  // separators and the verbatim prefix do not change which parent is found, while drive roots,
  // share roots and bare names give no start at all.
  const Case cases[] = {
      {"existing parent", root / "Games" / "Velmo", games},
      {"trailing separator", fs::path(games + L"\\Velmo\\"), games},
      {"trailing separators", fs::path(games + L"\\Velmo\\\\"), games},
      {"forward slashes", fs::path(games_slashes + L"/Velmo/"), games_slashes},
      {"verbatim prefix removed", fs::path(L"\\\\?\\" + games + L"\\Velmo"), games},
      {"verbatim with a trailing separator", fs::path(L"\\\\?\\" + games + L"\\Velmo\\"), games},
      {"folder in a drive root", fs::path(L"C:\\Velmo\\"), L"C:\\"},
      {"verbatim folder in a drive root", fs::path(L"\\\\?\\C:\\Velmo"), L"C:\\"},
      {"parent missing", root / "Missing" / "Velmo", std::nullopt},
      {"drive root has no parent", fs::path(L"C:\\"), std::nullopt},
      {"verbatim drive root has no parent", fs::path(L"\\\\?\\C:\\"), std::nullopt},
      {"share root has no parent", fs::path(L"\\\\server\\share\\"), std::nullopt},
      {"bare name has no parent", fs::path(L"Velmo"), std::nullopt},
  };
  // The case name after << tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(folder_dialog_start(c.install_dir), c.start) << c.name;
  // The error_code overload keeps a failed cleanup from throwing out of the test.
  fs::remove_all(root, ec);
}

// Counts repaint requests and records whether the answer was already in the
// channel when the request came.
struct RecordingSignal : ui::RepaintSignal {
  // Set before the picker runs; request_repaint reads from it, so it must outlive the pick.
  OneShotReceiver<FolderReply>* receiver = nullptr;
  std::atomic<int> requests{0};
  std::optional<FolderReply> seen;
  void request_repaint() override {
    ++requests;
    // Reading the channel at repaint time shows whether the answer was already sent when the
    // repaint was asked for.
    seen = receiver->try_receive();
  }
};

// Runs the picker on a thread already in the multi-threaded apartment, which
// cannot enter a single-threaded one: CoInitializeEx fails and no dialog is shown.
void pick_on_multithreaded_thread(FolderPickRequest request) {
  // Capturing request by reference holds because join waits before the function returns; a failed
  // ASSERT only leaves the lambda, so the picker is then not run.
  std::thread worker([&request] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    pick_install_folder(std::move(request));
    CoUninitialize();
  });
  worker.join();
}

TEST(PickInstallFolder, ComThatCannotStartAnswersNoneThenAsksForAFrame) {
  auto channel = make_one_shot<FolderReply>();
  auto signal = std::make_shared<RecordingSignal>();
  signal->receiver = &channel.receiver;
  FolderPickRequest request{std::move(channel.sender), fs::path(L"C:\\Games\\Velmo"), signal};

  pick_on_multithreaded_thread(std::move(request));

  EXPECT_EQ(signal->requests.load(), 1);
  ASSERT_TRUE(signal->seen.has_value()) << "the answer must be sent before the repaint request";
  EXPECT_EQ(*signal->seen, FolderReply());
  // A count of one means the picker released its copy of the signal once it was done.
  EXPECT_EQ(signal.use_count(), 1) << "the request gives up its context handle";
}

TEST(PickInstallFolder, AnswerToAClosedWindowIsDropped) {
  auto channel = make_one_shot<FolderReply>();
  auto signal = std::make_shared<RecordingSignal>();
  // A receiver from an unrelated channel gives request_repaint something to read, since the
  // request's own receiver is destroyed below.
  OneShotReceiver<FolderReply> unused = make_one_shot<FolderReply>().receiver;
  signal->receiver = &unused;
  FolderPickRequest request{std::move(channel.sender), fs::path(L"C:\\Games\\Velmo"), signal};
  { auto gone = std::move(channel.receiver); }  // the window's end is gone

  // Sending to the closed end must not fail the pick, and exactly one repaint is still asked for.
  pick_on_multithreaded_thread(std::move(request));
  EXPECT_EQ(signal->requests.load(), 1);
}

}  // namespace
}  // namespace velmo
