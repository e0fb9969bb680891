// Fonts: faces from TrueType data (stb_truetype), families with fallback, the
// glyph atlas (texture 0) and text layout into galleys.
//
// Index
//   1. default definitions (the embedded DejaVu faces)
//   2. the state: faces, families, the glyph atlas, the galley cache
//   3. definitions and pixel density
//   4. layout
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/text.hpp"
#include "platform/ui/internal.hpp"

extern "C" {
extern const unsigned char velmo_dejavu_sans_begin[];
extern const unsigned char velmo_dejavu_sans_end[];
extern const unsigned char velmo_dejavu_sans_mono_begin[];
extern const unsigned char velmo_dejavu_sans_mono_end[];
}

namespace velmo::ui {

// ---- 1. default definitions --------------------------------------------------------------

std::span<const std::uint8_t> embedded_dejavu_sans() {
  // The span runs from the begin symbol up to, but not including, the end symbol.
  return {velmo_dejavu_sans_begin, velmo_dejavu_sans_end};
}
std::span<const std::uint8_t> embedded_dejavu_sans_mono() {
  return {velmo_dejavu_sans_mono_begin, velmo_dejavu_sans_mono_end};
}

// The two byte vectors are built on the first call only and are then shared through the shared_ptr
// by every FontDefinitions returned later, so repeated calls copy no font data. Each family lists
// its own face first and the other as the fallback that resolve() tries for characters the first
// face lacks.
FontDefinitions FontDefinitions::defaults() {
  using Data = std::shared_ptr<const std::vector<std::uint8_t>>;
  static const Data sans = [] {
    auto s = embedded_dejavu_sans();
    return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
  }();
  static const Data mono = [] {
    auto s = embedded_dejavu_sans_mono();
    return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
  }();
  FontDefinitions d;
  d.font_data["dejavu-sans"] = sans;
  d.font_data["dejavu-sans-mono"] = mono;
  d.families[std::string(PROPORTIONAL)] = {"dejavu-sans", "dejavu-sans-mono"};
  d.families[std::string(MONOSPACE)] = {"dejavu-sans-mono", "dejavu-sans"};
  return d;
}

// ---- 2. the state ------------------------------------------------------------------------

namespace {

// The width is fixed, and the height starts at 256 and doubles in allocate() up to 8192. At 4
// bytes per texel, the largest atlas is 1024 * 8192 * 4 bytes, which is 32 MiB.
constexpr int ATLAS_WIDTH = 1024;
constexpr int ATLAS_START_HEIGHT = 256;
constexpr int ATLAS_MAX_HEIGHT = 8192;
constexpr int WHITE_BLOCK = 2;  // the white texels at the atlas's top-left

// stbtt_fontinfo points into the font bytes rather than copying them, so the face keeps the shared
// data alive for as long as it exists.
struct Face {
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;  // font units
};

// The packing keeps faces apart only while face indices stay below 256 and glyph indices below
// 2^24. The size is keyed by its float bit pattern.
struct GlyphKey {
  std::uint32_t face_glyph;  // face << 24 | glyph
  std::uint32_t size_bits;   // pixel size, float bits
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    return std::hash<std::uint64_t>()((std::uint64_t{k.face_glyph} << 32) | k.size_bits);
  }
};
// A w or h of 0 means the glyph has no bitmap in the atlas, either because it is empty or because
// there was no room, and layout then draws nothing for it.
struct AtlasGlyph {
  int x = 0, y = 0, w = 0, h = 0;  // in the atlas
  int box_x = 0, box_y = 0;        // bitmap offset from the pen on the baseline, pixels
};

struct CharKey {
  int family;
  std::uint32_t code;
  bool operator==(const CharKey&) const = default;
};
struct CharKeyHash {
  std::size_t operator()(const CharKey& k) const {
    return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.family)) << 32) | k.code);
  }
};
// Glyph 0 is the font's missing-glyph index. Face -1 means the family had no faces.
struct FaceGlyph {
  int face = -1;
  int glyph = 0;
};

}  // namespace

struct Fonts::State {
  std::vector<Face> faces;
  std::vector<std::string> family_names;
  // These are indices into faces, in the order the definition listed its keys; keys whose data
  // failed to load are left out.
  std::vector<std::vector<int>> family_faces;  // usable faces per family, in order
  // This memoises resolve(), per family and code point.
  std::unordered_map<CharKey, FaceGlyph, CharKeyHash> chars;

