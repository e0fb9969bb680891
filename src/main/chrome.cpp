// Index
//   1. card geometry and fade
//   2. embers
//   3. title bar
//   4. paint_chrome
#include "main/chrome.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "main/draw.hpp"

namespace velmo {

// ---- 1. card geometry and fade -------------------------------------------------------

float card_fade(double now, double screen_since) {
  // Linear progress over CARD_FADE_SECONDS. A NaN screen_since makes raw NaN, and std::clamp would
  // return it unchanged, so it is tested first.
  const double raw = (now - screen_since) / CARD_FADE_SECONDS;
  const float p = std::isnan(raw) ? 0.0f : static_cast<float>(std::clamp(raw, 0.0, 1.0));
  // Smoothstep, 3p² − 2p³, which is flat at both ends. Example: p = 0.25 gives 0.15625 and p = 0.5
  // gives 0.5.
  return p * p * (3.0f - 2.0f * p);
}

ui::Rect card_rect(const ui::Rect& window, Screen::Kind kind, float s) {
  const float h = CARD_HALF_HEIGHTS[static_cast<std::size_t>(kind)];
  const float mx = (window.x0 + window.x1) / 2.0f;
  // The vertical centre of the area below the title bar. Example: for y0 = 0 and y1 = 640 it is (0
  // + 40 + 640) / 2 = 340.
  const float my = (window.y0 + TITLE_BAR_HEIGHT + window.y1) / 2.0f;
  // Linear in the already eased s, so the slide eases too; s = 0.5 puts the card 5 points low.
  const float slide = (1.0f - s) * 10.0f;
  return {mx - CARD_HALF_WIDTH, my - h + slide, mx + CARD_HALF_WIDTH, my + h + slide};
}

// ---- 2. embers ------------------------------------------------------------------------

std::array<Ember, EMBER_COUNT> compute_embers(const ui::Rect& window, float t) {
  constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
  const float width = window.x1 - window.x0;
  const float height = window.y1 - window.y0;
  std::array<Ember, EMBER_COUNT> embers;
  for (int i = 0; i < EMBER_COUNT; ++i) {
    // Every property comes from the index through fixed moduli, which gives the same layout each
    // frame without any random state. Example: i = 5 gives diameter 4, period 42, alpha 0.27,
    // start_x 71/97 and phase 39/53.
    const float diameter = static_cast<float>(2 + i % 3);
    const float period = static_cast<float>(34 + 8 * (i % 4));
    const float alpha = 0.2f + 0.07f * static_cast<float>(i % 4);
    const float start_x = static_cast<float>((53 * i) % 97) / 97.0f;
    const float phase = static_cast<float>((29 * i) % 53) / 53.0f;

    // Where the ember is in its rise cycle, from 0 to below 1: the time within its period plus its
    // own phase, wrapped.
    const float f = std::fmod(std::fmod(t, period) / period + phase, 1.0f);
    const float x = window.x0 + start_x * width + std::sin(two_pi * 2.0f * f) * 18.0f;
    // At f = 0 the ember is 10 points below the bottom edge, and as f nears 1 it reaches 10 points
    // above the top, so it enters and leaves out of view.
    const float y = window.y0 + (height + 10.0f) - f * (height + 20.0f);
    Ember& e = embers[static_cast<std::size_t>(i)];
    e.center = {x, y};
    e.radius = diameter / 2.0f;
    e.color = scale(ACCENT, alpha);
    // Hidden embers stay in the array, which always holds EMBER_COUNT entries; paint_chrome skips
    // them.
    e.visible = x >= window.x0 + 10.0f && x <= window.x1 - 10.0f && y >= window.y0 + 10.0f &&
                y <= window.y1 - 10.0f;
  }
  return embers;
}

// ---- 3. title bar ---------------------------------------------------------------------

namespace {

void paint_title_bar(ui::Context& ctx, const ui::Painter& painter, const ui::Rect& w) {
  // The shared centre line, half of TITLE_BAR_HEIGHT, used for the plus, the name and both button
  // glyphs.
  const float cy = w.y0 + 20.0f;
  // Only the top corners are rounded, following the window's own corners.
  painter.rect_filled({w.x0, w.y0, w.x1, w.y0 + TITLE_BAR_HEIGHT}, {WINDOW_RADIUS, WINDOW_RADIUS, 0, 0},
                      TITLE_BAR_FILL);
  draw_plus(painter, w.x0 + 23.0f, cy, 14.0f, ACCENT, 1.7f);
  // The name is laid out here only to get its height for centring; draw_text lays it out again to
  // paint it.
  const float name_height = ctx.layout_no_wrap("VELMO", FONT_TITLE_BAR_NAME, TITLE_TEXT)->size.y;
  draw_text(painter, w.x0 + 40.0f, cy - name_height / 2.0f, "VELMO", FONT_TITLE_BAR_NAME, TITLE_TEXT);

  // The drag area stops 92 points from the right edge, which leaves two 46-point buttons with
  // areas of their own.
  const ui::Response drag = ctx.interact({w.x0, w.y0, w.x1 - 92.0f, w.y0 + TITLE_BAR_HEIGHT},
                                         ui::make_id("drag", ""), ui::Sense::ClickAndDrag);
  if (drag.drag_started) ctx.send_start_drag();

  const ui::Stroke glyph{1.5f, BODY_TEXT};
  const ui::Rect min_rect{w.x1 - 92.0f, w.y0, w.x1 - 46.0f, w.y0 + TITLE_BAR_HEIGHT};
  const ui::Response min = ctx.interact(min_rect, ui::make_id("min", ""), ui::Sense::Click);
  if (min.hovered) {
    ctx.set_cursor(ui::Cursor::PointingHand);
    painter.rect_filled(min_rect, ui::CornerRadius::same(0), HOVER_FILL);
  }
  const float min_cx = w.x1 - 69.0f;
  painter.line_segment({min_cx - 6.0f, cy}, {min_cx + 6.0f, cy}, glyph);
  if (min.clicked) ctx.send_minimize();

  const ui::Rect close_rect{w.x1 - 46.0f, w.y0, w.x1, w.y0 + TITLE_BAR_HEIGHT};
  const ui::Response close = ctx.interact(close_rect, ui::make_id("close", ""), ui::Sense::Click);
  if (close.hovered) {
    ctx.set_cursor(ui::Cursor::PointingHand);
    // Only the top-right corner is rounded, where the button meets the window's corner.
    painter.rect_filled(close_rect, {0, WINDOW_RADIUS, 0, 0}, scale(WARNING, 0.85f));
  }
  const float close_cx = w.x1 - 23.0f;
  painter.line_segment({close_cx - 5.5f, cy - 5.5f}, {close_cx + 5.5f, cy + 5.5f}, glyph);
  painter.line_segment({close_cx - 5.5f, cy + 5.5f}, {close_cx + 5.5f, cy - 5.5f}, glyph);
  if (close.clicked) ctx.send_close();
}

}  // namespace

// ---- 4. paint_chrome ------------------------------------------------------------------

void paint_chrome(InstallerApp& app, ui::Context& ctx, double now, float t, PagePainter page) {
  const ui::Rect w = ctx.screen_rect();
  const ui::Painter painter = ctx.painter();

  // Paint order is stacking order: background, outline, embers, title bar, then the card and the
  // page on top.
  painter.add_mesh(rounded_fan_textured(w, WINDOW_RADIUS, app.bg_texture.id()));
  painter.rect_stroke(w, ui::CornerRadius::same(WINDOW_RADIUS), {1.0f, BORDER});

  if (app.animate) {
    const auto embers = compute_embers(w, t);
    for (const Ember& e : embers) {
      if (e.visible) painter.circle_filled(e.center, e.radius, e.color);
    }
  }

  paint_title_bar(ctx, painter, w);

  // The one fade value s sets both the card's opacity and its slide.
  const float s = card_fade(now, app.screen_since);
  const ui::Painter card_painter = painter.with_opacity(s);
  const ui::Rect card = card_rect(w, app.screen.kind, s);
  // The shadow radius is at most half the card's smaller side. Example: a card 640 by 262 gets
  // min(16, 131) = 16.
  const float shadow_radius = std::min(16.0f, std::min(card.width(), card.height()) / 2.0f);
  card_painter.rect_shadow(card.translate({0, 16}), ui::CornerRadius::same(shadow_radius), 44.0f, CARD_SHADOW);
  card_painter.rect_filled(card, ui::CornerRadius::same(16), CARD_FILL);
  card_painter.rect_stroke(card, ui::CornerRadius::same(16), {1.0f, BORDER});

  // The page gets card_painter, so it shares the card's opacity and lies within its rectangle.
  if (s > 0.6f) page(app, ctx, card_painter, card);
}

}  // namespace velmo
