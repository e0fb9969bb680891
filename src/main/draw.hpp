// Drawing primitives shared by the painting code: text with a synthetic bold,
// the plus mark, rounded outlines and the rounded fan meshes, colour arithmetic,
// the palette and the font identities.
#pragma once

#include <array>
#include <string_view>

#include "platform/ui/ui.hpp"

namespace velmo {

// Set once by the set-up before the first frame: a bold face file was installed
// under "segoe-bold". Read by draw_text.
extern bool bold_face_loaded;

// ---- palette (opaque, premultiplied) -----------------------------------------------

inline constexpr ui::Color32 TITLE_TEXT = ui::Color32::rgb(246, 236, 238);
inline constexpr ui::Color32 BODY_TEXT = ui::Color32::rgb(170, 143, 150);
inline constexpr ui::Color32 ACCENT = ui::Color32::rgb(224, 138, 157);
inline constexpr ui::Color32 WARNING = ui::Color32::rgb(232, 160, 90);
inline constexpr ui::Color32 CRIMSON = ui::Color32::rgb(155, 34, 66);
inline constexpr ui::Color32 CRIMSON_DARK = ui::Color32::rgb(94, 18, 40);
inline constexpr ui::Color32 FIELD_FILL = ui::Color32::rgb(14, 6, 9);
inline constexpr ui::Color32 BORDER = ui::Color32::rgb(58, 24, 35);
inline constexpr ui::Color32 HOVER_FILL = ui::Color32::rgb(40, 17, 26);
inline constexpr ui::Color32 WHITE = ui::Color32::white();

// ---- font identities ------------------------------------------------------------------

inline constexpr std::string_view BOLD_FAMILY = "bold";

inline const ui::FontId FONT_TITLE_BAR_NAME = ui::FontId::named(13, BOLD_FAMILY);
inline const ui::FontId FONT_BADGE_NAME = ui::FontId::named(18, BOLD_FAMILY);
inline const ui::FontId FONT_BADGE_CAPTION = ui::FontId::proportional(10);
inline const ui::FontId FONT_FORM_TITLE = ui::FontId::named(28, BOLD_FAMILY);
inline const ui::FontId FONT_PROGRESS_TITLE = ui::FontId::named(24, BOLD_FAMILY);
inline const ui::FontId FONT_RESULT_TITLE = ui::FontId::named(26, BOLD_FAMILY);
inline const ui::FontId FONT_SUBTITLE = ui::FontId::proportional(14.5f);
inline const ui::FontId FONT_BODY = ui::FontId::proportional(14);
inline const ui::FontId FONT_LABEL = ui::FontId::named(12, BOLD_FAMILY);
inline const ui::FontId FONT_PATH = ui::FontId::monospace(13);
inline const ui::FontId FONT_BUTTON = ui::FontId::named(14, BOLD_FAMILY);
inline const ui::FontId FONT_SECOND_LINE = ui::FontId::proportional(12.5f);

// ---- colour arithmetic ------------------------------------------------------------------

// a·(1−t) + b·t, per channel (alpha too), +0.5, clamped to 0..255, truncated.
ui::Color32 blend(ui::Color32 a, ui::Color32 b, float t);
// c·f per channel (alpha too), +0.5, clamped to 0..255, truncated.
ui::Color32 scale(ui::Color32 c, float f);

// ---- text and marks -------------------------------------------------------------------

// One line of text with its top-left corner at (x, y); gives the rectangle of the
// laid-out text. The "bold" family without a bold face is painted a second time
// about 0.7 points (whole pixels, at least one) to the right.
ui::Rect draw_text(const ui::Painter& painter, float x, float y, std::string_view text,
                   const ui::FontId& font, ui::Color32 color);

// The plus mark centred at (cx, cy): two plain strokes with arms of size·0.31.
void draw_plus(const ui::Painter& painter, float cx, float cy, float size, ui::Color32 color, float width);

// ---- rounded shapes -------------------------------------------------------------------

inline constexpr int ROUNDED_RECT_POINTS = 32;

// The outline of RECT with corners rounded by RADIUS, clockwise on screen from the
// right end of the top edge: 8 points per corner, both arc ends included.
std::array<ui::Vec2, ROUNDED_RECT_POINTS> rounded_rect_points(const ui::Rect& rect, float radius);

// A fan over the rounded outline: vertex 0 the centre, then the 32 points; 32
// triangles.
ui::Mesh rounded_fan_textured(const ui::Rect& rect, float radius, ui::TextureId texture);
ui::Mesh rounded_fan_diagonal(const ui::Rect& rect, float radius, ui::Color32 a, ui::Color32 b);
ui::Mesh rounded_fan_horizontal(const ui::Rect& rect, float radius, ui::Color32 a, ui::Color32 b,
                                float s0, float span);

}  // namespace velmo