  float ppp = 1;
  int atlas_w = ATLAS_WIDTH, atlas_h = ATLAS_START_HEIGHT;
  std::vector<std::uint8_t> atlas;
  // The packer's current shelf: the next free x, the shelf's top, and the height of its tallest
  // block so far.
  int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  // Set whenever the atlas pixels change; take_atlas_dirty() reports the flag and resets it.
  bool dirty = true;
  std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs;
  std::vector<std::uint8_t> scratch;

  // Galleys of this and the last frame, by text, font, colour and wrap width:
  // a text painted on every frame is laid out once.
  struct CachedGalley {
    GalleyPtr galley;
    std::uint64_t frame = 0;
  };
  std::unordered_map<std::string, CachedGalley> galleys;
  std::string key;  // reused lookup key
  // begin_frame() increments this; galley entries record the frame that last used them.
  std::uint64_t frame = 0;

  // This resets the height, zeroes every texel and writes the white block. The first shelf starts
  // one texel to the right of the block and is already 2 texels tall, so the next shelf begins
  // below it. The glyph and galley caches are dropped because their atlas coordinates no longer
  // hold.
  void clear_atlas() {
    atlas_h = ATLAS_START_HEIGHT;
    atlas.assign(static_cast<std::size_t>(atlas_w) * atlas_h * 4, 0);
    for (int y = 0; y < WHITE_BLOCK; ++y)
      std::memset(&atlas[static_cast<std::size_t>(y) * atlas_w * 4], 255, WHITE_BLOCK * 4);
    shelf_x = WHITE_BLOCK + 1;
    shelf_y = 0;
    shelf_h = WHITE_BLOCK;
    glyphs.clear();
    galleys.clear();
    dirty = true;
  }

  // The family by name; an unknown family, or one without a usable face, is the
  // proportional one.
  int family_index(std::string_view name) const {
    // The first pass wants an exact name with at least one loaded face. The second pass falls back
    // to PROPORTIONAL, even if that family is empty.
    for (std::size_t i = 0; i < family_names.size(); ++i)
      if (family_names[i] == name && !family_faces[i].empty()) return static_cast<int>(i);
    for (std::size_t i = 0; i < family_names.size(); ++i)
      if (family_names[i] == PROPORTIONAL) return static_cast<int>(i);
    // This is reached only when no family is named PROPORTIONAL.
    return -1;
  }

  // The result is the first face in the family's list that maps the code to a nonzero glyph. If no
  // face does, it is the first face with glyph 0, which renders as its missing-glyph box. The
  // answer is remembered per family and code.
  FaceGlyph resolve(int family, std::uint32_t code) {
    // try_emplace inserts a default entry before the search, and that entry is overwritten just
    // below.
    auto [it, inserted] = chars.try_emplace({family, code});
    if (!inserted) return it->second;
    const auto& list = family_faces[family];
    FaceGlyph fg{list.empty() ? -1 : list.front(), 0};
    for (int f : list) {
      const int g = stbtt_FindGlyphIndex(&faces[f].info, static_cast<int>(code));
      if (g != 0) {
        fg = {f, g};
        break;
      }
    }
    it->second = fg;
    return fg;
  }

  // Places a w x h block in the atlas, growing it when full; false when even the
  // largest atlas has no room (the atlas is then cleared for the next frame).
  bool allocate(int w, int h, int& x, int& y) {
    // A block wider than the atlas minus its one-texel gap can never fit.
    if (w > atlas_w - 1) return false;
    // Blocks go left to right with a one-texel gap. Example: with shelf_x 1000 and w 30, 1000 + 30
    // + 1 > 1024, so a new shelf opens at shelf_y + shelf_h + 1.
    if (shelf_x + w + 1 > atlas_w) {
      shelf_y += shelf_h + 1;
      shelf_x = 0;
      shelf_h = 0;
    }
    // The height doubles 256, 512, ... 8192. Once another doubling would pass 8192, everything is
    // cleared and this request fails.
    while (shelf_y + h + 1 > atlas_h) {
      if (atlas_h * 2 > ATLAS_MAX_HEIGHT) {
        clear_atlas();
        return false;
      }
      atlas_h *= 2;
      // The width never changes and rows are stored in order, so existing texels keep their byte
      // offsets and only the new rows, zeroed, are appended.
      atlas.resize(static_cast<std::size_t>(atlas_w) * atlas_h * 4, 0);
    }
    x = shelf_x;
    y = shelf_y;
    shelf_x += w + 1;
    shelf_h = std::max(shelf_h, h);
    return true;
  }

