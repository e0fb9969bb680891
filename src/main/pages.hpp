// The pages painted inside the card: the header, the seven pages and what their
// buttons and toggles do (runs, the folder dialog, the launcher, closing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "install/install.hpp"
#include "install/job.hpp"
#include "main/app.hpp"
#include "main/folder_dialog_win.hpp"
#include "platform/ui/ui.hpp"

namespace velmo {

// What the pages start outside the window: the worker and dialog threads and the
// launcher. The real ones start detached threads and a process; tests pass their
// own.
struct PageActions {
  std::function<void(InstallRequest)> start_install;
  std::function<void(JobHandle job, bool delete_launcher_data)> start_uninstall;
  std::function<void(FolderPickRequest)> start_folder_picker;
  // Starts PROGRAM without arguments in WORKING_DIR, not waited for; its failure is ignored.
  std::function<void(const std::filesystem::path& program, const std::filesystem::path& working_dir)>
      start_program;
};

// The real actions (Windows); in the native build they do nothing.
const PageActions& default_page_actions();

// Paints the current page into CARD with PAINTER (the card's opacity) and carries
// out its buttons.
void draw_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const ui::Rect& card);
void draw_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const ui::Rect& card,
               const PageActions& actions);

// ---- pure helpers ---------------------------------------------------------------------

// The install folder as shown in the path box: whole when it measures at most
// LIMIT; else the longest beginning of whole characters followed by "..." that
// fits; else "..." alone.
std::string cut_path_text(std::string_view text, float limit,
                          const std::function<float(std::string_view)>& measure);

// Progress as a whole percentage: progress × 100 in 32-bit float, rounded half
// away from zero, saturated to a 32-bit integer (NaN gives 0).
std::int32_t progress_percent(float progress);

// The progress bar's width: the done part of the track, never under 8 points.
float progress_bar_width(float progress, float track_width);

}  // namespace velmo
