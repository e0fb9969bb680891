// A tiny program on the toolkit for the window test (ui_window.py): it paints a
// known picture, answers a click and the keyboard, and closes itself.
//
//   ui_window_app show   the window; a click on the red mark (or Enter or Space
//                        while it has the focus) turns it blue, counted; a drag
//                        on the top strip moves the window; Tab then Enter (or a
//                        click) on the green button closes it
//   ui_window_app fail   expects the toolkit not to start and prints its error
//
// Prints "error: TEXT" and "quit_left=0|1" when run_native fails, else
// "frames=N exits=N mark_clicks=N timed_out=N".
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/ui/ui.hpp"

using namespace velmo::ui;

namespace {

constexpr Color32 BACKGROUND = Color32::rgb(20, 40, 60);
constexpr Rect MARK{100, 100, 300, 200};
constexpr Rect BUTTON{700, 500, 900, 600};
constexpr Rect STRIP{0, 0, 960, 40};
constexpr double TIME_LIMIT = 90;

struct Outcome {
  int frames = 0;
  int exits = 0;
  int mark_clicks = 0;
  bool timed_out = false;
};

class TestApp final : public App {
 public:
  explicit TestApp(Outcome& outcome) : outcome_(outcome) {}

  void update(Context& ctx) override {
    ++outcome_.frames;
    if (first_ < 0) first_ = ctx.input_time();
    const Painter p = ctx.painter();
    p.rect_filled(ctx.screen_rect(), CornerRadius::same(12), BACKGROUND);

    const Response button = ctx.interact(BUTTON, make_id("btn", "close"), Sense::Click);
    const Response mark = ctx.interact(MARK, make_id("btn", "mark"), Sense::Click);
    // The strip along the top moves the window (after the others: Tab reaches it last).
    const Response strip = ctx.interact(STRIP, make_id("drag", "strip"), Sense::ClickAndDrag);
    if (strip.drag_started) ctx.send_start_drag();
    if (mark.clicked) {
      mark_blue_ = !mark_blue_;
      ++outcome_.mark_clicks;
    }
    p.rect_filled(MARK, {}, mark_blue_ ? Color32::rgb(0, 0, 255) : Color32::rgb(255, 0, 0));
    p.rect_filled(BUTTON, CornerRadius::same(10),
                  button.hovered ? Color32::rgb(0, 255, 0) : Color32::rgb(0, 160, 0));
    const GalleyPtr label = ctx.layout_no_wrap("Close", FontId::proportional(20), Color32::white());
    p.galley(BUTTON.center() - label->size * 0.5f, label, Color32::white());
    if (button.hovered) ctx.set_cursor(Cursor::PointingHand);
    if (button.clicked) ctx.send_close();
    if (ctx.input_time() - first_ > TIME_LIMIT) {
      outcome_.timed_out = true;
      ctx.send_close();
    }
    ctx.request_repaint_after(0.1);
  }

  void on_exit() override { ++outcome_.exits; }
  std::array<float, 4> clear_color() const override { return {0, 0, 0, 0}; }

 private:
  Outcome& outcome_;
  double first_ = -1;
  bool mark_blue_ = false;
};

IconData make_icon() {
  IconData icon{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    icon.rgba[i] = 155;
    icon.rgba[i + 1] = 34;
    icon.rgba[i + 2] = 66;
    icon.rgba[i + 3] = 255;
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "show";
  NativeOptions options;
  options.title = "VELMO UI Test";
  options.icon = make_icon();
  Outcome outcome;
  const auto status = run_native(options.title, std::move(options), [&](Context&) {
    return std::unique_ptr<App>(std::make_unique<TestApp>(outcome));
  });
  if (!status) {
    // The caller shows a message box next: no WM_QUIT may be left in the queue.
    MSG msg;
    const bool quit_left = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    std::printf("error: %s\nquit_left=%d\n", status.error().c_str(), quit_left ? 1 : 0);
    std::fflush(stdout);
    return mode == "fail" ? 0 : 1;
  }
  std::printf("frames=%d exits=%d mark_clicks=%d timed_out=%d\n", outcome.frames, outcome.exits,
              outcome.mark_clicks, outcome.timed_out ? 1 : 0);
  std::fflush(stdout);
  return mode == "show" && outcome.exits == 1 && !outcome.timed_out ? 0 : 1;
}
