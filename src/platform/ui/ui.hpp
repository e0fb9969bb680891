// The immediate-mode toolkit: what the window program sees of it.
//
// 2026-12-12 (toolkit, additive): Galley::atlas_size (bookkeeping);
// TextureHandle also built from a TextureStore, and works for a Context that is
// not owned by a shared_ptr; Painter::galley paints in its `color` argument;
// Painter::with_opacity multiplies the painter's own factor.
//
// Index
//   1. geometry and colour      Vec2, Rect, Color32, CornerRadius, Stroke
//   2. fonts and text           FontId, FontDefinitions, Galley
//   3. meshes and textures      Vertex, Mesh, TextureId, TextureHandle
//   4. painter                  shapes recorded for one frame
//   5. interaction              Id, Sense, Response
//   6. context                  input, widget memory, animation, repaint, commands
//   7. application and run      App, NativeOptions, run_native
//
// Shapes are data: the painter records them, the tessellator turns them into
// meshes, the renderer draws meshes. Everything but the window shell and the GL
// renderer is pure and runs natively in tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace velmo::ui {

// ---- 1. geometry and colour --------------------------------------------------------

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2 min() const { return {x0, y0}; }
  Vec2 max() const { return {x1, y1}; }
  Vec2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  Rect expand(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  Rect translate(Vec2 d) const { return {x0 + d.x, y0 + d.y, x1 + d.x, y1 + d.y}; }
  Rect union_with(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// 8-bit sRGB with premultiplied alpha.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  static constexpr Color32 white() { return {255, 255, 255, 255}; }
  static constexpr Color32 transparent() { return {0, 0, 0, 0}; }
  // Every channel times f, rounded, clamped (the opacity of a painter).
  Color32 multiplied(float f) const;
  bool operator==(const Color32&) const = default;
};

// A position in points moved to the nearest whole pixel: where painted text
// lands (its glyphs are rasterised on the pixel grid).
inline float round_to_pixel(float points, float pixels_per_point) {
  return std::round(points * pixels_per_point) / pixels_per_point;
}

struct CornerRadius {
  float nw = 0, ne = 0, sw = 0, se = 0;
  static constexpr CornerRadius same(float r) { return {r, r, r, r}; }
};

struct Stroke {
  float width = 0;
  Color32 color;
};

// ---- 2. fonts and text ---------------------------------------------------------------

inline constexpr std::string_view PROPORTIONAL = "proportional";
inline constexpr std::string_view MONOSPACE = "monospace";

// A size in points and a family: PROPORTIONAL, MONOSPACE or a named family.
struct FontId {
  float size = 14;
  std::string family = std::string(PROPORTIONAL);
  static FontId proportional(float size) { return {size, std::string(PROPORTIONAL)}; }
  static FontId monospace(float size) { return {size, std::string(MONOSPACE)}; }
  static FontId named(float size, std::string_view family) { return {size, std::string(family)}; }
  bool operator==(const FontId&) const = default;
};

struct FontDefinitions {
  // TrueType data by key.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> font_data;
  // Each family's ordered list of keys; a glyph falls back through the list.
  std::map<std::string, std::vector<std::string>> families;

  // The toolkit's defaults: DejaVu Sans for PROPORTIONAL and DejaVu Sans Mono for
  // MONOSPACE (keys "dejavu-sans", "dejavu-sans-mono"), embedded in the program,
  // each family also falling back to the other face.
  static FontDefinitions defaults();
};

struct PlacedGlyph {
  Vec2 pos;          // top-left of the glyph quad relative to the galley, in points
  Vec2 size;         // in points
  Rect uv;           // in the font atlas, 0..1
};

// Laid-out text: glyphs placed relative to its top-left corner, and its size.
struct Galley {
  std::string text;
  FontId font;
  Color32 color;
  Vec2 size;                       // width of the widest row, height of all rows
  std::vector<PlacedGlyph> glyphs;
  int rows = 1;
  // The toolkit's bookkeeping: the atlas size in pixels that `uv` refers to.
  Vec2 atlas_size;
};
using GalleyPtr = std::shared_ptr<const Galley>;

// ---- 3. meshes and textures ----------------------------------------------------------

// 0 is the toolkit's plain white texture (uv (0,0) is white).
using TextureId = std::uint32_t;
inline constexpr TextureId WHITE_TEXTURE = 0;

struct TextureOptions {
  bool linear = true;  // linear magnification and minification, no mipmaps
  bool clamp = true;   // clamp to edge
};

class Context;
struct TextureStore;

// An owned texture; releasing it frees the texture. A handle works whether or
// not its context is owned by a shared_ptr, and does nothing once the context
// has gone.
class TextureHandle {
 public:
  TextureHandle() = default;
  TextureHandle(std::weak_ptr<Context> owner, TextureId id, std::string name);
  TextureHandle(std::weak_ptr<TextureStore> store, TextureId id, std::string name);
  TextureHandle(TextureHandle&&) noexcept;
  TextureHandle& operator=(TextureHandle&&) noexcept;
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;
  ~TextureHandle();

  TextureId id() const { return id_; }
  const std::string& name() const { return name_; }
  // Replaces the whole image (RGBA, unpremultiplied, rows from the top).
  void set(const std::uint8_t* rgba, int width, int height, TextureOptions options);

 private:
  std::weak_ptr<TextureStore> store_;
  TextureId id_ = WHITE_TEXTURE;
  std::string name_;
};

struct Vertex {
  Vec2 pos;
  Vec2 uv;
  Color32 color;
};

struct Mesh {
  std::vector<std::uint32_t> indices;  // triangles
  std::vector<Vertex> vertices;
  TextureId texture = WHITE_TEXTURE;
};

// ---- 4. painter ----------------------------------------------------------------------

// Records shapes into the context's frame. Copies share the frame; each copy has
// its own opacity factor (clamped to 0..1), which multiplies all four channels of
// everything painted through it.
class Painter {
 public:
  explicit Painter(Context* ctx) : ctx_(ctx) {}
  // A copy whose factor is this painter's factor times `factor` (clamped).
  Painter with_opacity(float factor) const;
  float opacity() const { return opacity_; }
  Context& ctx() const { return *ctx_; }

  void rect_filled(const Rect& rect, CornerRadius radius, Color32 fill) const;
  // A stroke that lies inside the rectangle's edge.
  void rect_stroke(const Rect& rect, CornerRadius radius, Stroke stroke) const;
  // A filled rounded rectangle whose edges fade out over `blur` points.
  void rect_shadow(const Rect& rect, CornerRadius radius, float blur, Color32 fill) const;
  void circle_filled(Vec2 center, float radius, Color32 fill) const;
  void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
  void add_mesh(Mesh mesh) const;
  // Paints laid-out text with its top-left corner at pos rounded to whole pixels,
  // in `color` (the galley's own colour is only its default for callers).
  void galley(Vec2 pos, const GalleyPtr& galley, Color32 color) const;

 private:
  Context* ctx_;
  float opacity_ = 1.0f;
};

// ---- 5. interaction ------------------------------------------------------------------

using Id = std::uint64_t;
Id make_id(std::string_view a, std::string_view b);
Id derive_id(Id parent, std::string_view salt);

enum class Sense { Click, ClickAndDrag };

struct Response {
  Rect rect;
  Id id = 0;
  bool hovered = false;
  bool pressed = false;       // a pointer button went down on it and is still held
  bool clicked = false;       // primary click, or Enter/Space while focused
  bool drag_started = false;  // ClickAndDrag only
  bool has_focus = false;
};

enum class Cursor { Default, PointingHand };

// ---- 6. context ----------------------------------------------------------------------

struct PointerEvent {
  enum class Kind { Move, Down, Up, Leave } kind;
  Vec2 pos;  // points
};
enum class Key { Enter, Space, Tab, ShiftTab };

// A thread-safe way to ask the window for a frame, usable from any thread and
// after the window has gone (then it does nothing).
class RepaintSignal {
 public:
  virtual ~RepaintSignal() = default;
  virtual void request_repaint() = 0;
};

class Context : public std::enable_shared_from_this<Context> {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // -- per frame (the app's side)
  double input_time() const;          // seconds on the input clock
  Rect screen_rect() const;           // the window's whole UI area in points
  Painter painter();                  // the frame's painter (opacity 1)
  float pixels_per_point() const;

  GalleyPtr layout_no_wrap(std::string text, const FontId& font, Color32 color);
  GalleyPtr layout_wrapped(std::string text, const FontId& font, Color32 color, float wrap_width);
  void set_fonts(FontDefinitions definitions);

  TextureHandle load_texture(std::string name, const std::uint8_t* rgba, int width, int height,
                             TextureOptions options);

  Response interact(const Rect& rect, Id id, Sense sense);
  // Moves linearly towards target over `seconds`; a new id starts at its target.
  // Asks for another frame while the value is strictly between 0 and 1.
  float animate_bool(Id id, bool target, float seconds);
  void set_cursor(Cursor cursor);

  void request_repaint();                      // from the UI thread
  void request_repaint_after(double seconds);  // from the UI thread
  std::shared_ptr<RepaintSignal> repaint_signal();  // for other threads

  void send_close();
  void send_minimize();
  void send_start_drag();

  // -- the platform's side (window shell and tests)
  struct FrameInput {
    double time = 0;
    Rect screen_rect;
    float pixels_per_point = 1;
    std::vector<PointerEvent> pointer;
    std::vector<Key> keys;
  };
  struct FrameOutput {
    std::vector<Mesh> meshes;             // tessellated, in paint order, in points
    Cursor cursor = Cursor::Default;
    std::optional<double> repaint_after;  // seconds from now; nullopt: none asked
    bool close = false, minimize = false, start_drag = false;
  };
  // Texture uploads and frees the renderer must apply before drawing a frame.
  struct TextureDelta {
    TextureId id;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, empty when freed
    TextureOptions options;
    bool free = false;
  };

  void begin_frame(FrameInput input);
  FrameOutput end_frame();
  std::vector<TextureDelta> take_texture_deltas();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- 7. application and run ----------------------------------------------------------

class App {
 public:
  virtual ~App() = default;
  virtual void update(Context& ctx) = 0;
  virtual void on_exit() {}
  virtual std::array<float, 4> clear_color() const { return {0, 0, 0, 0}; }
};

struct IconData {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct NativeOptions {
  std::string title;
  Vec2 inner_size{960, 640};  // points
  bool resizable = false;
  bool decorated = false;
  bool transparent = true;
  bool centered = true;
  std::optional<IconData> icon;
  bool vsync = true;
  bool hardware_acceleration_preferred = true;
};

using AppCreator = std::move_only_function<std::unique_ptr<App>(Context&)>;

// Creates the window and its OpenGL context, calls the creator, runs the event
// loop until the window closes (calling App::on_exit once) and returns; or gives
// the error text when the window, the context or the loop fails.
Status run_native(std::string_view app_name, NativeOptions options, AppCreator create);

}  // namespace velmo::ui
