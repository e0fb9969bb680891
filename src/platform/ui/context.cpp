// The toolkit's context: frame input, hit testing, focus, animation, repaint
// requests, window commands, textures, and the painter that records shapes.
//
// Index
//   1. geometry, colours, ids
//   2. textures and repaint signal
//   3. painter
//   4. input processing
//   5. context: frame, interaction, animation, requests
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/internal.hpp"

namespace velmo::ui {

namespace {
// Movement in points after which a held press on a draggable widget is a drag.
constexpr float DRAG_THRESHOLD = 3.0f;
}  // namespace

// ---- 1. geometry, colours, ids -----------------------------------------------------------

Rect Rect::union_with(const Rect& o) const {
  // Takes the smallest box covering both, coordinate by coordinate.
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Scales every channel, alpha included, then rounds and clamps. For example, 200 × 0.5 = 100, and
// a factor above 1 saturates at 255.
Color32 Color32::multiplied(float f) const {
  auto ch = [f](std::uint8_t c) {
    const float v = std::round(static_cast<float>(c) * f);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  };
  return {ch(r), ch(g), ch(b), ch(a)};
}

namespace {
constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;

std::uint64_t fnv(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * FNV_PRIME;
  return h;
}
// Never returns 0. Elsewhere in this file, id 0 means "no widget" in press_id, focus_id, hover_top
// and click_id.
std::uint64_t mix(std::uint64_t h) {  // splitmix64 finaliser
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h == 0 ? 1 : h;
}
}  // namespace

Id make_id(std::string_view a, std::string_view b) {
  std::uint64_t h = fnv(FNV_OFFSET, a);
  // Mixing a.size() into the upper bits also separates splits that the byte separator alone might
  // not.
  h = (h ^ 0xff) * FNV_PRIME;  // separator: ("ab","c") != ("a","bc")
  return mix(fnv(h, b) ^ (a.size() << 32));
}

Id derive_id(Id parent, std::string_view salt) {
  // The parent is multiplied before the salt is hashed in, so a child id differs from an id made
  // from the same text.
  return mix(fnv(parent * FNV_PRIME, salt) ^ 0x9e3779b97f4a7c15ull);
}

// ---- 2. textures and repaint signal ------------------------------------------------------

void TextureStore::set(TextureId id, const std::uint8_t* rgba, int width, int height,
                       TextureOptions options) {
  // A negative dimension makes the texture 0×0.
  if (width < 0 || height < 0) width = height = 0;
  Context::TextureDelta* delta = nullptr;
  for (auto& d : pending)
    if (d.id == id && !d.free) delta = &d;  // a newer image replaces one not yet uploaded
  if (delta == nullptr) {
    delta = &pending.emplace_back();
    // Reuses a pixel buffer that recycle kept, which avoids a new allocation.
    if (!spare.empty()) {
      delta->rgba = std::move(spare.back());
      spare.pop_back();
    }
  }
  delta->id = id;
  delta->width = width;
  delta->height = height;
  delta->options = options;
  delta->free = false;
  // n = width × height × 4, so 2×3 gives 24 bytes. A non-null rgba must hold at least n bytes.
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  delta->rgba.resize(n);
  if (rgba == nullptr) {
    // With no pixels, the texture is transparent black.
    std::fill(delta->rgba.begin(), delta->rgba.end(), std::uint8_t{0});
    return;
  }
  std::uint8_t* out = delta->rgba.data();
  for (std::size_t i = 0; i < n; i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 255) {
      out[i] = rgba[i];
      out[i + 1] = rgba[i + 1];
      out[i + 2] = rgba[i + 2];
    } else {
      // Premultiplies by alpha, rounding to nearest. For example, c=200 and a=128 give
      // (25600+127)/255 = 100.
      out[i] = static_cast<std::uint8_t>((rgba[i] * a + 127) / 255);
      out[i + 1] = static_cast<std::uint8_t>((rgba[i + 1] * a + 127) / 255);
      out[i + 2] = static_cast<std::uint8_t>((rgba[i + 2] * a + 127) / 255);
    }
    out[i + 3] = static_cast<std::uint8_t>(a);
  }
}

void TextureStore::free(TextureId id) {
  // Drops every pending entry for the id, so no upload of a texture already freed reaches the
  // backend, then queues a single free.
  std::erase_if(pending, [id](const Context::TextureDelta& d) { return d.id == id; });
  auto& delta = pending.emplace_back();
  delta.id = id;
  delta.free = true;
}

TextureHandle::TextureHandle(std::weak_ptr<Context> owner, TextureId id, std::string name)
    : id_(id), name_(std::move(name)) {
  // If the context is gone, store_ stays empty and set and free on this handle do nothing.
  if (auto ctx = owner.lock()) store_ = ctx->impl().textures;
}

TextureHandle::TextureHandle(std::weak_ptr<TextureStore> store, TextureId id, std::string name)
    : store_(std::move(store)), id_(id), name_(std::move(name)) {}

TextureHandle::TextureHandle(TextureHandle&& o) noexcept
    : store_(std::move(o.store_)), id_(std::exchange(o.id_, WHITE_TEXTURE)), name_(std::move(o.name_)) {}

TextureHandle& TextureHandle::operator=(TextureHandle&& o) noexcept {
  if (this != &o) {
    // Frees the texture this handle held before taking over o's.
    if (auto store = store_.lock(); store && id_ != WHITE_TEXTURE) store->free(id_);
    store_ = std::move(o.store_);
    id_ = std::exchange(o.id_, WHITE_TEXTURE);
    name_ = std::move(o.name_);
  }
  return *this;
}

TextureHandle::~TextureHandle() {
  if (auto store = store_.lock(); store && id_ != WHITE_TEXTURE) store->free(id_);
}

void TextureHandle::set(const std::uint8_t* rgba, int width, int height, TextureOptions options) {
  if (auto store = store_.lock(); store && id_ != WHITE_TEXTURE)
    store->set(id_, rgba, width, height, options);
}

void RepaintHub::request() {
  requested.store(true);
  std::lock_guard lock(mutex);
  // The waker is called under the mutex. Context's destructor clears it under the same lock, so it
  // waits for a call already in progress.
  if (waker) waker();
}

namespace {
// Holds the hub rather than the Context. A signal outliving the context only sets the flag,
// because the waker is null by then.
class HubSignal final : public RepaintSignal {
 public:
  explicit HubSignal(std::shared_ptr<RepaintHub> hub) : hub_(std::move(hub)) {}
  void request_repaint() override { hub_->request(); }

