// The toolkit's inner parts, shared by its sources and its tests (not by the
// window program).
//
// Index
//   1. shapes            what the painter records
//   2. fonts             font faces, the glyph atlas, text layout
//   3. tessellator       shapes -> meshes
//   4. textures, repaint the shared texture store and the cross-thread repaint hub
//   5. Context::Impl     all frame state of a context
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/ui/ui.hpp"

namespace velmo::ui {

// ---- 1. shapes -------------------------------------------------------------------------

// Colours are final (premultiplied, the painter's opacity applied).
struct RectShape {
  enum class Kind { Fill, Stroke, Shadow } kind;
  Rect rect;
  CornerRadius radius;
  Color32 color;
  float width = 0;  // stroke width or blur width
};
struct CircleShape {
  Vec2 center;
  float radius = 0;
  Color32 color;
};
struct LineShape {
  Vec2 a, b;
  float width = 0;
  Color32 color;
};
struct MeshShape {
  Mesh mesh;
};
struct TextShape {
  Vec2 pos;
  GalleyPtr galley;
  Color32 color;
};
using Shape = std::variant<RectShape, CircleShape, LineShape, MeshShape, TextShape>;

// ---- 2. fonts --------------------------------------------------------------------------

// The embedded default faces.
std::span<const std::uint8_t> embedded_dejavu_sans();
std::span<const std::uint8_t> embedded_dejavu_sans_mono();

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  void set_definitions(FontDefinitions definitions);
  // A change clears the atlas: glyphs are rasterised for the new density.
  void set_pixels_per_point(float ppp);
  // Galleys are cached from one frame to the next.
  GalleyPtr layout(std::string text, const FontId& font, Color32 color, float wrap_width);
  // Drops the galleys that the last frame did not use.
  void begin_frame();

  // The atlas (texture 0): premultiplied RGBA, a white block at its top-left.
  int atlas_width() const;
  int atlas_height() const;
  const std::vector<std::uint8_t>& atlas_pixels() const;
  // True once after the atlas changed.
  bool take_atlas_dirty();

  struct State;

 private:
  GalleyPtr layout_uncached(std::string text, const FontId& font, Color32 color, float wrap_width);
  std::unique_ptr<State> state_;
};

// ---- 3. tessellator --------------------------------------------------------------------

// Turns a frame's shapes into meshes in paint order, merging neighbours that use
// the same texture. Edges are feathered over one physical pixel.
class Tessellator {
 public:
  void tessellate(const std::vector<Shape>& shapes, float pixels_per_point, Vec2 atlas_size,
                  std::vector<Mesh>& out);

 private:
  struct Ring {
    float offset;  // points, outwards
    float alpha;   // 0..1
  };
  Mesh& mesh_for(std::vector<Mesh>& out, TextureId texture);
  void rounded_rect(Mesh& mesh, const Rect& rect, CornerRadius radius, Color32 color,
                    std::span<const Ring> rings, bool fill_inside);
  void circle(Mesh& mesh, const CircleShape& circle);
  void line(Mesh& mesh, const LineShape& line);
  void text(Mesh& mesh, const TextShape& text, Vec2 atlas_size);

  float ppp_ = 1;
  std::size_t used_ = 0;  // meshes of `out` in use this frame
  std::vector<Vec2> corner_dirs_;   // unit directions of the outline, per point
  std::vector<Vec2> corner_centers_;
  std::vector<float> corner_radii_;
};

// ---- 4. textures, repaint --------------------------------------------------------------

struct TextureStore {
  TextureId next_id = 1;
  std::vector<Context::TextureDelta> pending;
  std::vector<std::vector<std::uint8_t>> spare;  // pixel buffers of uploaded deltas, for reuse
  void set(TextureId id, const std::uint8_t* rgba, int width, int height, TextureOptions options);
  void free(TextureId id);
};

struct RepaintHub {
  std::mutex mutex;
  std::function<void()> waker;  // the window's wake-up; empty once it has gone
  std::atomic<bool> requested{false};
  void request();
};

// ---- 5. Context::Impl ------------------------------------------------------------------

struct Context::Impl {
  struct Widget {
    Rect rect;
    Id id = 0;
    Sense sense = Sense::Click;
  };
  struct Animation {
    bool target = false;
    float from = 0;
    double since = 0;
  };

  FrameInput input;

  // pointer state across frames
  std::optional<Vec2> pointer;
  bool down = false;
  Vec2 press_origin;
  Id press_id = 0;
  Rect press_rect;
  Sense press_sense = Sense::Click;
  bool dragging = false;
  // this frame's results of the input
  Id hover_top = 0;
  Id click_id = 0;
  Id drag_start_id = 0;
  Id focus_id = 0;

  std::vector<Widget> widgets, prev_widgets;
  std::unordered_map<Id, Animation> animations;

  Cursor cursor = Cursor::Default;
  std::optional<double> repaint_after;
  bool close = false, minimize = false, start_drag = false;

  std::vector<Shape> shapes;
  Fonts fonts;
  Tessellator tessellator;
  std::vector<Mesh> mesh_pool;  // reused between frames

  std::shared_ptr<TextureStore> textures = std::make_shared<TextureStore>();
  std::shared_ptr<RepaintHub> repaint_hub = std::make_shared<RepaintHub>();
  std::shared_ptr<RepaintSignal> signal;
  bool frame_open = false;

  // The platform's side.
  void set_repaint_waker(std::function<void()> waker);
  // Gives the meshes of a drawn frame, and the deltas once applied, back for reuse.
  void recycle(FrameOutput&& output);
  void recycle(std::vector<TextureDelta>&& deltas);

  const Widget* top_widget_at(Vec2 pos) const;
  void process_pointer(const PointerEvent& event);
  void process_key(Key key);
};

}  // namespace velmo::ui