  // Each face, glyph and pixel size is rasterised into the atlas once. Later calls return the
  // cached placement.
  const AtlasGlyph& glyph(int face, int g, float px) {
    const GlyphKey key{(static_cast<std::uint32_t>(face) << 24) | static_cast<std::uint32_t>(g),
                       std::bit_cast<std::uint32_t>(px)};
    auto [it, inserted] = glyphs.try_emplace(key);
    if (!inserted) return it->second;
    const stbtt_fontinfo& info = faces[face].info;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, px);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // stb_truetype's box is relative to the pen on the baseline, with y growing downwards, so y0
    // is negative for ink above the baseline.
    stbtt_GetGlyphBitmapBox(&info, g, scale, scale, &x0, &y0, &x1, &y1);
    AtlasGlyph ag;
    ag.box_x = x0;
    ag.box_y = y0;
    const int w = x1 - x0, h = y1 - y0;
    // A zero-sized box, such as a space, gets no atlas block. A failed allocation leaves w and h
    // at 0.
    if (w > 0 && h > 0 && allocate(w, h, ag.x, ag.y)) {
      ag.w = w;
      ag.h = h;
      scratch.assign(static_cast<std::size_t>(w) * h, 0);
      stbtt_MakeGlyphBitmap(&info, scratch.data(), w, h, w, scale, scale, g);
      for (int row = 0; row < h; ++row) {
        std::uint8_t* out = &atlas[(static_cast<std::size_t>(ag.y + row) * atlas_w + ag.x) * 4];
        const std::uint8_t* in = &scratch[static_cast<std::size_t>(row) * w];
        // Each coverage byte fills all four channels, giving white premultiplied by its coverage.
        for (int col = 0; col < w; ++col) std::memset(out + col * 4, in[col], 4);
      }
      dirty = true;
    }
    // clear_atlas() inside allocate() may have dropped the map's entries.
    return glyphs[key] = ag;
  }
};

// ---- 3. definitions and pixel density ----------------------------------------------------

Fonts::Fonts() : state_(std::make_unique<State>()) {
  state_->clear_atlas();
  set_definitions(FontDefinitions::defaults());
}

Fonts::~Fonts() = default;

// Faces and families are rebuilt from scratch, and the atlas and caches are cleared because face
// indices change.
void Fonts::set_definitions(FontDefinitions definitions) {
  State& s = *state_;
  s.faces.clear();
  s.family_names.clear();
  s.family_faces.clear();
  s.chars.clear();
  std::map<std::string, int> face_of_key;
  for (auto& [key, data] : definitions.font_data) {
    // Null data, or data shorter than 12 bytes, is skipped before stb_truetype reads it.
    if (!data || data->size() < 12) continue;
    // This uses the first font of the data; a negative offset means the data was not recognised as
    // a font.
    const int offset = stbtt_GetFontOffsetForIndex(data->data(), 0);
    if (offset < 0) continue;
    Face face;
    face.data = data;
    // info points into the vector held by face.data. Moving the Face into faces moves only the
    // shared_ptr, so that pointer stays valid.
    if (!stbtt_InitFont(&face.info, face.data->data(), offset)) continue;
    stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &face.line_gap);
    // A face with no positive height would give a zero or negative line height.
    if (face.ascent - face.descent <= 0) continue;
    face_of_key[key] = static_cast<int>(s.faces.size());
    s.faces.push_back(std::move(face));
  }
  // A family whose keys all failed still gets its name but an empty list, and family_index()
  // passes over such a family.
  for (auto& [name, keys] : definitions.families) {
    std::vector<int> list;
    for (const auto& key : keys)
      if (auto it = face_of_key.find(key); it != face_of_key.end()) list.push_back(it->second);
    s.family_names.push_back(name);
    s.family_faces.push_back(std::move(list));
  }
  s.clear_atlas();
}

void Fonts::set_pixels_per_point(float ppp) {
  // Returning on an unchanged density keeps a per-frame call from clearing the atlas every frame.
  if (ppp == state_->ppp) return;
  state_->ppp = ppp;
  state_->clear_atlas();
}

