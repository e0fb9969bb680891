// run_install, step by step:
//   folder -> version text -> launcher download, check and replace -> version.txt
//   -> uninstaller copy -> uninstall entry -> shortcuts -> optional parts -> Done.
// The first failure ends the run; see run_install at the bottom.
#include "install/install.hpp"

#include <windows.h>

#include <utility>
#include <vector>

#include "install/constants.hpp"
#include "install/download.hpp"
#include "install/launcher_data.hpp"
#include "install/minecraft.hpp"
#include "install/remove_tree.hpp"
#include "install/shortcuts.hpp"
#include "install/uninstall_entry.hpp"
#include "platform/files_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/paths_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string fetch_version() {
  auto response = http_get(VERSION_URL);
  if (!response) return std::string(DEFAULT_VERSION);
  return version_from_body(read_body_text(*response));
}

// Up to the first two bytes of the file; nothing when it can't be opened or read.
std::string first_two_bytes(const fs::path& path) {
  unique_file file(CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  char buffer[2];
  DWORD total = 0;
  while (total < sizeof(buffer)) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer + total, sizeof(buffer) - total, &got, nullptr) || got == 0) {
      break;
    }
    total += got;
  }
  return std::string(buffer, total);
}

// The launcher: downloaded into kovrun.exe.part, checked, then put in place.
Result<std::uint64_t> fetch_launcher(const fs::path& dir, const JobHandle& job) {
  const fs::path launcher = dir / to_wide(LAUNCHER_EXE);
  const fs::path part = dir / (to_wide(LAUNCHER_EXE) + L".part");

  auto bytes = download_to_file(LAUNCHER_URL, part, job, 0.08f, 0.60f, "Downloading VELMO");
  if (!bytes) return fail(bytes.error());

  if (!launcher_looks_valid(*bytes, first_two_bytes(part))) {
    (void)remove_file(part);
    return fail(std::string(LAUNCHER_REFUSED));
  }

  if (path_exists(launcher) && !remove_file(launcher)) {
    return fail(std::string(PRODUCT_NAME) + " seems to be running. Close it and try again.");
  }
  if (!MoveFileExW(part.c_str(), launcher.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return fail("Couldn't finish writing the launcher: " + last_os_error_text());
  }
  return *bytes;
}

// The running program becomes the folder's uninstall.exe, unless it
// already is that file.
Status add_uninstaller(const fs::path& dir) {
  auto exe = current_exe_path();
  if (!exe) return fail(exe.error());
  const fs::path uninstaller = dir / to_wide(UNINSTALLER_EXE);
  if (same_path(*exe, uninstaller)) return {};
  (void)remove_file(uninstaller);  // usually there is none
  if (!CopyFileW(exe->c_str(), uninstaller.c_str(), FALSE)) {
    return fail("Couldn't add the uninstaller: " + last_os_error_text());
  }
  return {};
}

// The links: the Start-menu link first, then the desktop link when chosen.
Status write_links(const fs::path& dir, bool desktop_shortcut, const KnownFolderLookup& lookup) {
  const std::vector<fs::path> links = shortcut_paths(lookup);
  // The list holds the desktop link first when the desktop resolves, then the
  // Start-menu link when the roaming folder does.
  const bool has_desktop = !links.empty() && lookup(KnownFolder::Desktop).has_value();
  const fs::path* desktop = has_desktop ? &links.front() : nullptr;
  const fs::path* start_menu =
      links.size() > (has_desktop ? 1u : 0u) ? &links.back() : nullptr;

  const fs::path launcher = dir / to_wide(LAUNCHER_EXE);
  if (start_menu != nullptr) {
    if (auto written = write_shortcut(*start_menu, launcher, dir); !written) return written;
  }
  if (desktop_shortcut && desktop != nullptr) {
    if (auto written = write_shortcut(*desktop, launcher, dir); !written) return written;
  }
  return {};
}

Status install_steps(const InstallRequest& request, const JobHandle& job,
                     const KnownFolderLookup& lookup) {
  const fs::path& dir = request.install_dir;

  set_step(job, 0.04f, "Creating folder");
  if (auto created = create_folder_chain(dir); !created) {
    return fail("Couldn't create " + path_text(dir) + ": " + created.error());
  }
  step_pause();

  const std::string version = fetch_version();
  auto launcher_bytes = fetch_launcher(dir, job);
  if (!launcher_bytes) return fail(launcher_bytes.error());
  step_pause();

  // A version file that can't be written is no reason to stop.
  (void)write_whole_file(dir / L"version.txt", version + "\n");

  set_step(job, 0.74f, "Adding the uninstaller");
  if (auto added = add_uninstaller(dir); !added) return added;
  if (auto entry = write_uninstall_entry(dir, version, *launcher_bytes); !entry) return entry;
  step_pause();

  set_step(job, 0.86f, "Creating shortcuts");
  if (auto links = write_links(dir, request.desktop_shortcut, lookup); !links) return links;
  step_pause();

  // The optional parts report their own steps and never fail the run.
  install_minecraft_files(job, lookup);
  install_game_package(job, lookup);
  set_step(job, 1.0f, "Done");
  return {};
}

}  // namespace

void run_install(InstallRequest request) { run_install(std::move(request), known_folder_path); }

void run_install(InstallRequest request, const KnownFolderLookup& lookup) {
  JobHandle job = std::move(request.job);
  Status result = install_steps(request, job, lookup);
  finish_job(std::move(job), std::move(result));
}

}  // namespace velmo
