// The window's own frame: the rounded surface with the background image, its
// outline, the drifting embers, the title bar with drag, minimise and close, and
// the card that fades and slides in with every page and holds the page.
#pragma once

#include <array>

#include "main/app.hpp"
#include "platform/ui/ui.hpp"

namespace velmo {

// The card's half height per Screen::Kind, in the kind's order.
inline constexpr std::array<float, 7> CARD_HALF_HEIGHTS{186, 131, 134, 174, 131, 134, 156};
inline constexpr float CARD_HALF_WIDTH = 320;
inline constexpr float TITLE_BAR_HEIGHT = 40;
inline constexpr float WINDOW_RADIUS = 12;
inline constexpr double CARD_FADE_SECONDS = 0.26;

inline constexpr ui::Color32 TITLE_BAR_FILL{10, 4, 7, 153};
inline constexpr ui::Color32 CARD_FILL{19, 8, 12, 184};
inline constexpr ui::Color32 CARD_SHADOW{0, 0, 0, 120};

// The card's fade s (0..1, eased) for the page entered at SCREEN_SINCE; 0 while
// that time is still NaN.
float card_fade(double now, double screen_since);

// The card's rectangle in WINDOW for a page at fade s (10 points low at s = 0).
ui::Rect card_rect(const ui::Rect& window, Screen::Kind kind, float s);

inline constexpr int EMBER_COUNT = 22;
struct Ember {
  ui::Vec2 center;
  float radius = 0;
  ui::Color32 color;
  bool visible = false;  // at least 10 points inside the window's edges
};
std::array<Ember, EMBER_COUNT> compute_embers(const ui::Rect& window, float t);

// Paints the chrome for the frame at NOW with background time T and, once the
// card has faded in past 0.6, the page through PAGE.
void paint_chrome(InstallerApp& app, ui::Context& ctx, double now, float t, PagePainter page);

}  // namespace velmo