int Fonts::atlas_width() const { return state_->atlas_w; }
int Fonts::atlas_height() const { return state_->atlas_h; }
const std::vector<std::uint8_t>& Fonts::atlas_pixels() const { return state_->atlas; }
bool Fonts::take_atlas_dirty() { return std::exchange(state_->dirty, false); }

// ---- 4. layout ---------------------------------------------------------------------------

void Fonts::begin_frame() {
  State& s = *state_;
  // An entry survives if it was used in this frame or the previous one. Example: an entry last
  // used in frame 5 is kept at the start of frame 6 (5 + 1 < 6 is false) and dropped at the start
  // of frame 7 (5 + 1 < 7).
  ++s.frame;
  std::erase_if(s.galleys, [&](const auto& entry) { return entry.second.frame + 1 < s.frame; });
}

GalleyPtr Fonts::layout(std::string text, const FontId& font, Color32 color, float wrap_width) {
  State& s = *state_;
  s.key.clear();
  // The key is the text, a zero byte, the family name, a zero byte, then the bit patterns of the
  // size, the wrap width and the colour.
  s.key.append(text).push_back('\0');
  s.key.append(font.family).push_back('\0');
  const std::uint32_t numbers[] = {std::bit_cast<std::uint32_t>(font.size),
                                   std::bit_cast<std::uint32_t>(wrap_width),
                                   std::bit_cast<std::uint32_t>(color)};
  s.key.append(reinterpret_cast<const char*>(numbers), sizeof(numbers));
  if (auto it = s.galleys.find(s.key); it != s.galleys.end()) {
    // Stamping the hit with this frame keeps begin_frame() from dropping it.
    it->second.frame = s.frame;
    return it->second.galley;
  }
  // text is moved only after the key has copied it.
  GalleyPtr galley = layout_uncached(std::move(text), font, color, wrap_width);
  // Rasterising may have cleared the atlas and the cache with it; the key stays valid.
  s.galleys[s.key] = {galley, s.frame};
  return galley;
}

