// The frame update with the toolkit's context driven by hand: page flow from a
// run's outcome, the card's fade gating the page, the folder reply, the repaint
// request and the background upload.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "main/app.hpp"
#include "main/chrome.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using Kind = Screen::Kind;

struct PageLog {
  int calls = 0;
  ui::Rect card;
  float opacity = -1;
};
PageLog page_log;

void logging_page(InstallerApp&, ui::Context&, const ui::Painter& painter, const ui::Rect& card) {
  ++page_log.calls;
  page_log.card = card;
  page_log.opacity = painter.opacity();
}

AppEnvironment test_environment(bool reduce_motion) {
  AppEnvironment env;
  env.windir = [] { return std::optional<fs::path>(fs::path("/nonexistent-windir")); };
  env.reduce_motion = [reduce_motion] { return reduce_motion; };
  env.registered_install_dir = [] { return std::optional<fs::path>(); };
  env.local_app_data = [] { return std::optional<fs::path>(fs::path("L")); };
  env.read_file = [](const fs::path&) { return std::optional<std::vector<std::uint8_t>>(); };
  return env;
}

class FrameTest : public testing::Test {
 protected:
  void make(bool uninstall_mode, bool reduce_motion = false) {
    app = std::make_unique<InstallerApp>(make_installer_app(uninstall_mode, *ctx, test_environment(reduce_motion)));
  }
  ui::Context::FrameOutput frame(double time, std::vector<ui::PointerEvent> pointer = {},
                                 PagePainter page = logging_page) {
    ui::Context::FrameInput input;
    input.time = time;
    input.screen_rect = {0, 0, 960, 640};
    input.pointer = std::move(pointer);
    ctx->begin_frame(std::move(input));
    update_window(*app, *ctx, page);
    return ctx->end_frame();
  }
  void SetUp() override { page_log = {}; }

  std::shared_ptr<ui::Context> ctx = std::make_shared<ui::Context>();
  std::unique_ptr<InstallerApp> app;
};

TEST_F(FrameTest, SetUpGivesTheFirstState) {
  make(false);
  EXPECT_EQ(app->screen, Screen::of(Kind::InstallForm));
  EXPECT_TRUE(std::isnan(app->screen_since));
  EXPECT_EQ(app->bg_pixels, std::vector<std::uint8_t>(BG_BYTES, 0));
  EXPECT_EQ(app->bg_texture.name(), "velmo-bg");
  EXPECT_FALSE(app->picker_reply);
  EXPECT_EQ(app->install_dir, fs::path("L") / "Programs" / "Velmo");
  EXPECT_TRUE(app->animate);
  EXPECT_TRUE(app->desktop_shortcut);
  EXPECT_FALSE(app->delete_launcher_data);
  ASSERT_TRUE(app->job);
  EXPECT_EQ(take_job_outcome(app->job), JobOutcome::pending());
  EXPECT_FALSE(bold_face_loaded);  // no font files in this environment
  EXPECT_EQ(window_clear_color(*app), (std::array<float, 4>{0, 0, 0, 0}));

  make(true, true);
  EXPECT_EQ(app->screen, Screen::of(Kind::UninstallForm));
  EXPECT_EQ(app->install_dir, fs::path("L") / "Programs" / "Velmo");
  EXPECT_FALSE(app->animate);
}

TEST_F(FrameTest, RegisteredFolderIsUsedUnchanged) {
  AppEnvironment env = test_environment(false);
  bool local_asked = false;
  env.registered_install_dir = [] { return std::optional<fs::path>(fs::path("D:\\Games\\Launcher")); };
  env.local_app_data = [&] {
    local_asked = true;
    return std::optional<fs::path>();
  };
  InstallerApp made = make_installer_app(false, *ctx, env);
  EXPECT_EQ(made.install_dir, fs::path("D:\\Games\\Launcher"));
  EXPECT_FALSE(local_asked);
}

