// The window icon, drawn in code: a rounded square with a crimson diagonal
// gradient and a white plus sign.
#pragma once

#include "platform/ui/ui.hpp"

namespace velmo {

inline constexpr int ICON_SIZE = 64;

// 64 x 64 RGBA, rows from the top; outside the rounded square (0, 0, 0, 0).
ui::IconData make_window_icon();

}  // namespace velmo
