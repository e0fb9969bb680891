// The pages inside the card.
//
// Index
//   1. pure helpers      path cut, percentage, bar width
//   2. actions           the real thread starts and the launcher
//   3. header            badge, mark, name
//   4. pages             one function per Screen
//   5. draw_page
#include "main/pages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "install/constants.hpp"
#include "main/draw.hpp"
#include "main/widgets.hpp"
#include "platform/text.hpp"

#ifdef _WIN32
#include "main/workers_win.hpp"
#include "platform/process_win.hpp"
#endif

namespace velmo {

// ---- 1. pure helpers ----------------------------------------------------------------

namespace {

// Appended after every cut prefix, and returned on its own when not even one character fits before
// it.
constexpr std::string_view ELLIPSIS = "...";

// Byte offsets where each character (Unicode scalar value) of UTF-8 text starts.
std::vector<std::size_t> character_starts(std::string_view text) {
  // A byte starts a character unless its top two bits are 10 (a UTF-8 continuation byte), so a
  // two-byte character records only its first offset.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

}  // namespace

std::string cut_path_text(std::string_view text, float limit,
                          const std::function<float(std::string_view)>& measure) {
  // Text that already fits is returned as is, before any character offsets are computed.
  if (measure(text) <= limit) return std::string(text);
  const std::vector<std::size_t> starts = character_starts(text);
  std::string candidate;
  // K counts the characters kept: the prefix up to starts[k] holds exactly k whole characters, so
  // "abcd" tries "abc...", "ab..." and "a..." in turn. K stops at 1, so an empty prefix is never
  // tried, and empty text runs no round at all.
  for (std::size_t k = starts.empty() ? 0 : starts.size() - 1; k >= 1; --k) {
    // Assigning into the same string reuses its buffer on each shorter try.
    candidate.assign(text.substr(0, starts[k]));
    candidate.append(ELLIPSIS);
    if (measure(candidate) <= limit) return candidate;
  }
  return std::string(ELLIPSIS);
}

std::int32_t progress_percent(float progress) {
  // std::round rounds halves away from zero, so 0.125 gives 12.5 and then 13.
  const float percent = std::round(progress * 100.0f);
  // Checked after rounding because rounding NaN yields NaN, and casting NaN to an integer is
  // undefined.
  if (std::isnan(percent)) return 0;
  // As a float this constant is 2^31, so anything not below it, including infinity, is clamped
  // before the cast, which would be undefined for out-of-range values.
  if (percent >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (percent <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(percent);
}

float progress_bar_width(float progress, float track_width) {
  // The value is clamped to 0..1, so progress 1.5 still fills only the track.
  const float done = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;  // NaN counts as 0
  // A run at 0% still shows an 8-point stub, as wide as the bar's two 4-point corners. For
  // example, 0.01 of a 400-point track gives 4, which is raised to 8.
  return std::max(done * track_width, 8.0f);
}

// ---- 2. actions ---------------------------------------------------------------------

const PageActions& default_page_actions() {
#ifdef _WIN32
  // The function-local static is built once on the first call, and every later call returns the
  // same object. Each lambda moves its argument on into the matching thread starter.
  static const PageActions actions{
      .start_install = [](InstallRequest request) { start_install_thread(std::move(request)); },
      .start_uninstall = [](JobHandle job,
                            bool delete_data) { start_uninstall_thread(std::move(job), delete_data); },
      .start_folder_picker =
          [](FolderPickRequest request) { start_folder_picker_thread(std::move(request)); },
      .start_program =
          [](const std::filesystem::path& program, const std::filesystem::path& working_dir) {
            (void)start_program_at(program, working_dir);  // not reported: the window closes anyway
          },
  };
#else
  // The native build runs no window; its tests pass their own actions.
  static const PageActions actions{
      .start_install = [](InstallRequest) {},
      .start_uninstall = [](JobHandle, bool) {},
      .start_folder_picker = [](FolderPickRequest) {},
      .start_program = [](const std::filesystem::path&, const std::filesystem::path&) {},
  };
#endif
  return actions;
}

namespace {

// The path as text, invalid characters replaced by U+FFFD.
std::string path_display_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  // Windows paths are UTF-16 in wchar_t, so the same buffer is viewed as char16_t for the
  // conversion.
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
#else
  // Native paths are bytes here; going through UTF-16 and back sends both builds through the same
  // UTF-16 to UTF-8 conversion.
  return utf16_to_utf8(utf8_to_utf16(path.native()));
#endif
}

// ---- 3. header ----------------------------------------------------------------------

void draw_header(const ui::Painter& painter, const ui::Rect& card) {
  const float x0 = card.x0, y0 = card.y0;
  // A 40-point rounded badge sits 34 in and 30 down, with the plus centred in it at (54, 50). The
  // texts start at 86, 12 points right of the badge.
  painter.add_mesh(rounded_fan_diagonal({x0 + 34, y0 + 30, x0 + 74, y0 + 70}, 11, CRIMSON, CRIMSON_DARK));
  draw_plus(painter, x0 + 54, y0 + 50, 20, WHITE, 2.4f);
  draw_text(painter, x0 + 86, y0 + 29, "VELMO", FONT_BADGE_NAME, TITLE_TEXT);
  draw_text(painter, x0 + 86, y0 + 52, "LAUNCHER", FONT_BADGE_CAPTION, BODY_TEXT);
}

// ---- 4. pages -----------------------------------------------------------------------

// The content box of a page inside the card.
struct PageFrame {
  // Inset 34 on each side and 94 from the top, below the header. The bottom edge b is the top of
  // the page buttons, which are 40 high and so leave 30 points to the card's edge.
  float l, r, t, b;
  explicit PageFrame(const ui::Rect& card)
      : l(card.x0 + 34), r(card.x1 - 34), t(card.y0 + 94), b(card.y1 - 70) {}
};

// A fresh Job for a new run; the previous one's handle is released.
JobHandle start_new_job(InstallerApp& app) {
  // The caller gets a copy of the handle for the worker, while app.job keeps the other, which
  // progress_page reads.
  app.job = make_job();
  return app.job;
}

void install_form(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const PageFrame& f,
                  const PageActions& actions) {
  draw_text(painter, f.l, f.t, "Install VELMO", FONT_FORM_TITLE, TITLE_TEXT);
  draw_text(painter, f.l, f.t + 40, "Installs VELMO for this account. No administrator needed.",
            FONT_SUBTITLE, BODY_TEXT);
  draw_text(painter, f.l, f.t + 76, "Install to", FONT_LABEL, ACCENT);

  // The box stops 114 short of the right edge, leaving room for the 104-wide Change button and a
  // 10-point gap.
  const ui::Rect box{f.l, f.t + 98, f.r - 114, f.t + 138};
  painter.rect_filled(box, ui::CornerRadius::same(10), FIELD_FILL);
  painter.rect_stroke(box, ui::CornerRadius::same(10), {1.0f, BORDER});

  // Measuring uses the same font as the final layout, so the cut matches what is painted.
  const auto measure = [&ctx](std::string_view text) {
    return ctx.layout_no_wrap(std::string(text), FONT_PATH, BODY_TEXT)->size.x;
  };
  // 28 is 14 points of padding on each side; the text is drawn 14 in from the box's left.
  const std::string shown = cut_path_text(path_display_text(app.install_dir), box.width() - 28, measure);
  const ui::GalleyPtr path = ctx.layout_no_wrap(shown, FONT_PATH, BODY_TEXT);
  // 118 is the middle of the box, which runs from 98 to 138, so the text is centred vertically.
  painter.galley({f.l + 14, f.t + 118 - path->size.y / 2}, path, BODY_TEXT);

  // The button is drawn before the test so it is always painted. While a receiver is pending in
  // picker_reply, clicks are ignored, so only one folder dialog is open at a time.
  if (draw_button(ctx, painter, {f.r - 104, f.t + 98, f.r, f.t + 138}, "Change...",
                  ButtonStyle::Secondary) &&
      !app.picker_reply) {
    auto channel = make_one_shot<FolderReply>();
    // The dialog thread gets the sender, the current folder and the window's repaint signal. The
    // stored receiver is what blocks further clicks.
    actions.start_folder_picker(
        FolderPickRequest{std::move(channel.sender), app.install_dir, ctx.repaint_signal()});
    app.picker_reply.emplace(std::move(channel.receiver));
  }

  draw_toggle(ctx, painter, "desk", f.l, f.t + 162, app.desktop_shortcut, "Desktop shortcut", std::nullopt);

  // Right-aligned at the content's right edge, with its top at the frame's bottom, and at least 96
  // wide.
  if (draw_button(ctx, painter, button_rect(ctx, f.r, f.b, "Install", 96), "Install", ButtonStyle::Primary)) {
    // The job is made before the thread starts, and the screen switches in the same frame, so the
    // next frame's progress page reads this run's job.
    JobHandle job = start_new_job(app);
    actions.start_install(InstallRequest{app.install_dir, std::move(job), app.desktop_shortcut});
    change_screen(app, Screen::of(Screen::Kind::Installing));
  }
}

void progress_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const PageFrame& f,
                   std::string_view title) {
  const JobProgress progress = copy_job_progress(app.job);  // the lock is held for the copy only

  draw_text(painter, f.l, f.t, title, FONT_PROGRESS_TITLE, TITLE_TEXT);
  draw_text(painter, f.l, f.t + 44, progress.step + "...", FONT_BODY, BODY_TEXT);

  const ui::GalleyPtr percent =
      ctx.layout_no_wrap(std::to_string(progress_percent(progress.progress)) + "%", FONT_BODY, BODY_TEXT);
  painter.galley({f.r - percent->size.x, f.t + 44}, percent, BODY_TEXT);

  // The track is 8 high with 4-point corners, the same radius the filled bar uses.
  const ui::Rect track{f.l, f.t + 72, f.r, f.t + 80};
  painter.rect_filled(track, ui::CornerRadius::same(4), FIELD_FILL);
  painter.rect_stroke(track, ui::CornerRadius::same(4), {1.0f, BORDER});

  const float width = progress_bar_width(progress.progress, f.r - f.l);
  painter.add_mesh(rounded_fan_horizontal({f.l, f.t + 72, f.l + width, f.t + 80}, 4, CRIMSON, ACCENT, f.l,
                                          f.r - f.l));
}

void installed_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const PageFrame& f,
                    const PageActions& actions) {
  draw_text(painter, f.l, f.t, "VELMO is installed.", FONT_RESULT_TITLE, TITLE_TEXT);
  draw_text(painter, f.l, f.t + 38, "Launch it now, or find it later in the Start Menu.", FONT_SUBTITLE,
            BODY_TEXT);
  if (draw_button(ctx, painter, button_rect(ctx, f.r, f.b, "Launch VELMO", 96), "Launch VELMO",
                  ButtonStyle::Primary)) {
    // The launcher is started from the install folder with that folder as its working directory,
    // and the window is closed on the same click whether or not it started.
    actions.start_program(app.install_dir / std::filesystem::path(std::u16string(LAUNCHER_EXE)),
                          app.install_dir);
    ctx.send_close();
  }
}

void uninstall_form(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const PageFrame& f,
                    const PageActions& actions) {
  draw_text(painter, f.l, f.t, "Uninstall VELMO", FONT_FORM_TITLE, TITLE_TEXT);
  const ui::GalleyPtr description = ctx.layout_wrapped(
      "Removes VELMO from this computer. Your worlds and the game's folder stay.", FONT_SUBTITLE, BODY_TEXT,
      f.r - f.l);
  painter.galley({f.l, f.t + 40}, description, BODY_TEXT);

  // The wrapped description's height sets the toggle's y, so a longer text pushes the toggle down
  // instead of overlapping it.
  draw_toggle(ctx, painter, "data", f.l, f.t + 40 + description->size.y + 26, app.delete_launcher_data,
              "Also delete the launcher's data",
              "Game builds, servers made in the launcher, settings, skins.");

  // Uninstall is placed first because Cancel's right edge is 10 points left of Uninstall's left
  // edge.
  const ui::Rect uninstall = button_rect(ctx, f.r, f.b, "Uninstall", 104);
  const ui::Rect cancel = button_rect(ctx, uninstall.x0 - 10, f.b, "Cancel", 96);
  if (draw_button(ctx, painter, cancel, "Cancel", ButtonStyle::Secondary)) ctx.send_close();
  if (draw_button(ctx, painter, uninstall, "Uninstall", ButtonStyle::Danger)) {
    // The new job and the data choice go to the worker before the screen switches to the progress
    // page.
    actions.start_uninstall(start_new_job(app), app.delete_launcher_data);
    change_screen(app, Screen::of(Screen::Kind::Uninstalling));
  }
}

void uninstalled_page(ui::Context& ctx, const ui::Painter& painter, const PageFrame& f) {
  draw_text(painter, f.l, f.t, "VELMO was removed.", FONT_RESULT_TITLE, TITLE_TEXT);
  draw_text(painter, f.l, f.t + 38, "You can close this window.", FONT_SUBTITLE, BODY_TEXT);
  if (draw_button(ctx, painter, button_rect(ctx, f.r, f.b, "Close", 96), "Close", ButtonStyle::Secondary)) {
    ctx.send_close();
  }
}

void error_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const PageFrame& f) {
  draw_text(painter, f.l, f.t, "Something went wrong.", FONT_RESULT_TITLE, TITLE_TEXT);
  // The message is wrapped to the content width in the warning colour, so long system errors stay
  // inside the card.
  const ui::GalleyPtr message = ctx.layout_wrapped(app.screen.message, FONT_BODY, WARNING, f.r - f.l);
  painter.galley({f.l, f.t + 40}, message, WARNING);

  const bool from_install = app.screen.from_install;
  const ui::Rect close = button_rect(ctx, f.r, f.b, "Close", 96);
  if (draw_button(ctx, painter, close, "Close", ButtonStyle::Secondary)) ctx.send_close();
  // The && means Try again is neither drawn nor clickable after a failed uninstall.
  if (from_install &&
      draw_button(ctx, painter, button_rect(ctx, close.x0 - 10, f.b, "Try again", 104), "Try again",
                  ButtonStyle::Primary)) {
    change_screen(app, Screen::of(Screen::Kind::InstallForm));  // folder and toggles stay
  }
}

}  // namespace