TEST_F(FrameTest, CardFadesInAndThePageAppearsPastSixTenths) {
  make(false);
  frame(10.0);
  EXPECT_EQ(app->screen_since, 10.0);
  EXPECT_EQ(page_log.calls, 0);  // s = 0
  frame(10.1);
  EXPECT_EQ(page_log.calls, 0);  // s < 0.6
  frame(10.2);
  EXPECT_EQ(page_log.calls, 1);
  frame(10.3);
  EXPECT_EQ(page_log.calls, 2);
  EXPECT_EQ(page_log.card, (ui::Rect{160, 154, 800, 526}));
  EXPECT_EQ(page_log.opacity, 1.0f);
}

TEST_F(FrameTest, RunOutcomesChangeThePageOnce) {
  struct Case {
    Kind running;
    Status result;
    Screen expected;
  };
  const Case cases[] = {
      {Kind::Installing, Status{}, Screen::of(Kind::Installed)},
      {Kind::Uninstalling, Status{}, Screen::of(Kind::Uninstalled)},
      {Kind::Installing, fail("Couldn't create X: denied"), Screen::error("Couldn't create X: denied", true)},
      {Kind::Uninstalling, fail("Couldn't remove Y"), Screen::error("Couldn't remove Y", false)},
  };
  for (const Case& c : cases) {
    page_log = {};
    make(false);
    change_screen(*app, Screen::of(c.running));
    frame(1.0);
    frame(2.0);  // pending: nothing changes
    EXPECT_EQ(app->screen, Screen::of(c.running));
    EXPECT_EQ(app->screen_since, 1.0);
    const int calls_before = page_log.calls;

    finish_job(app->job, c.result);
    frame(3.0);  // taken here; this frame shows no card and no page
    EXPECT_EQ(app->screen, c.expected);
    EXPECT_TRUE(std::isnan(app->screen_since));
    EXPECT_EQ(page_log.calls, calls_before);

    frame(3.5);
    EXPECT_EQ(app->screen_since, 3.5);
    // the result page no longer polls the job: a later outcome stays in it
    finish_job(app->job, fail("late"));
    frame(4.0);
    EXPECT_EQ(app->screen, c.expected);
    EXPECT_EQ(take_job_outcome(app->job), JobOutcome::failed("late"));
  }
}

TEST_F(FrameTest, FolderReplyIsTakenOnceAndNamed) {
  make(false);
  const fs::path before = app->install_dir;
  auto channel = make_one_shot<FolderReply>();
  app->picker_reply.emplace(std::move(channel.receiver));
  frame(1.0);
  EXPECT_TRUE(app->picker_reply);  // dialog still open
  EXPECT_EQ(app->install_dir, before);

  channel.sender.send(fs::path("D:\\Games"));
  frame(1.1);
  EXPECT_FALSE(app->picker_reply);
  EXPECT_EQ(app->install_dir, fs::path("D:\\Games\\Velmo"));

  // cancelled: folder kept, a new dialog may open
  auto cancelled = make_one_shot<FolderReply>();
  app->picker_reply.emplace(std::move(cancelled.receiver));
  cancelled.sender.send(std::nullopt);
  frame(1.2);
  EXPECT_FALSE(app->picker_reply);
  EXPECT_EQ(app->install_dir, fs::path("D:\\Games\\Velmo"));

  // the dialog thread gone without an answer: still counts as open
  auto dropped = make_one_shot<FolderReply>();
  app->picker_reply.emplace(std::move(dropped.receiver));
  { auto gone = std::move(dropped.sender); }
  frame(1.3);
  EXPECT_TRUE(app->picker_reply);
}