GalleyPtr Fonts::layout_uncached(std::string text, const FontId& font, Color32 color,
                                 float wrap_width) {
  State& s = *state_;
  auto galley = std::make_shared<Galley>();
  galley->font = font;
  galley->color = color;
  // This is set here so the early return below carries it. It is set again at the end because
  // rasterising may grow the atlas.
  galley->atlas_size = {static_cast<float>(s.atlas_w), static_cast<float>(s.atlas_h)};

  const float ppp = s.ppp;
  // A size that is no size lays out at 1 point; a huge one is capped.
  const float size = std::isfinite(font.size) && font.size > 0 ? std::min(font.size, 512.0f) : 1.0f;
  // Example: 14 points at 1.5 pixels per point is 21 pixels.
  const float px = size * ppp;
  const int family = s.family_index(font.family);
  const std::vector<int> no_faces;
  const auto& faces = family >= 0 ? s.family_faces[family] : no_faces;
  if (faces.empty()) {
    // With no faces, the galley is empty, one line of 1.2 * size points tall.
    galley->size = {0, px * 1.2f / ppp};
    galley->text = std::move(text);
    return galley;
  }
  // Line metrics come from the family's first face only, so fallback glyphs do not change the row
  // height.
  const Face& primary = s.faces[faces.front()];
  const float primary_scale = stbtt_ScaleForMappingEmToPixels(&primary.info, px);
  const float ascent = static_cast<float>(primary.ascent) * primary_scale;
  const float line_height =
      static_cast<float>(primary.ascent - primary.descent + primary.line_gap) * primary_scale;

  struct Item {
    std::uint32_t code;
    FaceGlyph fg;
    float advance;  // pixels
    float kern;     // pixels, towards the previous item
  };
  std::vector<Item> items;
  items.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = next_code_point(text, i);
    // '\r' is dropped, so a "\r\n" pair makes a single line break.
    if (code == '\r') continue;
    if (code == '\t') code = ' ';
    Item item{code, {}, 0, 0};
    // Newline items keep no glyph and zero advance, and they only end rows.
    if (code != '\n') {
      item.fg = s.resolve(family, code);
      const stbtt_fontinfo& info = s.faces[item.fg.face].info;
      const float scale = stbtt_ScaleForMappingEmToPixels(&info, px);
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&info, item.fg.glyph, &advance, &lsb);
      item.advance = static_cast<float>(advance) * scale;
      // Kerning applies only between glyphs of the same face, because the kerning table belongs to
      // that face, and never after a newline.
      if (!items.empty() && items.back().fg.face == item.fg.face && items.back().code != '\n')
        item.kern = static_cast<float>(stbtt_GetGlyphKernAdvance(&info, items.back().fg.glyph,
                                                                 item.fg.glyph)) * scale;
    }
    items.push_back(item);
  }

  // Rows: [begin, end) ranges of items.
  const float wrap = wrap_width * ppp;
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  // x is the row's width so far in pixels. last_space is the row's last space item, or SIZE_MAX
  // for none.
  std::size_t row_begin = 0, last_space = SIZE_MAX;
  float x = 0;
  for (std::size_t i = 0; i < items.size();) {
    const Item& it = items[i];
    if (it.code == '\n') {
      rows.emplace_back(row_begin, i);
      row_begin = ++i;
      x = 0;
      last_space = SIZE_MAX;
      continue;
    }
    const float adv = it.advance + (i > row_begin ? it.kern : 0.0f);
    // Spaces never cause a break, so they may run past the wrap width.
    if (it.code == ' ') {
      last_space = i;
      x += adv;
      ++i;
      continue;
    }
    // A row must already hold an item before it can break, so a glyph wider than the wrap sits
    // alone on its row instead of looping forever. An infinite wrap width never breaks.
    if (x + adv > wrap && i > row_begin) {
      // Breaking at the last space drops that space and carries the items after it to the new row.
      // With no space, the row breaks just before this item.
      if (last_space != SIZE_MAX) {
        rows.emplace_back(row_begin, last_space);
        row_begin = last_space + 1;
      } else {
        rows.emplace_back(row_begin, i);
        row_begin = i;
      }
      last_space = SIZE_MAX;
      x = 0;
      // The width of the carried items is recomputed, and the current item is checked again
      // without advancing i. Example: "hello world" broken at the space at index 5 while i is 8
      // starts a row at 6 with x = advance(6) + kern + advance(7).
      for (std::size_t k = row_begin; k < i; ++k)
        x += items[k].advance + (k > row_begin ? items[k].kern : 0.0f);
      continue;
    }
    x += adv;
    ++i;
  }
  // A last row is always added, so empty text has one row and text ending in '\n' ends with an
  // empty row.
  rows.emplace_back(row_begin, items.size());

  float width = 0;
  galley->glyphs.reserve(items.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Row r's baseline is ascent + r * line_height, rounded to a whole pixel so that bitmaps land
    // on the pixel grid.
    const float baseline = std::round(ascent + static_cast<float>(r) * line_height);
    float pen = 0;
    for (std::size_t k = rows[r].first; k < rows[r].second; ++k) {
      const Item& it = items[k];
      if (k > rows[r].first) pen += it.kern;
      if (it.code != ' ') {
        const AtlasGlyph& g = s.glyph(it.fg.face, it.fg.glyph, px);
        // Glyphs with no bitmap still advance the pen but add no quad.
        if (g.w > 0) {
          PlacedGlyph pg;
          pg.pos = {(std::round(pen) + static_cast<float>(g.box_x)) / ppp,
                    (baseline + static_cast<float>(g.box_y)) / ppp};
          pg.size = {static_cast<float>(g.w) / ppp, static_cast<float>(g.h) / ppp};
          // In atlas pixels here; normalised below, once the atlas has its final size.
          pg.uv = {static_cast<float>(g.x), static_cast<float>(g.y),
                   static_cast<float>(g.x + g.w), static_cast<float>(g.y + g.h)};
          galley->glyphs.push_back(pg);
        }
      }
      pen += it.advance;
    }
    // A row's width is the pen after its last item, including its advance and any spaces still in
    // the row.
    width = std::max(width, pen);
  }
  const float aw = static_cast<float>(s.atlas_w), ah = static_cast<float>(s.atlas_h);
  // UVs are divided by the final atlas size, since rasterising this galley may have grown the
  // atlas.
  for (auto& pg : galley->glyphs) pg.uv = {pg.uv.x0 / aw, pg.uv.y0 / ah, pg.uv.x1 / aw, pg.uv.y1 / ah};
  galley->atlas_size = {static_cast<float>(s.atlas_w), static_cast<float>(s.atlas_h)};
  galley->rows = static_cast<int>(rows.size());
  galley->size = {width / ppp, static_cast<float>(rows.size()) * line_height / ppp};
  galley->text = std::move(text);
  return galley;
}

}  // namespace velmo::ui