// ---- 5. draw_page -------------------------------------------------------------------

void draw_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const ui::Rect& card) {
  // Uses the actions from default_page_actions, which on Windows start real threads and processes.
  draw_page(app, ctx, painter, card, default_page_actions());
}

void draw_page(InstallerApp& app, ui::Context& ctx, const ui::Painter& painter, const ui::Rect& card,
               const PageActions& actions) {
  // The header is painted for every screen, before the page.
  draw_header(painter, card);
  const PageFrame frame(card);
  switch (app.screen.kind) {
    case Screen::Kind::InstallForm:
      install_form(app, ctx, painter, frame, actions);
      break;
    // Installing and removing share one progress page and differ only in the title.
    case Screen::Kind::Installing:
      progress_page(app, ctx, painter, frame, "Installing VELMO");
      break;
    case Screen::Kind::Uninstalling:
      progress_page(app, ctx, painter, frame, "Removing VELMO");
      break;
    case Screen::Kind::Installed:
      installed_page(app, ctx, painter, frame, actions);
      break;
    case Screen::Kind::UninstallForm:
      uninstall_form(app, ctx, painter, frame, actions);
      break;
    case Screen::Kind::Uninstalled:
      uninstalled_page(ctx, painter, frame);
      break;
    case Screen::Kind::Error:
      error_page(app, ctx, painter, frame);
      break;
  }
}

}  // namespace velmo
