// The window's own widgets: the push button in three looks, the on/off toggle
// with a label and an optional second line, and the button's size from its label.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/ui.hpp"

namespace velmo {

enum class ButtonStyle { Primary, Secondary, Danger };

inline constexpr float BUTTON_HEIGHT = 40.0f;

// A button 40 high ending at RIGHT, with 20 points either side of its label and
// never narrower than MIN_WIDTH.
ui::Rect button_rect(ui::Context& ctx, float right, float top, std::string_view label, float min_width);

// Paints a button filling RECT; true on the frame in which it is clicked (or
// activated from the keyboard).
bool draw_button(ui::Context& ctx, const ui::Painter& painter, const ui::Rect& rect,
                 std::string_view label, ButtonStyle style);

// Paints a switch whose track's top-left corner is (x, y), LABEL to its right and
// SUB_LABEL below it; flips VALUE when the switch, its texts or the 6 points
// around them are clicked.
void draw_toggle(ui::Context& ctx, const ui::Painter& painter, std::string_view id, float x, float y,
                 bool& value, std::string_view label, std::optional<std::string_view> sub_label);

}  // namespace velmo