// The dialog has no owner window, so it may outlast the form. On the error page
// its folder is taken ("Try again" shows the form with it).
TEST_F(FrameTest, FolderReplyOnTheErrorPageIsTaken) {
  make(false);
  auto channel = make_one_shot<FolderReply>();
  app->picker_reply.emplace(std::move(channel.receiver));
  const Screen error = Screen::error("Couldn't create X", true);
  change_screen(*app, error);
  frame(1.0);
  channel.sender.send(fs::path("D:\\Games"));
  frame(1.1);
  EXPECT_FALSE(app->picker_reply);
  EXPECT_EQ(app->install_dir, fs::path("D:\\Games\\Velmo"));
  EXPECT_EQ(app->screen, error);
}

// During and after a run its folder must not change the folder of that run or of
// its launcher: it is dropped, and a new dialog may open.
TEST_F(FrameTest, FolderReplyDuringAndAfterARunIsDropped) {
  const Screen pages[] = {Screen::of(Kind::Installing),    Screen::of(Kind::Installed),
                          Screen::of(Kind::UninstallForm), Screen::of(Kind::Uninstalling),
                          Screen::of(Kind::Uninstalled)};
  for (const Screen& page : pages) {
    make(false);
    const fs::path before = app->install_dir;
    auto channel = make_one_shot<FolderReply>();
    app->picker_reply.emplace(std::move(channel.receiver));
    change_screen(*app, page);
    frame(1.0);
    EXPECT_TRUE(app->picker_reply) << static_cast<int>(page.kind);  // no answer yet

    channel.sender.send(fs::path("D:\\Games"));
    frame(1.1);
    EXPECT_FALSE(app->picker_reply) << static_cast<int>(page.kind);
    EXPECT_EQ(app->install_dir, before) << static_cast<int>(page.kind);
    EXPECT_EQ(app->screen, page);
  }
}

// Animated, every frame asks for the next 33 ms later. Still, a frame asks only
// while the card fades in (its first frame too) and, every quarter second, while
// a run's page shows; an idle still window asks for nothing.
TEST_F(FrameTest, RepaintRequestsByPageAndMotion) {
  using Request = std::optional<double>;
  struct Case {
    bool reduce_motion;
    Screen page;
    Request fading, faded;
  };
  const Case cases[] = {
      {true, Screen::of(Kind::InstallForm), 0.033, std::nullopt},
      {true, Screen::of(Kind::Installing), 0.033, 0.25},
      {true, Screen::of(Kind::Installed), 0.033, std::nullopt},
      {true, Screen::of(Kind::UninstallForm), 0.033, std::nullopt},
      {true, Screen::of(Kind::Uninstalling), 0.033, 0.25},
      {true, Screen::of(Kind::Uninstalled), 0.033, std::nullopt},
      {true, Screen::error("Couldn't create X", true), 0.033, std::nullopt},
      {false, Screen::of(Kind::InstallForm), 0.033, 0.033},
      {false, Screen::of(Kind::Installing), 0.033, 0.033},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(static_cast<int>(c.page.kind)) + (c.reduce_motion ? " still" : " animated");
    make(false, c.reduce_motion);
    change_screen(*app, c.page);
    EXPECT_EQ(frame(1.0).repaint_after, c.fading) << what;  // the page's first frame
    EXPECT_EQ(frame(1.2).repaint_after, c.fading) << what;
    EXPECT_EQ(frame(1.3).repaint_after, c.faded) << what;
    EXPECT_EQ(frame(60.0).repaint_after, c.faded) << what;
  }
}

