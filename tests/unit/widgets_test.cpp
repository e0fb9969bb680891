// The button and the toggle driven through the toolkit's context by hand: their
// size, looks, hover and knob animations, press factor and hit areas.
#include "main/widgets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "main/draw.hpp"

namespace velmo {
namespace {

using Kind = ui::PointerEvent::Kind;

// Drives frames of a context; each frame runs the given widget code.
class Harness {
 public:
  // Each call runs one full begin, paint and end cycle on the same context, so hover, press and
  // animation state carry from one frame of a Harness to the next; tests that need a fresh start
  // make a new Harness.
  ui::Context::FrameOutput frame(double time, std::vector<ui::PointerEvent> pointer,
                                 const std::function<void(ui::Context&, const ui::Painter&)>& body,
                                 std::vector<ui::Key> keys = {}) {
    ui::Context::FrameInput input;
    input.time = time;
    input.screen_rect = {0, 0, 960, 640};
    input.pointer = std::move(pointer);
    input.keys = std::move(keys);
    ctx->begin_frame(std::move(input));
    const ui::Painter painter = ctx->painter();
    body(*ctx, painter);
    return ctx->end_frame();
  }
  std::shared_ptr<ui::Context> ctx = std::make_shared<ui::Context>();
};

// Exact match on any vertex of any mesh; the tests detect fills, strokes and labels by their
// colour alone, without looking at geometry.
bool has_color(const ui::Context::FrameOutput& out, ui::Color32 color) {
  for (const auto& mesh : out.meshes)
    for (const auto& v : mesh.vertices)
      if (v.color == color) return true;
  return false;
}

// The mean position of the vertices of exactly this colour (the centre of a circle).
ui::Vec2 mean_position(const ui::Context::FrameOutput& out, ui::Color32 color) {
  // A circle's vertices lie symmetrically around its centre, so their mean is the centre.
  ui::Vec2 sum;
  int count = 0;
  for (const auto& mesh : out.meshes)
    for (const auto& v : mesh.vertices)
      if (v.color == color) {
        sum = sum + v.pos;
        ++count;
      }
  // Flags a missing colour; the zero vector is then returned so the division below never runs with
  // a count of zero.
  EXPECT_GT(count, 0);
  return count ? sum * (1.0f / count) : ui::Vec2{};
}

ui::PointerEvent move(ui::Vec2 p) { return {Kind::Move, p}; }
ui::PointerEvent down(ui::Vec2 p) { return {Kind::Down, p}; }
ui::PointerEvent up(ui::Vec2 p) { return {Kind::Up, p}; }

// A 100 by 40 box; INSIDE is its exact centre, (600+700)/2 by (456+496)/2.
const ui::Rect BUTTON{600, 456, 700, 496};
const ui::Vec2 INSIDE{650, 476};

TEST(ButtonRect, WideEnoughForTheLabelAndNeverUnderTheMinimum) {
  Harness h;
  h.frame(0, {}, [](ui::Context& ctx, const ui::Painter&) {
    for (std::string_view label : {"Install", "Close", "Launch VELMO", "A much longer button label"}) {
      const float text = ctx.layout_no_wrap(std::string(label), FONT_BUTTON, WHITE)->size.x;
      for (float min_width : {0.0f, 96.0f, 104.0f}) {
        // The rectangle is anchored by its right edge at 766 and its top at 456, and grows
        // leftwards: with a label 60 wide and a minimum of 104 the width is max(100, 104) = 104,
        // so x0 is 662.
        const ui::Rect r = button_rect(ctx, 766, 456, label, min_width);
        EXPECT_FLOAT_EQ(r.x1, 766) << label;
        EXPECT_FLOAT_EQ(r.y0, 456);
        EXPECT_FLOAT_EQ(r.y1, 496);
        EXPECT_FLOAT_EQ(r.width(), std::max(text + 40, min_width)) << label << " " << min_width;
      }
    }
  });
}

TEST(Button, DangerShowsNoFillAtRestAndFadesItInUnderThePointer) {
  Harness h;
  // Literal colours the danger style is expected to draw; only their exact presence on some vertex
  // is checked.
  const ui::Color32 hover_fill{28, 19, 11, 31};
  const ui::Color32 stroke{116, 80, 45, 128};
  const auto button = [](ui::Context& ctx, const ui::Painter& p) {
    draw_button(ctx, p, BUTTON, "Uninstall", ButtonStyle::Danger);
  };
  auto out = h.frame(1.0, {}, button);
  EXPECT_FALSE(has_color(out, hover_fill));
  EXPECT_TRUE(has_color(out, stroke));
  EXPECT_TRUE(has_color(out, WARNING));  // the label
  EXPECT_EQ(out.cursor, ui::Cursor::Default);

  // The fade starts in the frame where the pointer enters, so this frame still has zero fill.
  out = h.frame(2.0, {move(INSIDE)}, button);  // the hover starts here
  EXPECT_EQ(out.cursor, ui::Cursor::PointingHand);
  EXPECT_FALSE(has_color(out, hover_fill));
  out = h.frame(2.06, {}, button);  // half-way through 0.12 s
  // At 0.06 s into a 0.12 s fade the expected fill is WARNING scaled by 0.06, half of 0.12, and a
  // repaint is requested because the fade is unfinished.
  EXPECT_TRUE(has_color(out, scale(WARNING, 0.12f * 0.5f)));
  EXPECT_TRUE(out.repaint_after.has_value());
  // 2.2 is past the fade's end at 2.12, so the full hover fill is drawn.
  out = h.frame(2.2, {}, button);
  EXPECT_TRUE(has_color(out, hover_fill));
  EXPECT_TRUE(has_color(out, stroke));

  // Pressing does not dim a danger button.
  out = h.frame(2.3, {down(INSIDE)}, button);
  EXPECT_TRUE(has_color(out, hover_fill));
}

TEST(Button, PressScalesTheFillOfPrimaryAndSecondaryByThreeQuarters) {
  const ui::Color32 start = blend(CRIMSON, WHITE, 0.08f);
  // A vertex carrying the even blend of start and CRIMSON_DARK is what a hovered primary button
  // must show.
  const ui::Color32 primary_centre = blend(start, CRIMSON_DARK, 0.5f);
  struct Case {
    ButtonStyle style;
    ui::Color32 fill;
    ui::Color32 label;
  };
  const Case cases[] = {
      {ButtonStyle::Primary, primary_centre, WHITE},
      {ButtonStyle::Secondary, HOVER_FILL, TITLE_TEXT},
  };
  for (const Case& c : cases) {
    // A new Harness per style, so the hover and press state left by one style cannot leak into the
    // next.
    Harness h;
    bool clicked = false;
    const auto button = [&](ui::Context& ctx, const ui::Painter& p) {
      clicked = draw_button(ctx, p, BUTTON, "Install", c.style);
    };
    h.frame(1.0, {move(INSIDE)}, button);  // first seen under the pointer: hover at 1 at once
    auto out = h.frame(1.05, {}, button);
    EXPECT_TRUE(has_color(out, c.fill));
    EXPECT_TRUE(has_color(out, c.label));

    // While held, the fill is dimmed to three quarters, the undimmed fill disappears, and pressing
    // alone does not count as a click.
    out = h.frame(1.1, {down(INSIDE)}, button);
    EXPECT_TRUE(has_color(out, scale(c.fill, 0.75f)));
    EXPECT_FALSE(has_color(out, c.fill));
    EXPECT_FALSE(clicked);

    out = h.frame(1.15, {up(INSIDE)}, button);  // restored at once, and clicked
    EXPECT_TRUE(has_color(out, c.fill));
    EXPECT_FALSE(has_color(out, scale(c.fill, 0.75f)));
    EXPECT_TRUE(clicked);
  }
}

TEST(Button, ClickedOnlyWhenReleasedOnItOrActivatedFromTheKeyboard) {
  Harness h;
  bool clicked = false;
  const auto button = [&](ui::Context& ctx, const ui::Painter& p) {
    clicked = draw_button(ctx, p, BUTTON, "Close", ButtonStyle::Secondary);
  };
  h.frame(0, {}, button);
  h.frame(0.1, {down(INSIDE)}, button);
  // Moving out and releasing in the same frame ends the press off the button, which must not
  // click.
  h.frame(0.2, {move({10, 10}), up({10, 10})}, button);  // released elsewhere
  EXPECT_FALSE(clicked);

  // Tab alone does not activate; after it, Enter and Space in later frames each do.
  h.frame(0.3, {}, button, {ui::Key::Tab});
  EXPECT_FALSE(clicked);
  h.frame(0.4, {}, button, {ui::Key::Enter});
  EXPECT_TRUE(clicked);
  h.frame(0.5, {}, button, {ui::Key::Space});
  EXPECT_TRUE(clicked);
  // draw_button reports a click only for the frame in which it happened, so a frame without keys
  // returns false again.
  h.frame(0.6, {}, button);
  EXPECT_FALSE(clicked);
}

// The toggle's track spans TX to TX+46 and TY to TY+26, as the hit-area test below spells out.
constexpr float TX = 194, TY = 410;

TEST(Toggle, AFlagAlreadyOnShowsOnAtOnce) {
  Harness h;
  bool value = true;
  // Starting with the flag on, the first frame must already show the on state: knob at TX+32 on
  // the track's middle line TY+13, and no repaint requested because nothing animates.
  const auto out = h.frame(5.0, {}, [&](ui::Context& ctx, const ui::Painter& p) {
    draw_toggle(ctx, p, "desk", TX, TY, value, "Desktop shortcut", std::nullopt);
  });
  EXPECT_TRUE(value);
  EXPECT_TRUE(has_color(out, CRIMSON));  // the track
  const ui::Vec2 knob = mean_position(out, WHITE);
  EXPECT_NEAR(knob.x, TX + 32, 0.5);
  EXPECT_NEAR(knob.y, TY + 13, 0.5);
  EXPECT_FALSE(out.repaint_after.has_value());
}

TEST(Toggle, ClickFlipsTheFlagAndTheKnobSlidesOverFifteenHundredths) {
  Harness h;
  bool value = false;
  const auto toggle = [&](ui::Context& ctx, const ui::Painter& p) {
    draw_toggle(ctx, p, "desk", TX, TY, value, "Desktop shortcut", std::nullopt);
  };
  auto out = h.frame(0, {}, toggle);
  // A blend factor of 0 gives the off-track colour exactly, which is what a flag that starts off
  // must show.
  EXPECT_TRUE(has_color(out, blend(ui::Color32::rgb(58, 32, 41), CRIMSON, 0)));
  // The middle of the 46 by 26 track.
  const ui::Vec2 track{TX + 23, TY + 13};
  h.frame(1.0, {move(track), down(track)}, toggle);
  // The press alone does not flip the flag; the release in the next frame does.
  EXPECT_FALSE(value);
  h.frame(1.05, {up(track)}, toggle);
  EXPECT_TRUE(value);
  // 1.125 is 0.075 s after the release at 1.05, half of the 0.15 s slide, so both the knob's
  // colour and its x position are expected half-way.
  out = h.frame(1.125, {}, toggle);  // half-way
  const ui::Color32 mid = blend(BODY_TEXT, WHITE, 0.5f);
  EXPECT_NEAR(mean_position(out, mid).x, TX + 22, 0.5);
  out = h.frame(1.3, {}, toggle);
  EXPECT_NEAR(mean_position(out, WHITE).x, TX + 32, 0.5);
}

TEST(Toggle, HitAreaIsTrackAndTextsGrownBySixPoints) {
  Harness h;
  std::optional<ui::Rect> label_rect, sub_rect;
  h.frame(0, {}, [&](ui::Context&, const ui::Painter& p) {
    label_rect = draw_text(p, TX + 60, TY - 2, "Also delete the launcher's data", FONT_BUTTON, TITLE_TEXT);
    sub_rect = draw_text(p, TX + 60, label_rect->y1 + 2, "Game builds, servers made in the launcher, settings, skins.",
                         FONT_SECOND_LINE, BODY_TEXT);
  });
  // The area is the track joined with both text boxes; the cases probe 5 points beyond it, inside
  // the 6-point growth, and 7 points beyond, outside it.
  const ui::Rect area = ui::Rect{TX, TY, TX + 46, TY + 26}.union_with(*label_rect).union_with(*sub_rect);
  struct Case {
    const char* where;
    ui::Vec2 point;
    bool flips;
  };
  const Case cases[] = {
      {"track", {TX + 10, TY + 10}, true},
      {"label", {label_rect->center()}, true},
      {"sub-label", {sub_rect->center()}, true},
      {"5 points left of the track", {TX - 5, TY + 13}, true},
      {"5 points below the sub-label", {TX + 100, area.y1 + 5}, true},
      {"5 points right of the longest text", {area.x1 + 5, sub_rect->center().y}, true},
      {"7 points left of the track", {TX - 7, TY + 13}, false},
      {"7 points below the sub-label", {TX + 100, area.y1 + 7}, false},
      {"7 points above the label", {TX + 100, area.y0 - 7}, false},
  };
  for (const Case& c : cases) {
    // A fresh Harness per case keeps one case's press, hover and flag from affecting the next.
    Harness hc;
    bool value = false;
    const auto toggle = [&](ui::Context& ctx, const ui::Painter& p) {
      draw_toggle(ctx, p, "data", TX, TY, value, "Also delete the launcher's data",
                  "Game builds, servers made in the launcher, settings, skins.");
    };
    hc.frame(0, {}, toggle);
    // Moving and pressing in the same frame; the pointing-hand cursor shows only over the hit
    // area.
    auto out = hc.frame(0.1, {move(c.point), down(c.point)}, toggle);
    EXPECT_EQ(out.cursor == ui::Cursor::PointingHand, c.flips) << c.where;
    hc.frame(0.2, {up(c.point)}, toggle);
    EXPECT_EQ(value, c.flips) << c.where;
  }
}

TEST(Toggle, KeyboardActivationFlipsIt) {
  Harness h;
  bool value = false;
  const auto toggle = [&](ui::Context& ctx, const ui::Painter& p) {
    draw_toggle(ctx, p, "desk", TX, TY, value, "Desktop shortcut", std::nullopt);
  };
  h.frame(0, {}, toggle);
  // Both keys are handled in order within one frame: Tab gives the toggle focus and Space then
  // flips it.
  h.frame(0.1, {}, toggle, {ui::Key::Tab, ui::Key::Space});
  EXPECT_TRUE(value);
}

}  // namespace
}  // namespace velmo
