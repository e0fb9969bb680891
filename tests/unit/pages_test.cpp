/*
 * Covers the page helpers and the pages themselves. The pure helpers are checked with made-up
 * width measures: cut_path_text shortens a path with "..." to fit a limit without splitting
 * characters, and progress_percent and progress_bar_width turn progress into a percent and a bar
 * width. PageTest then paints draw_page into a hand-driven toolkit context in 960x640 frames,
 * clicks buttons placed with button_rect on each card, and checks what the recorded PageActions
 * were asked to start and how the app's screen, job and fields changed.
 */
#include "main/pages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "main/app.hpp"
#include "main/widgets.hpp"
#include "platform/text.hpp"

namespace velmo {
namespace {

// Ten points per character, one per full stop: "..." is narrow, so the cut
// shows how many characters fit and never mistakes bytes for characters.
float test_width(std::string_view text) {
  float width = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a multi-byte character adds its
    // width once.
    if ((c & 0xC0) == 0x80) continue;
    width += c == '.' ? 1.0f : 10.0f;
  }
  return width;
}

// Ten points per byte: a cut inside a multi-byte character would measure
// differently from a cut between characters.
float byte_width(std::string_view text) {
  float width = 0;
  for (unsigned char c : text) width += c == '.' ? 1.0f : 10.0f;
  return width;
}

TEST(PathCut, Table) {
  struct Case {
    const char* name;
    std::string text;
    float limit;
    float (*measure)(std::string_view);
    std::string shown;
  };
  // "ABCDEFG" measures 70 > 69, while "ABCDEF..." measures 63; "C:\Us..." is 5 * 10 + 3 = 53,
  // exactly its limit; "A..." is 13 > 12, so only "..." is left; the empty text is 0 > -1 and so
  // is cut too.
  const Case cases[] = {
      {"fits with room", "C:\\abc", 100, test_width, "C:\\abc"},
      {"width equal to the limit shows whole", "C:\\abc", 60, test_width, "C:\\abc"},
      {"slightly wider drops one character", "ABCDEFG", 69, test_width, "ABCDEF..."},
      {"much wider keeps the beginning", "C:\\Users\\u1\\AppData", 53, test_width, "C:\\Us..."},
      {"one character that does not fit", "A", 5, test_width, "..."},
      {"empty text with a negative limit", "", -1, test_width, "..."},
      {"no candidate fits", "ABC", 12, test_width, "..."},
      {"two-byte characters cut whole", "\xC3\xA9\xC3\xA9\xC3\xA9", 45, byte_width,
       "\xC3\xA9\xC3\xA9..."},
      {"four-byte character kept whole", "a\xF0\x9F\x98\x80" "b", 25, test_width,
       "a\xF0\x9F\x98\x80..."},
      {"cyrillic folder cut between characters",
       "C:\\\xD0\xA1\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82\\Velmo", 53, test_width,
       "C:\\\xD0\xA1\xD0\xBF..."},
  };
  for (const Case& c : cases) {
    const std::string shown = cut_path_text(c.text, c.limit, c.measure);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_TRUE(is_valid_utf8(shown)) << c.name;
  }
}

TEST(PathCut, MeasuresCandidatesFromLongestDown) {
  std::vector<std::string> measured;
  const auto measure = [&](std::string_view text) {
    measured.emplace_back(text);
    return test_width(text);
  };
  // Candidates lose one character at a time: "ABCD" is 40, "ABC..." 33, and "AB..." 23 meets the
  // limit, so measuring stops there.
  EXPECT_EQ(cut_path_text("ABCD", 23, measure), "AB...");
  const std::vector<std::string> expected = {"ABCD", "ABC...", "AB..."};
  EXPECT_EQ(measured, expected);
}

TEST(Percent, RoundsTheFloatProductHalfAwayFromZeroAndSaturates) {
  struct Case {
    float progress;
    std::int32_t percent;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // -0.006 gives -1 because -0.6 rounds away from zero; products beyond int32 saturate at its
  // limits, and NaN gives 0.
  const Case cases[] = {
      {0.0f, 0},       {0.004f, 0},      {0.945f, 95},    {0.955f, 96},
      {0.5f, 50},      {1.0f, 100},      {-0.006f, -1},   {1e30f, 2147483647},
      {inf, 2147483647}, {-1e30f, -2147483647 - 1}, {std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_percent(c.progress), c.percent) << c.progress;
}

TEST(ProgressBar, NeverNarrowerThanEightPointsNorWiderThanTheTrack) {
  struct Case {
    float progress;
    float width;
  };
  // The width is progress times the 572-point track, kept between 8 and 572: 0.01 gives 5.72 and
  // is raised to 8, 0.5 gives 286, and NaN gives 8.
  const Case cases[] = {
      {0.0f, 8.0f}, {0.01f, 8.0f}, {0.5f, 286.0f}, {1.0f, 572.0f},
      {2.0f, 572.0f}, {-1.0f, 8.0f}, {std::nanf(""), 8.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_bar_width(c.progress, 572.0f), c.width) << c.progress;
}

// ---- the pages with the toolkit's context driven by hand ----------------------------

namespace fs = std::filesystem;
using Kind = Screen::Kind;
using PointerKind = ui::PointerEvent::Kind;

// Card rectangles of the faded-in pages in the 960x640 window.
ui::Rect card_for(Kind kind) {
  // Half-heights are indexed by the Kind value, so they follow the enum's order; each card is
  // centred at y = 340, e.g. half 131 gives 209..471.
  const float half[] = {186, 131, 134, 174, 131, 134, 156};
  const float h = half[static_cast<int>(kind)];
  return {160, 340 - h, 800, 340 + h};
}

// Records each action the page asks for instead of carrying it out.
struct Started {
  std::vector<InstallRequest> installs;
  std::vector<std::pair<JobHandle, bool>> uninstalls;
  std::vector<FolderPickRequest> pickers;
  std::vector<std::pair<fs::path, fs::path>> programs;
};

class PageTest : public testing::Test {
 protected:
  // A fixed install folder, a fresh job, and actions that only record, so clicks can be checked
  // without starting anything.
  void SetUp() override {
    app.install_dir = fs::path("C:\\Games\\Velmo");
    app.job = make_job();
    actions.start_install = [this](InstallRequest r) { started.installs.push_back(std::move(r)); };
    actions.start_uninstall = [this](JobHandle j, bool d) { started.uninstalls.emplace_back(std::move(j), d); };
    actions.start_folder_picker = [this](FolderPickRequest r) { started.pickers.push_back(std::move(r)); };
    actions.start_program = [this](const fs::path& p, const fs::path& d) { started.programs.emplace_back(p, d); };
  }

  void show(Screen screen) {
    app.screen = std::move(screen);
    // Frames start at 10.05, so every frame comes at least ten seconds after this start time.
    app.screen_since = 0;
  }

  ui::Context::FrameOutput frame(std::vector<ui::PointerEvent> pointer = {}) {
    ui::Context::FrameInput input;
    // Each frame is 0.05 s after the last, and the card is taken again from the current screen,
    // since a click may have changed it.
    input.time = (time += 0.05);
    input.screen_rect = {0, 0, 960, 640};
    input.pointer = std::move(pointer);
    ctx->begin_frame(std::move(input));
    last_card = card_for(app.screen.kind);
    draw_page(app, *ctx, ctx->painter(), last_card, actions);
    return ctx->end_frame();
  }

  // A whole click: the page is painted, pressed and released at P; gives the
  // frame of the release.
  ui::Context::FrameOutput click(ui::Vec2 p) {
    // The first frame paints the page so its buttons exist, the second moves onto P and presses,
    // and the third releases.
    frame();
    frame({{PointerKind::Move, p}, {PointerKind::Down, p}});
    return frame({{PointerKind::Up, p}});
  }

  // The centre of the button with LABEL in the button row of the current page,
  // ending at RIGHT (R when 0).
  ui::Vec2 row_button(std::string_view label, float min_width, float right = 0) {
    const ui::Rect card = card_for(app.screen.kind);
    frame();  // the layout needs a frame
    // Row buttons end 34 points inside the card's right edge, and their row sits 70 points above
    // its bottom.
    return button_rect(*ctx, right ? right : card.x1 - 34, card.y1 - 70, label, min_width).center();
  }

  std::shared_ptr<ui::Context> ctx = std::make_shared<ui::Context>();
  InstallerApp app;
  PageActions actions;
  Started started;
  ui::Rect last_card;
  double time = 10;
};

TEST_F(PageTest, InstallStartsARunWithAFreshJobAndTheFormsValues) {
  show(Screen::of(Kind::InstallForm));
  app.desktop_shortcut = false;
  const JobHandle old_job = app.job;
  click(row_button("Install", 96));
  ASSERT_EQ(started.installs.size(), 1u);
  const InstallRequest& request = started.installs[0];
  EXPECT_EQ(request.install_dir, app.install_dir);
  EXPECT_FALSE(request.desktop_shortcut);
  // The install gets a new job, so a late outcome of the old one can't reach the new run's page.
  EXPECT_NE(app.job, old_job);
  EXPECT_EQ(request.job, app.job);  // the window and the run share the new Job
  EXPECT_EQ(copy_job_progress(app.job).step, "");
  EXPECT_EQ(take_job_outcome(app.job), JobOutcome::pending());
  EXPECT_EQ(app.screen, Screen::of(Kind::Installing));
  EXPECT_TRUE(std::isnan(app.screen_since));
}

TEST_F(PageTest, ChangeOpensAtMostOneDialog) {
  show(Screen::of(Kind::InstallForm));
  const ui::Rect card = card_for(Kind::InstallForm);
  const ui::Vec2 change{card.x1 - 34 - 52, card.y0 + 94 + 118};
  click(change);
  ASSERT_EQ(started.pickers.size(), 1u);
  EXPECT_TRUE(app.picker_reply.has_value());
  EXPECT_EQ(started.pickers[0].current_install_dir, app.install_dir);
  EXPECT_NE(started.pickers[0].ui_context, nullptr);
  EXPECT_EQ(app.screen, Screen::of(Kind::InstallForm));

  // The second click starts no dialog because picker_reply is still set.
  click(change);  // still open
  EXPECT_EQ(started.pickers.size(), 1u);

  // The dialog's answer arrives on the channel that the page kept.
  EXPECT_TRUE(started.pickers[0].reply.send(FolderReply(fs::path("D:\\Games"))));
  EXPECT_EQ(app.picker_reply->try_receive(), FolderReply(fs::path("D:\\Games")));
  app.picker_reply.reset();  // the frame update takes it
  click(change);
  EXPECT_EQ(started.pickers.size(), 2u);
}

TEST_F(PageTest, TheDesktopToggleIsBoundToTheApp) {
  show(Screen::of(Kind::InstallForm));
  const ui::Rect card = card_for(Kind::InstallForm);
  click({card.x0 + 34 + 23, card.y0 + 94 + 162 + 13});
  EXPECT_FALSE(app.desktop_shortcut);
}

TEST_F(PageTest, LaunchStartsTheLauncherInTheInstallFolderAndCloses) {
  show(Screen::of(Kind::Installed));
  const auto out = click(row_button("Launch VELMO", 96));
  ASSERT_EQ(started.programs.size(), 1u);
  EXPECT_EQ(started.programs[0].first, fs::path("C:\\Games\\Velmo") / "kovrun.exe");
  EXPECT_EQ(started.programs[0].second, fs::path("C:\\Games\\Velmo"));
  EXPECT_TRUE(out.close);
}

TEST_F(PageTest, UninstallStartsARunWithTheDataFlag) {
  show(Screen::of(Kind::UninstallForm));
  app.delete_launcher_data = true;
  const JobHandle old_job = app.job;
  click(row_button("Uninstall", 104));
  ASSERT_EQ(started.uninstalls.size(), 1u);
  EXPECT_EQ(started.uninstalls[0].first, app.job);
  EXPECT_NE(app.job, old_job);
  EXPECT_TRUE(started.uninstalls[0].second);
  EXPECT_EQ(app.screen, Screen::of(Kind::Uninstalling));
  EXPECT_TRUE(std::isnan(app.screen_since));
}

TEST_F(PageTest, CancelCloseAndCloseOnlyClose) {
  struct Case {
    Screen screen;
    std::string_view label;
    float min_width;
    float right_offset;  // from R, for Cancel left of Uninstall
  };
  show(Screen::of(Kind::UninstallForm));
  frame();
  const ui::Rect card = card_for(Kind::UninstallForm);
  // Cancel ends 10 points left of Uninstall; its offset from R is worked out once and used in the
  // case table.
  const float cancel_right = button_rect(*ctx, card.x1 - 34, card.y1 - 70, "Uninstall", 104).x0 - 10;
  const Case cases[] = {
      {Screen::of(Kind::UninstallForm), "Cancel", 96, card.x1 - 34 - cancel_right},
      {Screen::of(Kind::Uninstalled), "Close", 96, 0},
      {Screen::error("Couldn't create C:\\x: Access is denied. (os error 5)", true), "Close", 96, 0},
      {Screen::error("Couldn't remove C:\\x. Is Velmo still running?", false), "Close", 96, 0},
  };
  for (const Case& c : cases) {
    show(c.screen);
    // With an offset of 0 the button ends at R.
    const float right = card_for(c.screen.kind).x1 - 34 - c.right_offset;
    const auto out = click(row_button(c.label, c.min_width, right));
    EXPECT_TRUE(out.close) << c.label;
    EXPECT_EQ(app.screen, c.screen) << c.label;
  }
  EXPECT_TRUE(started.installs.empty());
  EXPECT_TRUE(started.uninstalls.empty());
}

TEST_F(PageTest, TryAgainOnlyAfterAFailedInstallAndKeepsTheForm) {
  for (bool from_install : {false, true}) {
    show(Screen::error("Couldn't download the launcher: HTTP status 404", from_install));
    app.desktop_shortcut = false;
    frame();
    const ui::Rect card = card_for(Kind::Error);
    // Try again ends 10 points left of Close.
    const float close_x0 = button_rect(*ctx, card.x1 - 34, card.y1 - 70, "Close", 96).x0;
    const auto out = click(row_button("Try again", 104, close_x0 - 10));
    EXPECT_FALSE(out.close);
    // Only an error from an install goes back to the form, keeping its folder and toggle; any
    // other error page stays as it is.
    if (from_install) {
      EXPECT_EQ(app.screen, Screen::of(Kind::InstallForm));
      EXPECT_TRUE(std::isnan(app.screen_since));
    } else {
      EXPECT_EQ(app.screen.kind, Kind::Error);
    }
    EXPECT_EQ(app.install_dir, fs::path("C:\\Games\\Velmo"));
    EXPECT_FALSE(app.desktop_shortcut);
  }
  EXPECT_TRUE(started.installs.empty());
}

TEST_F(PageTest, ProgressPagesHaveNoButtons) {
  for (Kind kind : {Kind::Installing, Kind::Uninstalling}) {
    show(Screen::of(kind));
    set_step(app.job, 0.5f, "Downloading VELMO");
    const ui::Rect card = card_for(kind);
    // Clicks every 40 points over the whole card: none closes the window or shows the pointing
    // hand.
    for (float x = card.x0; x < card.x1; x += 40)
      for (float y = card.y0; y < card.y1; y += 40) {
        const auto out = click({x, y});
        EXPECT_FALSE(out.close);
        EXPECT_EQ(out.cursor, ui::Cursor::Default);
      }
    EXPECT_EQ(app.screen, Screen::of(kind));
  }
}

}  // namespace
}  // namespace velmo
