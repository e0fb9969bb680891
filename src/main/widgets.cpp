// The window's own widgets.
//
// Index
//   1. button_rect
//   2. draw_button    hover animation, press factor, the three looks
//   3. draw_toggle    label, hit area, knob animation
#include "main/widgets.hpp"

#include <algorithm>
#include <string>

#include "main/draw.hpp"

namespace velmo {

namespace {

// Buttons have 10-point corners and fade their hover look in over 0.12 s. While held, their
// colours are scaled to 75%.
constexpr float BUTTON_RADIUS = 10.0f;
constexpr float HOVER_SECONDS = 0.12f;
constexpr float PRESS_FACTOR = 0.75f;

constexpr ui::Color32 PRIMARY_STROKE{78, 48, 55, 89};
constexpr ui::Color32 SECONDARY_HOVER_STROKE{93, 20, 40, 153};
constexpr ui::Color32 DANGER_STROKE{116, 80, 45, 128};

// The track's radius is half its 26-point height, so its ends are round. The knob's centre travels
// 20 points between off and on.
constexpr float TRACK_WIDTH = 46.0f;
constexpr float TRACK_HEIGHT = 26.0f;
constexpr float TRACK_RADIUS = 13.0f;
constexpr float KNOB_RADIUS = 10.0f;
constexpr float KNOB_SECONDS = 0.15f;
// Passed to Rect::expand, which widens the toggle's hit area around the track and its texts.
constexpr float TOGGLE_HIT_MARGIN = 6.0f;
constexpr ui::Color32 TRACK_OFF = ui::Color32::rgb(58, 32, 41);
constexpr ui::Color32 TRACK_STROKE_ON{90, 55, 63, 102};

}  // namespace

// ---- 1. button_rect -------------------------------------------------------------------

ui::Rect button_rect(ui::Context& ctx, float right, float top, std::string_view label, float min_width) {
  const float label_width = ctx.layout_no_wrap(std::string(label), FONT_BUTTON, WHITE)->size.x;
  // The label gets 20 points on each side: a 50-wide label gives 90, raised to a MIN_WIDTH of 96,
  // while an 80-wide label gives 120.
  const float width = std::max(label_width + 40.0f, min_width);
  return {right - width, top, right, top + BUTTON_HEIGHT};
}

// ---- 2. draw_button -------------------------------------------------------------------

bool draw_button(ui::Context& ctx, const ui::Painter& painter, const ui::Rect& rect,
                 std::string_view label, ButtonStyle style) {
  // The id comes only from the label, so buttons shown together need different labels to keep
  // separate states.
  const ui::Id id = ui::make_id("btn", label);
  const ui::Response response = ctx.interact(rect, id, ui::Sense::Click);
  if (response.hovered) ctx.set_cursor(ui::Cursor::PointingHand);

  // H eases from 0 to 1 over 0.12 s while hovered and back when the pointer leaves; it drives
  // every look's hover colour.
  const float h = ctx.animate_bool(ui::derive_id(id, "hot"), response.hovered, HOVER_SECONDS);
  const float m = response.pressed ? PRESS_FACTOR : 1.0f;
  const auto radius = ui::CornerRadius::same(BUTTON_RADIUS);

  ui::Color32 label_color = WHITE;
  switch (style) {
    case ButtonStyle::Primary: {
      // The primary gradient's start is lightened toward white by up to 8% on hover, and every
      // vertex is then scaled by the press factor.
      const ui::Color32 start = blend(CRIMSON, WHITE, 0.08f * h);
      ui::Mesh body = rounded_fan_diagonal(rect, BUTTON_RADIUS, start, CRIMSON_DARK);
      for (ui::Vertex& vertex : body.vertices) vertex.color = scale(vertex.color, m);
      painter.add_mesh(std::move(body));
      painter.rect_stroke(rect, radius, {1.0f, PRIMARY_STROKE});
      label_color = WHITE;
      break;
    }
    case ButtonStyle::Secondary:
      // The secondary fill blends toward the hover fill and darkens while pressed; its border
      // blends toward its hover stroke.
      painter.rect_filled(rect, radius, scale(blend(FIELD_FILL, HOVER_FILL, h), m));
      painter.rect_stroke(rect, radius, {1.0f, blend(BORDER, SECONDARY_HOVER_STROKE, h)});
      label_color = TITLE_TEXT;
      break;
    case ButtonStyle::Danger:
      // Not dimmed when pressed: a pressed danger button looks hovered.
      painter.rect_filled(rect, radius, scale(WARNING, 0.12f * h));
      painter.rect_stroke(rect, radius, {1.0f, DANGER_STROKE});
      label_color = WARNING;
      break;
  }

  // The label is measured in the same font to centre it in the rect on both axes.
  const ui::Vec2 size = ctx.layout_no_wrap(std::string(label), FONT_BUTTON, label_color)->size;
  const ui::Vec2 centre = rect.center();
  draw_text(painter, centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, label, FONT_BUTTON, label_color);
  return response.clicked;
}

// ---- 3. draw_toggle -------------------------------------------------------------------

void draw_toggle(ui::Context& ctx, const ui::Painter& painter, std::string_view id, float x, float y,
                 bool& value, std::string_view label, std::optional<std::string_view> sub_label) {
  const ui::Rect track{x, y, x + TRACK_WIDTH, y + TRACK_HEIGHT};

  // With a second line the label sits 2 points above the track's top; without one it sits 3 below
  // it.
  const float label_y = sub_label ? y - 2.0f : y + 3.0f;
  const ui::Rect label_rect = draw_text(painter, x + 60.0f, label_y, label, FONT_BUTTON, TITLE_TEXT);
  // Both the track and the painted texts are clickable, as the hit rect is their union.
  ui::Rect hit = track.union_with(label_rect);
  if (sub_label) {
    const ui::Rect sub_rect =
        draw_text(painter, x + 60.0f, label_rect.y1 + 2.0f, *sub_label, FONT_SECOND_LINE, BODY_TEXT);
    hit = hit.union_with(sub_rect);
  }

  const ui::Id toggle_id = ui::make_id("toggle", id);
  const ui::Response response = ctx.interact(hit.expand(TOGGLE_HIT_MARGIN), toggle_id, ui::Sense::Click);
  if (response.hovered) ctx.set_cursor(ui::Cursor::PointingHand);
  if (response.clicked) value = !value;  // before the animation: the knob moves this frame

  // V eases toward the value over 0.15 s and drives the track fill, its stroke, and the knob's
  // position and colour together.
  const float v = ctx.animate_bool(ui::derive_id(toggle_id, "t"), value, KNOB_SECONDS);
  const auto radius = ui::CornerRadius::same(TRACK_RADIUS);
  painter.rect_filled(track, radius, blend(TRACK_OFF, CRIMSON, v));
  painter.rect_stroke(track, radius, {1.0f, blend(BORDER, TRACK_STROKE_ON, v)});
  // The knob is centred at mid track height (13). Its x runs from x+12 when off to x+32 when on.
  painter.circle_filled({x + 12.0f + 20.0f * v, y + 13.0f}, KNOB_RADIUS, blend(BODY_TEXT, WHITE, v));
}

}  // namespace velmo
