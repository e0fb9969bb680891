// run_uninstall: program path -> install folder -> shortcuts -> uninstall entry
// -> launcher data (when asked) -> the install folder's files -> Done.
// Nothing here follows a link: see remove_tree.
#include "install/uninstall.hpp"

#include <windows.h>

#include <string>
#include <utility>

#include "install/constants.hpp"
#include "install/folder_name.hpp"
#include "install/remove_tree.hpp"
#include "install/self_delete.hpp"
#include "install/shortcuts.hpp"
#include "install/uninstall_entry.hpp"
#include "platform/paths.hpp"
#include "platform/paths_win.hpp"
#include "platform/process_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

namespace fs = std::filesystem;

std::u16string_view text_of(const fs::path& path) { return as_u16(path.native()); }

bool has_launcher_folder_name(const fs::path& path) {
  const auto last = last_path_component(text_of(path));
  return last && equals_ordinal_ignore_case(*last, LAUNCHER_DATA_FOLDER);
}

Status delete_failed(const fs::path& path, const std::string& error) {
  return fail("Couldn't delete " + path_text(path) + ": " + error);
}

// The launcher's data, but never the Minecraft folder: in the roaming "kovrun"
// folder every entry except "minecraft" goes; the local "kovrun" folder goes whole.
// A roaming "kovrun" that is a link is left as it is: its contents live elsewhere,
// Minecraft folder included.
Status remove_launcher_data(const KnownFolderLookup& lookup) {
  if (auto roaming = lookup(KnownFolder::RoamingAppData)) {
    const fs::path data = *roaming / to_wide(LAUNCHER_DATA_FOLDER);
    const Result<EntryAttributes> found = entry_attributes(data);
    if (found && entry_kind(*found) == EntryKind::Folder &&
        has_launcher_folder_name(data)) {
      for (const FolderEntry& entry : list_folder(data)) {
        if (equals_ordinal_ignore_case(as_u16(entry.name), u"minecraft")) continue;
        const fs::path path = data / entry.name;
        if (auto removed = remove_tree(path, entry.attributes); !removed) {
          return delete_failed(path, removed.error());
        }
      }
    }
  }
  if (auto local = lookup(KnownFolder::LocalAppData)) {
    const fs::path data = *local / to_wide(LAUNCHER_DATA_FOLDER);
    const Result<EntryAttributes> found = entry_attributes(data);
    if (found && has_launcher_folder_name(data)) {
      if (auto removed = remove_tree(data, *found); !removed) {
        return delete_failed(data, removed.error());
      }
    }
  }
  return {};
}

// The folder step. A folder named like the product is emptied but for the running
// program; from any other folder only the launcher goes.
Status remove_install_files(const fs::path& program, const fs::path& dir) {
  const bool program_inside = path_within(program, dir);
  if (!is_product_folder_name(text_of(dir))) {
    (void)remove_file(dir / to_wide(LAUNCHER_EXE));
    if (program_inside) store_pending_self_delete({program, {}});
    return {};
  }
  for (const FolderEntry& entry : list_folder(dir)) {
    const fs::path path = dir / entry.name;
    if (same_path(path, program)) continue;
    if (!remove_tree(path, entry.attributes)) {
      return fail("Couldn't remove " + path_text(path) + ". Is " + std::string(PRODUCT_NAME) +
                  " still running?");
    }
  }
  if (program_inside) {
    // The folder goes once it is empty, with a plain rmdir after this program has
    // ended; a read-only folder would refuse that.
    (void)clear_read_only(dir);
    store_pending_self_delete({program, dir});
  }
  return {};
}

Status uninstall_steps(const JobHandle& job, bool delete_launcher_data,
                       const KnownFolderLookup& lookup) {
  auto program = current_exe_path();
  if (!program) return fail(program.error());
  const auto dir = uninstall_folder(registered_install_dir(), *program);
  if (!dir) return fail("Couldn't find the install folder.");

  set_step(job, 0.10f, "Removing shortcuts");
  for (const fs::path& link : shortcut_paths(lookup)) (void)remove_file(link);
  step_pause();

  set_step(job, 0.30f, "Removing registry entry");
  delete_uninstall_entry();
  step_pause();

  if (delete_launcher_data) {
    set_step(job, 0.50f, "Deleting launcher data");
    if (auto removed = remove_launcher_data(lookup); !removed) return removed;
    step_pause();
  }

  set_step(job, 0.75f, "Removing files");
  if (auto removed = remove_install_files(*program, *dir); !removed) return removed;
  step_pause();

  set_step(job, 1.0f, "Done");
  return {};
}

}  // namespace

std::optional<fs::path> uninstall_folder(const std::optional<fs::path>& registered,
                                         const fs::path& program) {
  if (registered && !registered->empty() && registered->is_absolute()) return *registered;
  fs::path parent = program.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

void run_uninstall(JobHandle job, bool delete_launcher_data) {
  run_uninstall(std::move(job), delete_launcher_data, known_folder_path);
}

void run_uninstall(JobHandle job, bool delete_launcher_data, const KnownFolderLookup& lookup) {
  Status result = uninstall_steps(job, delete_launcher_data, lookup);
  finish_job(std::move(job), std::move(result));
}

}  // namespace velmo