 private:
  std::shared_ptr<RepaintHub> hub_;
};
}  // namespace

// ---- 3. painter --------------------------------------------------------------------------

Painter Painter::with_opacity(float factor) const {
  Painter copy = *this;
  if (!(factor >= 0)) factor = 0;  // NaN too
  // Negative and NaN factors become 0, and factors above 1 are capped, so opacity only decreases.
  // For example, 0.5 and then 0.5 give 0.25.
  copy.opacity_ = std::clamp(opacity_ * std::min(factor, 1.0f), 0.0f, 1.0f);
  return copy;
}

namespace {
// Skips only the all-zero colour. A colour with alpha 0 but non-zero channels is still recorded.
bool invisible(Color32 c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }
bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

void Painter::rect_filled(const Rect& rect, CornerRadius radius, Color32 fill) const {
  const Color32 c = fill.multiplied(opacity_);
  if (invisible(c) || !finite(rect)) return;
  ctx_->impl().shapes.emplace_back(RectShape{RectShape::Kind::Fill, rect, radius, c, 0});
}

void Painter::rect_stroke(const Rect& rect, CornerRadius radius, Stroke stroke) const {
  const Color32 c = stroke.color.multiplied(opacity_);
  // !(width > 0) rejects zero, negative and NaN widths together.
  if (invisible(c) || !(stroke.width > 0) || !std::isfinite(stroke.width) || !finite(rect)) return;
  ctx_->impl().shapes.emplace_back(RectShape{RectShape::Kind::Stroke, rect, radius, c, stroke.width});
}

void Painter::rect_shadow(const Rect& rect, CornerRadius radius, float blur, Color32 fill) const {
  const Color32 c = fill.multiplied(opacity_);
  if (invisible(c) || !finite(rect)) return;
  ctx_->impl().shapes.emplace_back(RectShape{RectShape::Kind::Shadow, rect, radius, c,
                                             std::isfinite(blur) ? std::max(blur, 0.0f) : 0.0f});
}

void Painter::circle_filled(Vec2 center, float radius, Color32 fill) const {
  const Color32 c = fill.multiplied(opacity_);
  if (invisible(c) || !(radius > 0) || !std::isfinite(radius) || !finite(center)) return;
  ctx_->impl().shapes.emplace_back(CircleShape{center, radius, c});
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
  const Color32 c = stroke.color.multiplied(opacity_);
  if (invisible(c) || !(stroke.width > 0) || !std::isfinite(stroke.width) || !finite(a) || !finite(b))
    return;
  ctx_->impl().shapes.emplace_back(LineShape{a, b, stroke.width, c});
}

void Painter::add_mesh(Mesh mesh) const {
  if (opacity_ < 1.0f)
    for (auto& v : mesh.vertices) v.color = v.color.multiplied(opacity_);
  // Vertex colours are scaled first. A mesh at opacity 0, or one with no indices, is dropped.
  if (opacity_ <= 0.0f || mesh.indices.empty()) return;
  ctx_->impl().shapes.emplace_back(MeshShape{std::move(mesh)});
}

void Painter::galley(Vec2 pos, const GalleyPtr& galley, Color32 color) const {
  const Color32 c = color.multiplied(opacity_);
  if (invisible(c) || !galley || galley->glyphs.empty()) return;
  ctx_->impl().shapes.emplace_back(TextShape{pos, galley, c});
}

// ---- 4. input processing -----------------------------------------------------------------

const Context::Impl::Widget* Context::Impl::top_widget_at(Vec2 pos) const {
  // Uses the last frame's widgets, searched from the back, so the one registered latest wins where
  // widgets overlap.
  for (auto it = prev_widgets.rbegin(); it != prev_widgets.rend(); ++it)
    if (it->rect.contains(pos)) return &*it;
  return nullptr;
}

void Context::Impl::process_pointer(const PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  switch (event.kind) {
    case Kind::Move:
      pointer = event.pos;
      if (down && press_id != 0 && !dragging) {
        const Vec2 d = event.pos - press_origin;
        // Compares squared lengths. A move of (2,2) gives 8 ≤ 9, so it is no drag; (3,1) gives 10
        // > 9, so it is a drag. Only ClickAndDrag widgets record a drag start.
        if (d.x * d.x + d.y * d.y > DRAG_THRESHOLD * DRAG_THRESHOLD) {
          dragging = true;
          if (press_sense == Sense::ClickAndDrag) drag_start_id = press_id;
        }
      }
      break;
    case Kind::Down: {
      pointer = event.pos;
      down = true;
      dragging = false;
      press_origin = event.pos;
      focus_id = 0;  // the pointer takes over from the keyboard
      // The current frame's widgets are not registered yet, so the press target comes from the
      // previous frame.
      const Widget* w = top_widget_at(event.pos);
      press_id = w ? w->id : 0;
      press_rect = w ? w->rect : Rect{};
      press_sense = w ? w->sense : Sense::Click;
      break;
    }
    case Kind::Up:
      pointer = event.pos;
      // A click needs the release inside the rect captured at press time. A ClickAndDrag widget
      // that was dragged gets no click, but a Click widget still does.
      if (down && press_id != 0 && press_rect.contains(event.pos) &&
          !(dragging && press_sense == Sense::ClickAndDrag))
        click_id = press_id;
      down = false;
      press_id = 0;
      dragging = false;
      break;
    case Kind::Leave:
      // Leaving clears the pointer but keeps the press state, so a later Up still ends the press.
      pointer.reset();
      break;
  }
}

void Context::Impl::process_key(Key key) {
  // Focus moves through the widgets of the last frame in their order.
  std::vector<Id> order;
  order.reserve(prev_widgets.size());
  // Duplicates keep their first position, so an id registered twice is one tab stop.
  for (const auto& w : prev_widgets)
    if (std::find(order.begin(), order.end(), w.id) == order.end()) order.push_back(w.id);
  const auto current = std::find(order.begin(), order.end(), focus_id);
  switch (key) {
    case Key::Tab:
      // Wraps around. With order [a,b,c], Tab from c or from no focus goes to a, and ShiftTab from
      // a or from no focus goes to c.
      if (order.empty()) focus_id = 0;
      else if (current == order.end() || current + 1 == order.end()) focus_id = order.front();
      else focus_id = *(current + 1);
      break;
    case Key::ShiftTab:
      if (order.empty()) focus_id = 0;
      else if (current == order.end() || current == order.begin()) focus_id = order.back();
      else focus_id = *(current - 1);
      break;
    case Key::Enter:
    case Key::Space:
      // Clicks only when the focused widget existed in the last frame.
      if (current != order.end()) click_id = focus_id;
      break;
  }
}

void Context::Impl::set_repaint_waker(std::function<void()> waker) {
  std::lock_guard lock(repaint_hub->mutex);
  repaint_hub->waker = std::move(waker);
}

void Context::Impl::recycle(std::vector<TextureDelta>&& deltas) {
  for (auto& d : deltas) {
    // Keeps at most 4 spare buffers. It skips the font atlas (WHITE_TEXTURE) and frees, whose rgba
    // is empty.
    if (d.id == WHITE_TEXTURE || d.rgba.empty() || textures->spare.size() >= 4) continue;
    textures->spare.push_back(std::move(d.rgba));
  }
  deltas.clear();
}

void Context::Impl::recycle(FrameOutput&& output) {
  for (auto& m : output.meshes) {
    // Caps the pool at 64 meshes. Clearing keeps each mesh's capacity for the next frame.
    if (mesh_pool.size() >= 64) break;
    m.indices.clear();
    m.vertices.clear();
    mesh_pool.push_back(std::move(m));
  }
  output.meshes.clear();
}

// ---- 5. context --------------------------------------------------------------------------

Context::Context() : impl_(std::make_unique<Impl>()) {
  // The signal shares the hub, not the Context, so signals already handed out stay usable after
  // the Context is destroyed.
  impl_->signal = std::make_shared<HubSignal>(impl_->repaint_hub);
}

Context::~Context() {
  std::lock_guard lock(impl_->repaint_hub->mutex);
  impl_->repaint_hub->waker = nullptr;
}

double Context::input_time() const { return impl_->input.time; }
Rect Context::screen_rect() const { return impl_->input.screen_rect; }
Painter Context::painter() { return Painter(this); }
float Context::pixels_per_point() const { return impl_->input.pixels_per_point; }

GalleyPtr Context::layout_no_wrap(std::string text, const FontId& font, Color32 color) {
  // An infinite wrap width lays the text out on unbroken lines.
  return impl_->fonts.layout(std::move(text), font, color, INFINITY);
}

GalleyPtr Context::layout_wrapped(std::string text, const FontId& font, Color32 color,
                                  float wrap_width) {
  return impl_->fonts.layout(std::move(text), font, color, wrap_width);
}

void Context::set_fonts(FontDefinitions definitions) {
  impl_->fonts.set_definitions(std::move(definitions));
}

TextureHandle Context::load_texture(std::string name, const std::uint8_t* rgba, int width,
                                    int height, TextureOptions options) {
  // Ids count up from next_id and are never reused, even after free.
  const TextureId id = impl_->textures->next_id++;
  impl_->textures->set(id, rgba, width, height, options);
  return TextureHandle(std::weak_ptr<TextureStore>(impl_->textures), id, std::move(name));
}

Response Context::interact(const Rect& rect, Id id, Sense sense) {
  Impl& s = *impl_;
  s.widgets.push_back({rect, id, sense});
  Response r;
  r.rect = rect;
  r.id = id;
  // While one widget is held, no other widget shows hover.
  const bool other_pressed = s.down && s.press_id != 0 && s.press_id != id;
  r.hovered = s.pointer && rect.contains(*s.pointer) && !other_pressed &&
              (s.hover_top == 0 || s.hover_top == id);
  r.pressed = s.down && s.press_id == id;
  // click_id lasts the whole frame. Every widget checking the same id sees the click, and
  // begin_frame resets it.
  r.clicked = s.click_id == id;
  r.drag_started = sense == Sense::ClickAndDrag && s.drag_start_id == id;
  r.has_focus = s.focus_id == id;
  return r;
}

// Moves linearly at 1/seconds per second, and the first call starts settled at the target. With
// seconds=0.2, a switch to true from 0 at t=1 gives 0.5 at t=1.1. Retargeting mid-way starts from
// the current value.
float Context::animate_bool(Id id, bool target, float seconds) {
  Impl& s = *impl_;
  const double now = s.input.time;
  auto [it, inserted] = s.animations.try_emplace(id);
  Impl::Animation& a = it->second;
  auto value_at = [&](double t) {
    // A zero, negative or NaN duration jumps straight to the target.
    if (!(seconds > 0)) return a.target ? 1.0f : 0.0f;
    const float step = static_cast<float>(std::max(t - a.since, 0.0) / seconds);
    return std::clamp(a.target ? a.from + step : a.from - step, 0.0f, 1.0f);
  };
  if (inserted) {
    a = {target, target ? 1.0f : 0.0f, now};
  } else if (a.target != target) {
    a.from = value_at(now);
    a.target = target;
    a.since = now;
  }
  const float v = value_at(now);
  // Keeps frames coming only while the value is between the ends.
  if (v > 0.0f && v < 1.0f) request_repaint();
  return v;
}

void Context::set_cursor(Cursor cursor) { impl_->cursor = cursor; }

void Context::request_repaint() { request_repaint_after(0); }

void Context::request_repaint_after(double seconds) {
  // A negative or NaN delay becomes 0. The earliest request in a frame wins.
  if (!(seconds >= 0)) seconds = 0;
  auto& r = impl_->repaint_after;
  r = r ? std::min(*r, seconds) : seconds;
}

std::shared_ptr<RepaintSignal> Context::repaint_signal() { return impl_->signal; }

void Context::send_close() { impl_->close = true; }
void Context::send_minimize() { impl_->minimize = true; }
void Context::send_start_drag() { impl_->start_drag = true; }

void Context::begin_frame(FrameInput input) {
  Impl& s = *impl_;
  // A zero, negative or NaN scale becomes 1.
  if (!(input.pixels_per_point > 0)) input.pixels_per_point = 1;
  s.fonts.set_pixels_per_point(input.pixels_per_point);
  s.fonts.begin_frame();
  // Reset before the events, so a click or drag start is reported in exactly one frame.
  s.click_id = 0;
  s.drag_start_id = 0;
  // Pointer events come before keys, so a press clears focus before a Tab in the same frame moves
  // it.
  for (const auto& e : input.pointer) s.process_pointer(e);
  for (Key k : input.keys) s.process_key(k);
  // A focused widget that went away loses the focus.
  if (s.focus_id != 0 && std::none_of(s.prev_widgets.begin(), s.prev_widgets.end(),
                                      [&](const Impl::Widget& w) { return w.id == s.focus_id; }))
    s.focus_id = 0;
  // Found from the pointer position after all events, against last frame's widgets.
  const Impl::Widget* top = s.pointer ? s.top_widget_at(*s.pointer) : nullptr;
  s.hover_top = top ? top->id : 0;
  // Moved only after its events were read from it above.
  s.input = std::move(input);
  s.cursor = Cursor::Default;
  s.repaint_after.reset();
  s.close = s.minimize = s.start_drag = false;
  s.shapes.clear();
  s.widgets.clear();
  s.frame_open = true;
}

Context::FrameOutput Context::end_frame() {
  Impl& s = *impl_;
  FrameOutput out;
  // out.meshes starts as the pool that recycle filled, and tessellate receives it to fill with
  // this frame's meshes.
  out.meshes.swap(s.mesh_pool);
  s.tessellator.tessellate(s.shapes, s.input.pixels_per_point,
                           {static_cast<float>(s.fonts.atlas_width()),
                            static_cast<float>(s.fonts.atlas_height())},
                           out.meshes);
  s.shapes.clear();
  out.cursor = s.cursor;
  out.repaint_after = s.repaint_after;
  out.close = s.close;
  out.minimize = s.minimize;
  out.start_drag = s.start_drag;
  // This frame's widgets become the hit-test set for the next frame's input, so interaction is
  // always judged against the previous layout.
  s.prev_widgets.swap(s.widgets);
  s.widgets.clear();
  s.frame_open = false;
  return out;
}

std::vector<Context::TextureDelta> Context::take_texture_deltas() {
  Impl& s = *impl_;
  std::vector<TextureDelta> deltas;
  // The font atlas goes first, and only when it changed, under WHITE_TEXTURE. Pending textures
  // follow in the order they were queued.
  if (s.fonts.take_atlas_dirty()) {
    auto& d = deltas.emplace_back();
    d.id = WHITE_TEXTURE;
    d.width = s.fonts.atlas_width();
    d.height = s.fonts.atlas_height();
    d.rgba = s.fonts.atlas_pixels();
  }
  for (auto& d : s.textures->pending) deltas.push_back(std::move(d));
  // Drops the moved-from entries so the next frame starts empty.
  s.textures->pending.clear();
  return deltas;
}

}  // namespace velmo::ui
