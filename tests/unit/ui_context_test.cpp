// The context: hit testing from pointer events, keyboard focus, animated
// booleans, repaint requests from the UI and other threads, window commands and
// textures.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/internal.hpp"

namespace velmo::ui {
namespace {

using Kind = PointerEvent::Kind;

struct Harness {
  std::shared_ptr<Context> ctx = std::make_shared<Context>();
  double time = 5;

  // Runs one frame: the events, then `body` (the app's update).
  Context::FrameOutput frame(std::vector<PointerEvent> pointer = {}, std::vector<Key> keys = {},
                             const std::function<void(Context&)>& body = {}, double dt = 0.016) {
    Context::FrameInput in;
    in.time = (time += dt);
    in.screen_rect = {0, 0, 960, 640};
    in.pointer = std::move(pointer);
    in.keys = std::move(keys);
    ctx->begin_frame(std::move(in));
    if (body) body(*ctx);
    return ctx->end_frame();
  }
};

const Rect A{10, 10, 110, 50};
const Rect B{60, 30, 160, 80};  // overlaps A, registered after it
const Id ID_A = make_id("btn", "A");
const Id ID_B = make_id("btn", "B");

// One frame registering A then B, giving both responses.
struct Both {
  Response a, b;
};
Both frame_ab(Harness& h, std::vector<PointerEvent> pointer = {}, std::vector<Key> keys = {},
              Sense sense_a = Sense::Click) {
  Both r;
  h.frame(std::move(pointer), std::move(keys), [&](Context& c) {
    r.a = c.interact(A, ID_A, sense_a);
    r.b = c.interact(B, ID_B, Sense::Click);
  });
  return r;
}

TEST(UiContext, IdsAreStableAndDistinct) {
  EXPECT_EQ(make_id("btn", "Install"), make_id("btn", "Install"));
  EXPECT_NE(make_id("btn", "Install"), make_id("btn", "Cancel"));
  EXPECT_NE(make_id("ab", "c"), make_id("a", "bc"));
  EXPECT_NE(make_id("toggle", "desk"), make_id("btn", "desk"));
  const Id parent = make_id("btn", "Install");
  EXPECT_EQ(derive_id(parent, "hot"), derive_id(parent, "hot"));
  EXPECT_NE(derive_id(parent, "hot"), parent);
  EXPECT_NE(derive_id(parent, "hot"), derive_id(parent, "t"));
  EXPECT_NE(make_id("", ""), 0u);
}

TEST(UiContext, PointerSequenceGivesHoverPressAndClick) {
  Harness h;
  const Vec2 in{30, 20}, out{500, 500};
  struct Step {
    std::vector<PointerEvent> events;
    bool hovered, pressed, clicked;
  };
  const Step steps[] = {
      {{}, false, false, false},                                         // no pointer yet
      {{{Kind::Move, in}}, true, false, false},                          // hover
      {{{Kind::Down, in}}, true, true, false},                           // press
      {{}, true, true, false},                                           // still held
      {{{Kind::Up, in}}, true, false, true},                             // click on release
      {{}, true, false, false},                                          // a click lasts one frame
      {{{Kind::Down, in}, {Kind::Move, out}}, false, true, false},       // pressed, pointer left
      {{{Kind::Up, out}}, false, false, false},                          // released outside: no click
      {{{Kind::Move, in}, {Kind::Down, in}, {Kind::Up, in}}, true, false, true},  // within one frame
      {{{Kind::Leave, {}}}, false, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    const Both r = frame_ab(h, s.events);
    EXPECT_EQ(r.a.hovered, s.hovered) << "step " << i;
    EXPECT_EQ(r.a.pressed, s.pressed) << "step " << i;
    EXPECT_EQ(r.a.clicked, s.clicked) << "step " << i;
    EXPECT_FALSE(r.b.hovered || r.b.pressed || r.b.clicked) << "step " << i;
    EXPECT_EQ(r.a.rect, A);
    EXPECT_EQ(r.a.id, ID_A);
    ++i;
  }
}

TEST(UiContext, TopmostWidgetUnderThePointerWins) {
  Harness h;
  const Vec2 overlap{80, 40};
  frame_ab(h);
  Both r = frame_ab(h, {{Kind::Move, overlap}});
  EXPECT_FALSE(r.a.hovered);
  EXPECT_TRUE(r.b.hovered);
  frame_ab(h, {{Kind::Down, overlap}});
  r = frame_ab(h, {{Kind::Up, overlap}});
  EXPECT_FALSE(r.a.clicked);
  EXPECT_TRUE(r.b.clicked);
  // Where only A lies, A gets it.
  r = frame_ab(h, {{Kind::Move, {20, 20}}, {Kind::Down, {20, 20}}, {Kind::Up, {20, 20}}});
  EXPECT_TRUE(r.a.clicked);
  EXPECT_FALSE(r.b.clicked);
}

TEST(UiContext, PressHeldOnOneWidgetDoesNotHoverAnother) {
  Harness h;
  frame_ab(h);
  frame_ab(h, {{Kind::Move, {20, 20}}, {Kind::Down, {20, 20}}});
  const Both r = frame_ab(h, {{Kind::Move, {150, 70}}});
  EXPECT_TRUE(r.a.pressed);
  EXPECT_FALSE(r.b.hovered);
}

TEST(UiContext, DragStartsOnceAfterMovementAndIsNoClick) {
  Harness h;
  frame_ab(h, {}, {}, Sense::ClickAndDrag);
  Both r = frame_ab(h, {{Kind::Move, {20, 20}}, {Kind::Down, {20, 20}}}, {}, Sense::ClickAndDrag);
  EXPECT_TRUE(r.a.pressed);
  EXPECT_FALSE(r.a.drag_started);
  r = frame_ab(h, {{Kind::Move, {21, 21}}}, {}, Sense::ClickAndDrag);  // a jitter
  EXPECT_FALSE(r.a.drag_started);
  r = frame_ab(h, {{Kind::Move, {40, 22}}}, {}, Sense::ClickAndDrag);
  EXPECT_TRUE(r.a.drag_started);
  r = frame_ab(h, {{Kind::Move, {60, 22}}}, {}, Sense::ClickAndDrag);
  EXPECT_FALSE(r.a.drag_started);
  r = frame_ab(h, {{Kind::Up, {60, 22}}}, {}, Sense::ClickAndDrag);
  EXPECT_FALSE(r.a.clicked);
  // A click without movement on a draggable widget is a click.
  r = frame_ab(h, {{Kind::Down, {20, 20}}, {Kind::Up, {20, 20}}}, {}, Sense::ClickAndDrag);
  EXPECT_TRUE(r.a.clicked);
  EXPECT_FALSE(r.a.drag_started);
  // A widget sensing clicks only never reports a drag.
  frame_ab(h, {{Kind::Down, {100, 70}}});
  r = frame_ab(h, {{Kind::Move, {150, 75}}});
  EXPECT_FALSE(r.b.drag_started);
  r = frame_ab(h, {{Kind::Up, {150, 75}}});
  EXPECT_TRUE(r.b.clicked);  // released inside: a button still clicks
}

TEST(UiContext, TabMovesFocusAndEnterOrSpaceClicksTheFocusedWidget) {
  Harness h;
  Both r = frame_ab(h);
  EXPECT_FALSE(r.a.has_focus || r.b.has_focus);
  r = frame_ab(h, {}, {Key::Enter});  // nothing focused: nothing clicked
  EXPECT_FALSE(r.a.clicked || r.b.clicked);
  r = frame_ab(h, {}, {Key::Tab});
  EXPECT_TRUE(r.a.has_focus);
  EXPECT_FALSE(r.b.has_focus);
  r = frame_ab(h, {}, {Key::Enter});
  EXPECT_TRUE(r.a.clicked);
  EXPECT_FALSE(r.b.clicked);
  r = frame_ab(h, {}, {Key::Tab, Key::Space});
  EXPECT_TRUE(r.b.has_focus);
  EXPECT_TRUE(r.b.clicked);
  EXPECT_FALSE(r.a.clicked);
  r = frame_ab(h, {}, {Key::Tab});  // wraps around
  EXPECT_TRUE(r.a.has_focus);
  r = frame_ab(h, {}, {Key::ShiftTab});
  EXPECT_TRUE(r.b.has_focus);
  r = frame_ab(h, {}, {Key::ShiftTab, Key::ShiftTab});
  EXPECT_TRUE(r.b.has_focus);
  // A pointer press hands control back to the pointer.
  r = frame_ab(h, {{Kind::Down, {500, 500}}, {Kind::Up, {500, 500}}}, {Key::Enter});
  EXPECT_FALSE(r.a.has_focus || r.b.has_focus);
  EXPECT_FALSE(r.a.clicked || r.b.clicked);
  // A focused widget that is no longer painted loses the focus.
  frame_ab(h, {}, {Key::Tab});
  h.frame();
  r = frame_ab(h, {}, {Key::Enter});
  EXPECT_FALSE(r.a.has_focus || r.a.clicked);
}

TEST(UiContext, AnimateBoolStartsAtTargetThenMovesLinearly) {
  Harness h;
  const Id id = make_id("anim", "x");
  float v = -1;
  auto animate = [&](bool target, double dt) {
    return h.frame({}, {}, [&](Context& c) { v = c.animate_bool(id, target, 0.2f); }, dt);
  };
  auto out = animate(true, 0.01);
  EXPECT_EQ(v, 1);  // a new id starts at its target
  EXPECT_FALSE(out.repaint_after);
  out = animate(false, 0.05);  // the change is seen now: no progress yet
  EXPECT_FLOAT_EQ(v, 1);
  EXPECT_EQ(out.repaint_after, std::optional<double>()) << "1 is not strictly inside";
  out = animate(false, 0.05);
  EXPECT_NEAR(v, 0.75, 1e-4);
  EXPECT_EQ(out.repaint_after, std::optional<double>(0));
  out = animate(false, 0.05);
  EXPECT_NEAR(v, 0.5, 1e-4);
  out = animate(true, 0.05);  // reversed at 0.25: from where it is
  EXPECT_NEAR(v, 0.25, 1e-4);
  out = animate(true, 0.02);
  EXPECT_NEAR(v, 0.35, 1e-4);
  EXPECT_TRUE(out.repaint_after);
  out = animate(true, 10);
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(out.repaint_after);
  // A second id first seen false starts at 0; zero seconds jumps.
  h.frame({}, {}, [&](Context& c) { v = c.animate_bool(make_id("anim", "y"), false, 0.15f); });
  EXPECT_EQ(v, 0);
  h.frame({}, {}, [&](Context& c) { v = c.animate_bool(make_id("anim", "y"), true, 0); });
  EXPECT_EQ(v, 1);
}

TEST(UiContext, AnimationAfterAnIdleSpellStillTakesItsTime) {
  Harness h;
  const Id id = make_id("anim", "idle");
  float v = 0;
  h.frame({}, {}, [&](Context& c) { v = c.animate_bool(id, false, 0.12f); });
  // Long without frames, then the target changes: the move starts now.
  h.frame({}, {}, [&](Context& c) { v = c.animate_bool(id, true, 0.12f); }, 30.0);
  EXPECT_EQ(v, 0);
  h.frame({}, {}, [&](Context& c) { v = c.animate_bool(id, true, 0.12f); }, 0.06);
  EXPECT_NEAR(v, 0.5, 1e-3);
}

TEST(UiContext, RepaintRequestsAndCommandsLastOneFrame) {
  Harness h;
  auto out = h.frame({}, {}, [](Context& c) {
    c.request_repaint_after(0.033);
    c.request_repaint_after(0.5);
    c.set_cursor(Cursor::PointingHand);
    c.send_minimize();
    c.send_start_drag();
  });
  EXPECT_EQ(out.repaint_after, std::optional<double>(0.033));  // the earliest one
  EXPECT_EQ(out.cursor, Cursor::PointingHand);
  EXPECT_TRUE(out.minimize);
  EXPECT_TRUE(out.start_drag);
  EXPECT_FALSE(out.close);
  out = h.frame({}, {}, [](Context& c) {
    c.request_repaint_after(0.033);
    c.request_repaint();
    c.send_close();
  });
  EXPECT_EQ(out.repaint_after, std::optional<double>(0));
  EXPECT_TRUE(out.close);
  out = h.frame();
  EXPECT_FALSE(out.repaint_after);
  EXPECT_EQ(out.cursor, Cursor::Default);
  EXPECT_FALSE(out.close || out.minimize || out.start_drag);
}

TEST(UiContext, RepaintSignalWakesTheWindowFromAnyThreadAndOutlivesIt) {
  std::shared_ptr<RepaintSignal> signal;
  std::atomic<int> wakes{0};
  {
    Harness h;
    h.ctx->impl().set_repaint_waker([&] { ++wakes; });
    signal = h.ctx->repaint_signal();
    std::thread t1([&] { signal->request_repaint(); });
    std::thread t2([&] { signal->request_repaint(); });
    t1.join();
    t2.join();
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_TRUE(h.ctx->impl().repaint_hub->requested.load());
    h.ctx->impl().set_repaint_waker(nullptr);  // the window has gone
    signal->request_repaint();
    EXPECT_EQ(wakes.load(), 2);
  }
  signal->request_repaint();  // the context has gone too: nothing happens
  EXPECT_EQ(wakes.load(), 2);
}

TEST(UiContext, TexturesArePremultipliedReplacedAndFreed) {
  Harness h;
  const std::uint8_t pixels[] = {200, 100, 50, 128, 10, 20, 30, 255};
  TextureHandle tex = h.ctx->load_texture("velmo-bg", pixels, 2, 1, {});
  EXPECT_NE(tex.id(), WHITE_TEXTURE);
  EXPECT_EQ(tex.name(), "velmo-bg");
  auto deltas = h.ctx->take_texture_deltas();
  std::erase_if(deltas, [](const auto& d) { return d.id == WHITE_TEXTURE; });  // the font atlas
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_EQ(deltas[0].id, tex.id());
  EXPECT_EQ(deltas[0].width, 2);
  EXPECT_EQ(deltas[0].height, 1);
  EXPECT_EQ(deltas[0].rgba, (std::vector<std::uint8_t>{100, 50, 25, 128, 10, 20, 30, 255}));
  EXPECT_FALSE(deltas[0].free);

  // Two images before the renderer looks: only the newer one is uploaded.
  const std::uint8_t a[] = {1, 2, 3, 255}, b[] = {4, 5, 6, 255};
  tex.set(a, 1, 1, {});
  tex.set(b, 1, 1, {});
  deltas = h.ctx->take_texture_deltas();
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_EQ(deltas[0].rgba, (std::vector<std::uint8_t>{4, 5, 6, 255}));

  TextureHandle other = h.ctx->load_texture("other", a, 1, 1, {});
  EXPECT_NE(other.id(), tex.id());
  const TextureId id = tex.id();
  {
    TextureHandle moved = std::move(tex);
    EXPECT_EQ(moved.id(), id);
    EXPECT_EQ(tex.id(), WHITE_TEXTURE);
  }  // released here
  deltas = h.ctx->take_texture_deltas();
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(deltas[0].id, other.id());
  EXPECT_EQ(deltas[1].id, id);
  EXPECT_TRUE(deltas[1].free);
}

TEST(UiContext, TextureHandleWorksWithoutSharedOwnershipAndAfterTheContext) {
  TextureHandle tex;
  {
    Context ctx;  // not owned by a shared_ptr
    const std::uint8_t px[] = {0, 0, 0, 255};
    tex = ctx.load_texture("t", px, 1, 1, {});
    tex.set(px, 1, 1, {});
    bool found = false;
    for (const auto& d : ctx.take_texture_deltas()) found |= d.id == tex.id();
    EXPECT_TRUE(found);
  }
  const std::uint8_t px[] = {1, 1, 1, 255};
  tex.set(px, 1, 1, {});  // the context has gone: nothing happens
}

}  // namespace
}  // namespace velmo::ui
