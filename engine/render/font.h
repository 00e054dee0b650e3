#pragma once
/// Fonts through FreeType, a glyph atlas filled on demand, and text layout.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"

namespace vorn {

/// Path of the interface font: `configured` when it names a file, else $VORN_FONT, else the
/// system's WenQuanYi Micro Hei. Empty when none exists.
std::string findFontPath(const std::string& configured = {});

/// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

/// A single-channel coverage picture that glyphs are packed into, in rows.
class GlyphAtlas {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kMaxHeight = 4096;
  GlyphAtlas();
  /// Reserves a w x h cell (with a one-pixel gap); false when the atlas is full. Grows in
  /// height so that cells already handed out keep their place.
  bool allocate(int w, int h, glm::ivec2& position);
  int width() const { return kWidth; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint8_t* row(int y) { return &pixels_[size_t(y) * kWidth]; }
  /// Empties the atlas (its height back to the start).
  void reset();
  /// Grows whenever pixels change, so the GPU copy knows to refresh.
  uint64_t version() const { return version_; }
  void touch() { ++version_; }

 private:
  std::vector<uint8_t> pixels_;
  int height_ = 512;
  int shelfY_ = 0, shelfX_ = 0, shelfH_ = 0;
  uint64_t version_ = 1;
};

/// Where one rasterized glyph sits and how it advances the pen.
struct GlyphInfo {
  glm::ivec2 atlasPos{0};  ///< top-left in the atlas, pixels
  glm::ivec2 size{0};      ///< bitmap size, pixels
  glm::ivec2 bearing{0};   ///< from the pen on the baseline to the bitmap's top-left (y up)
  float advance = 0.f;     ///< pixels
  bool found = false;      ///< the font has the character
};

/// A private-use code point that every font draws as a coin (prices in text).
inline constexpr uint32_t kCoinCodepoint = 0xE000;

/// A font face at any pixel size; glyphs are rasterized into the atlas on first use.
class Font {
 public:
  /// Loads face `faceIndex` of a font file.
  static Result<std::unique_ptr<Font>> load(const std::string& path, int faceIndex = 0);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// The glyph of `codepoint` at `pixelSize` (clamped to 4..256). With `strokeQuarters` > 0,
  /// the band FreeType's stroker draws around the glyph's outline, that many quarter pixels
  /// wide on each side (drawn under the glyph, it outlines it with round, even edges).
  const GlyphInfo& glyph(uint32_t codepoint, int pixelSize, int strokeQuarters = 0);
  /// Vertical metrics at a pixel size: ascender above and descender below the baseline.
  float ascender(int pixelSize);
  float descender(int pixelSize);
  float lineHeight(int pixelSize);
  GlyphAtlas& atlas() { return atlas_; }
  /// After the atlas ran full: forgets every glyph so they are drawn again as needed.
  /// Call between frames (placed glyphs of the current frame point into the atlas).
  bool resetIfFull();
  /// Forgets every glyph and gives back the atlas's grown rows (a new scene draws its own
  /// words again). Call between frames, as resetIfFull.
  void reset();
  const std::string& path() const { return path_; }

 private:
  Font() = default;
  bool setSize(int pixelSize);
  GlyphInfo coinGlyph(int pixelSize);
  // Copies a rendered glyph into the atlas (or marks the atlas full).
  void place(GlyphInfo& info, const unsigned char* pixels, int pitch);
  GlyphInfo strokedGlyph(unsigned index, int pixelSize, int strokeQuarters);

  void* library_ = nullptr;  // FT_Library
  void* stream_ = nullptr;   // FT_StreamRec the face reads the file through
  void* face_ = nullptr;     // FT_Face
  void* stroker_ = nullptr;  // FT_Stroker, made on first use
  int currentSize_ = 0;
  std::string path_;
  GlyphAtlas atlas_;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  struct Metrics {
    float ascender, descender, lineHeight;
  };
  std::unordered_map<int, Metrics> metrics_;
  bool atlasFull_ = false;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

/// How a label lays out its text inside its box.
struct TextOptions {
  float size = 32.f;  ///< font size in box units (pixels at scale 1)
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = false;        ///< break lines to the box width
  float lineSpacing = 1.f;  ///< multiple of the font's line height
  float rasterScale = 1.f;  ///< box units to screen pixels, so glyphs are rasterized sharp
  /// Box units of outline around each glyph: the layout then places the stroked glyphs,
  /// where the same text without it places the glyphs themselves.
  float stroke = 0.f;
};

/// One glyph placed in the box (box units, origin top-left, y down).
struct PlacedGlyph {
  uint32_t codepoint = 0;
  int charIndex = 0;  ///< index of the code point in the text
  int line = 0;
  glm::vec2 min{0}, max{0};             ///< quad corners in the box
  glm::ivec2 atlasMin{0}, atlasMax{0};  ///< texel rectangle in the atlas
};

/// Laid-out text.
struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  ///< visible glyphs only (no spaces or line breaks)
  glm::vec2 size{0};                ///< extent of the text, box units
  glm::vec2 origin{0};              ///< top-left of the text block in the box
  int lineCount = 0;
  int charCount = 0;  ///< code points in the text
  int missing = 0;    ///< characters the font lacks
};

/// The pixel size glyphs of `size` box units are rasterized at, for a box-to-pixel scale;
/// large sizes go in steps so that animated scales do not fill the atlas.
int rasterPixelSize(float size, float rasterScale);

/// Lays out UTF-8 text in a box of `boxSize`; lines break at '\n' and, when wrapping, at
/// spaces or between Chinese characters.
TextLayout layoutText(Font& font, std::string_view text, glm::vec2 boxSize, const TextOptions& options);

}  // namespace vorn