// Still, a page change asks for the frames that fade the new page in: one made by
// a run's outcome, and one made by a button while the page is painted.
TEST_F(FrameTest, StillPageChangeAsksForTheNewPagesFadeIn) {
  make(false, true);
  change_screen(*app, Screen::of(Kind::Installing));
  frame(1.0);
  ASSERT_EQ(frame(2.0).repaint_after, 0.25);
  finish_job(app->job, Status{});
  EXPECT_EQ(frame(2.25).repaint_after, 0.033);  // taken here: Installed, not yet painted
  EXPECT_EQ(frame(2.3).repaint_after, 0.033);
  EXPECT_EQ(frame(2.4).repaint_after, 0.033);
  EXPECT_FALSE(frame(2.6).repaint_after);
  EXPECT_EQ(app->screen, Screen::of(Kind::Installed));

  make(false, true);
  frame(1.0);
  ASSERT_FALSE(frame(2.0).repaint_after);
  const PagePainter install_clicked = [](InstallerApp& a, ui::Context&, const ui::Painter&, const ui::Rect&) {
    change_screen(a, Screen::of(Kind::Installing));
  };
  EXPECT_EQ(frame(3.0, {}, install_clicked).repaint_after, 0.033);
  EXPECT_EQ(app->screen, Screen::of(Kind::Installing));
}

TEST_F(FrameTest, BackgroundIsTheImageOfTheFrameTime) {
  std::vector<std::uint8_t> expected(BG_BYTES);

  make(false);
  frame(7.5);
  compute_background(expected, 7.5f);
  EXPECT_EQ(app->bg_pixels, expected);
  bool uploaded = false;
  for (const auto& delta : ctx->take_texture_deltas()) {
    if (delta.id == app->bg_texture.id() && !delta.free) {
      uploaded = true;
      EXPECT_EQ(delta.width, BG_WIDTH);
      EXPECT_EQ(delta.height, BG_HEIGHT);
      EXPECT_EQ(delta.rgba, expected);  // alpha 255 everywhere: premultiplied is the same
    }
  }
  EXPECT_TRUE(uploaded);

  make(false, true);
  frame(7.5);
  compute_background(expected, 0.0f);
  EXPECT_EQ(app->bg_pixels, expected);  // reduce motion: the still image
}

TEST_F(FrameTest, TitleBarButtonsAndDragArea) {
  using P = ui::PointerEvent;
  struct Case {
    ui::Vec2 at;
    bool hand;
    bool close, minimize;
  };
  const Case clicks[] = {
      {{937, 20}, true, true, false},   // close
      {{958, 2}, true, true, false},    // close, in the window's corner
      {{869, 20}, true, false, true},   // minimise
      {{400, 20}, false, false, false}, // drag area
      {{400, 60}, false, false, false}, // below the title bar
  };
  for (const Case& c : clicks) {
    make(false, true);
    frame(1.0);
    const auto hover = frame(2.0, {{P::Kind::Move, c.at}});
    EXPECT_EQ(hover.cursor == ui::Cursor::PointingHand, c.hand) << c.at.x << "," << c.at.y;
    frame(2.1, {{P::Kind::Down, c.at}});
    const auto up = frame(2.2, {{P::Kind::Up, c.at}});
    EXPECT_EQ(up.close, c.close) << c.at.x << "," << c.at.y;
    EXPECT_EQ(up.minimize, c.minimize) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(up.start_drag);
  }

  // pressing on the title bar (also on the name) and moving starts the window drag
  for (const ui::Vec2 at : {ui::Vec2{400, 20}, ui::Vec2{60, 20}}) {
    make(false, true);
    frame(1.0);
    frame(2.0, {{P::Kind::Move, at}});
    frame(2.1, {{P::Kind::Down, at}});
    bool started = false;
    for (int i = 1; i <= 3; ++i) started |= frame(2.1 + i * 0.02, {{P::Kind::Move, at + ui::Vec2{8.0f * i, 0}}}).start_drag;
    EXPECT_TRUE(started) << at.x;
  }
  // ...but not on the buttons
  make(false, true);
  frame(1.0);
  frame(2.0, {{P::Kind::Move, {869, 20}}});
  frame(2.1, {{P::Kind::Down, {869, 20}}});
  bool started = false;
  for (int i = 1; i <= 3; ++i) started |= frame(2.1 + i * 0.02, {{P::Kind::Move, {869.0f - 8 * i, 20}}}).start_drag;
  EXPECT_FALSE(started);
}

}  // namespace
}  // namespace velmo
