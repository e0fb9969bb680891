// The launcher data folder, tar, the game package and settings.json.
//
//   1. Helpers        – temporary paths, standard error
//   2. Data folder    – launcher_data_dir
//   3. Unpacking      – unpack_zip
//   4. Settings       – update_launcher_settings
//   5. Game package   – install_game_package
#include "install/launcher_data.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "install/constants.hpp"
#include "install/download.hpp"
#include "install/remove_tree.hpp"
#include "install/settings_json.hpp"
#include "install/unpack.hpp"
#include "platform/files.hpp"
#include "platform/files_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {
namespace fs = std::filesystem;

// ---- 1. Helpers -------------------------------------------------------------------

Result<fs::path> temporary_file_path(std::string_view name) {
  // The buffer starts with room for MAX_PATH plus the terminator. GetTempPathW returns the
  // characters written without the terminator, or the size needed with it when the buffer is too
  // small.
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length > folder.size()) {  // too small: LENGTH is the size needed
    folder.resize(length);
    length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  }
  // Zero means the call failed, and a length still above the size after the retry is also treated
  // as failure; the resize drops the terminator.
  if (length == 0 || length > folder.size()) return fail(last_os_error_text());
  folder.resize(length);
  return fs::path(folder) / widen(name);
}

namespace {

// Standard error may be missing (a windowed start) or refuse the write (a closed
// pipe); either way the line is dropped.
void write_standard_error(std::string_view text) {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  // With no handle or an invalid one, the line is dropped silently.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!text.empty()) {
    DWORD written = 0;
    // Each call writes at most 1 MiB so the size fits a DWORD. A partial write loops on the rest,
    // and zero bytes written ends the loop instead of spinning.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

void skip_optional_step(const JobHandle& job, std::string_view what, std::string_view sentence) {
  // The bar goes to 0.97 with "Done", so the window shows no failure; the reason goes only to
  // standard error.
  set_step(job, 0.97f, "Done");
  std::string line = "VELMO installer: ";
  line += what;
  line += " skipped: ";
  line += sentence;
  line += '\n';
  write_standard_error(line);
}

// ---- 2. Data folder ---------------------------------------------------------------

Result<fs::path> launcher_data_dir(const KnownFolderLookup& lookup) {
  // The folder lookup is injected, and a missing roaming folder fails before anything is created.
  const std::optional<fs::path> roaming = lookup(KnownFolder::RoamingAppData);
  if (!roaming) return fail("Couldn't find your user folder.");
  fs::path dir = *roaming / fs::path(to_wide(LAUNCHER_DATA_FOLDER));
  if (auto created = create_folder_chain(dir); !created)
    return fail("Couldn't create " + path_text(dir) + ": " + created.error());
  return dir;
}

// ---- 3. Unpacking -----------------------------------------------------------------

std::expected<std::uint32_t, UnpackError> unpack_zip(const fs::path& zip, const fs::path& target,
                                                     const ShortPathLookup& short_path) {
  // These are the three checks tar_call_for uses to choose a passable form for each path: the ANSI
  // code page test, the short-path lookup and an ordinal compare that ignores case.
  const TarPathChecks checks{survives_ansi_code_page, short_path, equals_ordinal_ignore_case};
  Result<TarCall> call = tar_call_for(as_u16(zip.native()), as_u16(target.native()), checks);
  // A path with no passable form fails before tar starts, as PathNotPassable; failing to find,
  // start or wait for tar becomes TarNotRun.
  if (!call) return std::unexpected(UnpackError{UnpackError::Kind::PathNotPassable, call.error()});
  // tar runs in the working directory that tar_call_for picked, with no console window.
  Result<std::uint32_t> code = run_program_and_wait(
      u"tar", call->args, {.no_window = true, .working_dir = make_path(call->working_dir)});
  if (!code) return std::unexpected(UnpackError{UnpackError::Kind::TarNotRun, code.error()});
  // A nonzero exit code is still returned as a value; each caller decides what it means.
  return *code;
}

// ---- 4. Settings ------------------------------------------------------------------

Status update_launcher_settings(const fs::path& versions_dir, const fs::path& minecraft_dir) {
  // settings.json sits in the parent of VERSIONS_DIR, which is the launcher data folder when
  // called from the game step.
  const fs::path settings = versions_dir.parent_path() / L"settings.json";
  // A missing or unreadable file passes nullopt, so updated_settings_text starts from nothing; the
  // read bytes are viewed as chars without a copy.
  const auto old_bytes = read_whole_file(settings);
  const std::string text = updated_settings_text(
      old_bytes ? std::optional<std::string_view>(std::string_view(
                      reinterpret_cast<const char*>(old_bytes->data()), old_bytes->size()))
                : std::nullopt,
      GAME_BUILD_ID,
      path_text(minecraft_dir));
  // Written beside the file and moved over it, so that a failed write (a full
  // disk) never leaves the launcher's settings cut short.
  const fs::path staged = settings.parent_path() /
                          (L"settings.json.velmo-" + std::to_wstring(GetCurrentProcessId()) + L".tmp");
  // The staged name carries the process id, so two installers running at once don't write the same
  // temporary file.
  Status written = write_whole_file(staged, text);
  // The move happens only after a complete write, and MOVEFILE_REPLACE_EXISTING puts it over an
  // existing settings.json.
  if (written && !MoveFileExW(staged.c_str(), settings.c_str(), MOVEFILE_REPLACE_EXISTING))
    written = fail(last_os_error_text());
  // On either failure the staged file is removed and the existing settings.json is left untouched.
  if (!written) {
    (void)remove_file(staged);
    return fail("Couldn't write " + path_text(settings) + ": " + written.error());
  }
  return {};
}

// ---- 5. Game package --------------------------------------------------------------

namespace {

// Removes the step's temporary files on every way out; the normal path has
// already removed them.
struct TemporaryFiles {
  fs::path part;
  fs::path zip;
  // Removing a file that is already gone, as on success, is ignored.
  ~TemporaryFiles() {
    (void)remove_file(part);
    (void)remove_file(zip);
  }
};

Status game_package_steps(const JobHandle& job, const KnownFolderLookup& lookup,
                          const ShortPathLookup& short_path) {
  Result<fs::path> data_dir = launcher_data_dir(lookup);
  if (!data_dir) return fail(data_dir.error());
  const fs::path versions = *data_dir / L"versions";
  // The package itself has to carry this marker inside the build folder; finding it means an
  // earlier run finished, so the whole step is skipped.
  const fs::path marker = versions / widen(GAME_BUILD_ID) / L".installed";
  std::error_code ec;
  // If is_regular_file reports an error, the marker counts as absent and the package is fetched
  // again.
  if (fs::is_regular_file(marker, ec)) return {};

  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string part_name = "velmo-game-" + id + ".part";
  Result<fs::path> part = temporary_file_path(part_name);
  if (!part) return fail("Couldn't write to " + part_name + ": " + part.error());
  // temp is built as soon as the part path resolves, so every later return removes both the .part
  // and .zip files.
  const TemporaryFiles temp{*part, part->parent_path() / widen("velmo-game-" + id + ".zip")};

  // This download fills 0.965 to 0.99 of the bar, above the Minecraft parts' slices, which end at
  // 0.945.
  if (auto got = download_to_file(GAME_PACKAGE_URL, temp.part, job, 0.965f, 0.99f, "Installing game files");
      !got)
    return fail(got.error());

  const std::uintmax_t size = fs::file_size(temp.part, ec);
  // A size that can't be read is treated like a short one; for example, a 1048575-byte download is
  // refused and a 1048576-byte one accepted.
  if (ec || size < MIN_GAME_DOWNLOAD_BYTES) {
    (void)remove_file(temp.part);
    return fail("The game download is too small; check GAME_URL on the server.");
  }
  // The file is renamed to .zip only after the size check, so the zip name always holds a download
  // that passed it.
  if (!MoveFileExW(temp.part.c_str(), temp.zip.c_str(), MOVEFILE_REPLACE_EXISTING))
    return fail("Disk error: " + last_os_error_text());

  set_step(job, 0.993f, "Unpacking game files");
  if (auto created = create_folder_chain(versions); !created)
    return fail("Couldn't create " + path_text(versions) + ": " + created.error());

  // tar unpacks straight into versions, so the package must hold a GAME_BUILD_ID folder containing
  // .installed.
  const auto code = unpack_zip(temp.zip, versions, short_path);
  if (!code) return fail(unpack_failure_sentence("the game files", code.error()));
  (void)remove_file(temp.zip);
  // The zip is removed before the exit code is judged, so an unpack with a nonzero exit code still
  // frees the space.
  if (*code != 0) return fail("Couldn't unpack the game files.");

  // The marker is checked again after unpacking to confirm this build arrived, and only then is
  // settings.json pointed at it.
  if (!fs::is_regular_file(marker, ec))
    return fail("The game package didn't contain " + std::string(GAME_BUILD_ID) + "/.");
  return update_launcher_settings(versions, *data_dir / L"minecraft");
}

}  // namespace

void install_game_package(const JobHandle& job, const KnownFolderLookup& lookup,
                          const ShortPathLookup& short_path) {
  // Every failure here, settings.json included, becomes a skip line rather than an install error.
  if (Status done = game_package_steps(job, lookup, short_path); !done)
    skip_optional_step(job, "game package", done.error());
}

}  // namespace velmo
