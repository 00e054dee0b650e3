/*
 * Finds and opens a font, rasterizes glyphs into an atlas on first use, and lays out text as quads
 * that point into that atlas. layoutText measures with plain glyphs to break lines, then fetches
 * each glyph again, stroked if asked, to place it. Glyphs are cached by code point, size and
 * stroke until a reset. When the atlas is full, a glyph is cached without a picture and a flag is
 * set; cache and atlas are then cleared together between frames, because placed quads hold atlas
 * coordinates.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_SYSTEM_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"

namespace vorn {

namespace fs = std::filesystem;

std::string findFontPath(const std::string& configured) {
  // With an error code is_regular_file does not throw, so a path that cannot be examined just
  // falls through to the next candidate.
  std::error_code ec;
  if (!configured.empty() && fs::is_regular_file(configured, ec)) return configured;
  if (const char* env = std::getenv("VORN_FONT"); env && *env && fs::is_regular_file(env, ec)) return env;
  for (const char* p : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                        "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc", "/usr/local/share/fonts/wqy-microhei.ttc"})
    if (fs::is_regular_file(p, ec)) return p;
  return {};
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length. 0 marks a byte that cannot start a character, such
    // as a lone continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + size_t(len) <= s.size();
    // Each continuation byte adds six bits: E4 B8 AD starts as 0x4, becomes 0x138 and ends as
    // 0x4E2D.
    for (int k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // Skips one byte rather than the claimed length, so E4 41 gives U+FFFD and then still 'A'.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

GlyphAtlas::GlyphAtlas() { pixels_.assign(size_t(kWidth) * size_t(height_), 0); }

void GlyphAtlas::reset() {
  height_ = 512;
  std::vector<uint8_t>(size_t(kWidth) * size_t(height_), 0).swap(pixels_);  // the grown rows' memory goes too
  shelfX_ = shelfY_ = shelfH_ = 0;
  // The version counts on through a reset instead of returning to 1, so a copy made earlier is
  // seen to be stale.
  ++version_;
}

// Packs cells left to right on shelves as high as their tallest cell. A cell that would pass the
// right edge starts a new shelf: 30 pixels wide at x = 1000 needs 1031 of 1024, so it goes to x =
// 0 below.
bool GlyphAtlas::allocate(int w, int h, glm::ivec2& position) {
  if (w + 1 > kWidth || h + 1 > kMaxHeight) return false;
  if (shelfX_ + w + 1 > kWidth) {
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  while (shelfY_ + h + 1 > height_) {
    if (height_ * 2 > kMaxHeight) return false;
    height_ *= 2;
    // The width is fixed, so adding rows at the end leaves existing pixels at their coordinates.
    // Pointers from row() do not survive the resize.
    pixels_.resize(size_t(kWidth) * size_t(height_), 0);
  }
  position = {shelfX_, shelfY_};
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h + 1);
  return true;
}

namespace {
// The font is read with pread rather than mapped: a CJK font spreads the glyphs of one line
// over megabytes, and every touch of a mapping makes the pages around it resident too.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: nonzero is an error
  const int fd = static_cast<int>(stream->descriptor.value);
  unsigned long done = 0;
  while (done < count) {
    // pread may return fewer bytes than asked, hence the loop. A short total tells FreeType that
    // the read failed.
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

void closeFont(FT_Stream stream) {
  if (stream->descriptor.value >= 0) ::close(static_cast<int>(stream->descriptor.value));
  // Makes a second close do nothing, where it might otherwise hit a descriptor number that has
  // been reused.
  stream->descriptor.value = -1;
}
}  // namespace

Result<std::unique_ptr<Font>> Font::load(const std::string& path, int faceIndex) {
  // The Font owns each resource as soon as it is stored, so an early return frees through the
  // destructor whatever exists by then.
  std::unique_ptr<Font> font(new Font());
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return fail("cannot start FreeType");
  font->library_ = lib;
  const std::string where = (path.empty() ? std::string("no font file found") : path) + ": cannot load font face";
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
    if (fd >= 0) ::close(fd);
    return fail(where);
  }
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(st.st_size);
  stream->descriptor.value = fd;
  stream->read = readFont;
  stream->close = closeFont;
  font->stream_ = stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  if (FT_Open_Face(lib, &args, faceIndex, &face)) {
    closeFont(stream);  // a face that failed to open leaves its stream to us
    return fail(where);
  }
  font->face_ = face;
  font->path_ = path;
  return font;
}

// The order matters: stroker and face go before the library they came from, and the stream record
// goes last because closing the face still uses it.
Font::~Font() {
  if (stroker_) FT_Stroker_Done(static_cast<FT_Stroker>(stroker_));
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));  // closes the stream
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  delete static_cast<FT_StreamRec*>(stream_);
}

bool Font::setSize(int px) {
  if (px == currentSize_) return true;
  if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(px))) return false;
  currentSize_ = px;
  return true;
}

const GlyphInfo& Font::glyph(uint32_t cp, int px, int strokeQuarters) {
  px = std::clamp(px, 4, 256);
  strokeQuarters = std::clamp(strokeQuarters, 0, 255);
  // The clamps keep size and stroke inside their ten bits each. Without them a size of 1024 would
  // read as stroke 1. Code point 65, stroke 8, size 32 gives 65 * 2^20 + 8 * 1024 + 32.
  const uint64_t key = (uint64_t(cp) << 20) | (uint64_t(strokeQuarters) << 10) | uint64_t(px);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphInfo info;
  if (cp == kCoinCodepoint) return glyphs_.emplace(key, coinGlyph(px)).first->second;
  auto face = static_cast<FT_Face>(face_);
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  if (strokeQuarters > 0) return glyphs_.emplace(key, strokedGlyph(index, px, strokeQuarters)).first->second;
  if (setSize(px) && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    // Index 0 is the font's missing-glyph picture: it is still drawn, but reported as not found.
    info.found = index != 0;
    const FT_GlyphSlot g = face->glyph;
    // FreeType advances are in 1/64 pixel, so 640 means 10 pixels.
    info.advance = float(g->advance.x) / 64.f;
    info.bearing = {g->bitmap_left, g->bitmap_top};
    info.size = {int(g->bitmap.width), int(g->bitmap.rows)};
    place(info, g->bitmap.buffer, g->bitmap.pitch);
  }
  // A failed load is cached too, as an empty glyph, and not retried until a reset. The returned
  // reference survives growth of the map, but not reset().
  return glyphs_.emplace(key, info).first->second;
}

void Font::place(GlyphInfo& info, const unsigned char* pixels, int pitch) {
  if (info.size.x <= 0 || info.size.y <= 0) return;
  if (!atlas_.allocate(info.size.x, info.size.y, info.atlasPos)) {
    if (!atlasFull_) logError("glyph atlas full; it starts again next frame");
    atlasFull_ = true;
    // A zero size keeps the glyph out of the layout's quads, while its advance stays so that the
    // text keeps its width.
    info.size = {0, 0};
    return;
  }
  for (int y = 0; y < info.size.y; ++y) {
    // The pitch is the byte step between rows. It can exceed the width or be negative, so the
    // offset is computed signed.
    const unsigned char* src = pixels + ptrdiff_t(y) * pitch;
    std::copy(src, src + info.size.x, atlas_.row(info.atlasPos.y + y) + info.atlasPos.x);
  }
  atlas_.touch();
}

GlyphInfo Font::strokedGlyph(unsigned index, int px, int strokeQuarters) {
  GlyphInfo info;
  auto face = static_cast<FT_Face>(face_);
  if (!stroker_) {
    FT_Stroker s = nullptr;
    if (FT_Stroker_New(static_cast<FT_Library>(library_), &s) != 0) return info;
    stroker_ = s;
  }
  // The stroker works on outlines, so embedded bitmaps are refused here and other formats give up
  // below.
  if (!setSize(px) || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return info;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return info;
  FT_Glyph g = nullptr;
  if (FT_Get_Glyph(face->glyph, &g) != 0) return info;
  info.found = index != 0;
  info.advance = float(face->glyph->advance.x) / 64.f;
  auto stroker = static_cast<FT_Stroker>(stroker_);
  // The radius is in 1/64 pixel, so a quarter pixel is 16: 8 quarters give 128, or 2 pixels.
  FT_Stroker_Set(stroker, FT_Fixed(strokeQuarters) * 16, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
  // The final 1 in both calls frees the source glyph on success and puts the result in g. On
  // failure g keeps what it had, so the single FT_Done_Glyph below suits either outcome.
  if (FT_Glyph_Stroke(&g, stroker, 1) == 0 && FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_LIGHT, nullptr, 1) == 0) {
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    info.bearing = {bg->left, bg->top};
    info.size = {int(bg->bitmap.width), int(bg->bitmap.rows)};
    place(info, bg->bitmap.buffer, bg->bitmap.pitch);
  }
  FT_Done_Glyph(g);
  return info;
}

GlyphInfo Font::coinGlyph(int px) {
  // A coin: a disc with a ring cut into it, sitting on the baseline like a capital letter.
  GlyphInfo info;
  info.found = true;
  // At 32 pixels the disc is 25 wide, starts 2 right of the pen and advances 30.12. A top bearing
  // equal to d rests its lower edge on the baseline.
  const int d = std::max(4, int(std::lround(px * 0.78f)));
  info.size = {d, d};
  info.bearing = {int(std::lround(px * 0.06f)), d};
  info.advance = float(d) + px * 0.16f;
  if (!atlas_.allocate(d, d, info.atlasPos)) {
    if (!atlasFull_) logError("glyph atlas full; it starts again next frame");
    atlasFull_ = true;
    info.size = {0, 0};
    return info;
  }
  const float r = d * 0.5f, ringOut = r * 0.72f, ringIn = r * 0.56f;
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < d; ++x) {
      const float dist = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // Turns the distance to an edge into a one-pixel ramp from 1 inside to 0 outside, which
      // smooths the circles.
      auto cover = [&](float edge) { return std::clamp(edge - dist + 0.5f, 0.f, 1.f); };
      // Inside ringIn the terms give 1 - 1 + 1 = 1, between the rings 1 - 1 + 0 = 0, and beyond
      // ringOut 1 again, until the disc itself ends at r.
      const float a = cover(r) * (1.f - cover(ringOut) + cover(ringIn));
      atlas_.row(info.atlasPos.y + y)[info.atlasPos.x + x] = uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
    }
  atlas_.touch();
  return info;
}

bool Font::resetIfFull() {
  if (!atlasFull_) return false;
  reset();
  return true;
}

// Cache and atlas must be emptied together, or cached glyphs would point at cells handed out
// again. The metrics stay, as they do not depend on the atlas.
void Font::reset() {
  atlasFull_ = false;
  glyphs_.clear();
  atlas_.reset();
}

// Up to 32 each pixel size is kept; above that sizes go in steps of 4, and above 64 in steps of 8.
// So 45 becomes 44 and 100 becomes 104.
int rasterPixelSize(float size, float rasterScale) {
  int px = int(std::lround(size * std::max(rasterScale, 1e-3f)));
  if (px > 64)
    px = int(std::lround(float(px) / 8.f)) * 8;
  else if (px > 32)
    px = int(std::lround(float(px) / 4.f)) * 4;
  return std::clamp(px, 4, 256);
}

float Font::ascender(int px) {
  px = std::clamp(px, 4, 256);
  if (auto it = metrics_.find(px); it != metrics_.end()) return it->second.ascender;
  // size->metrics describes the face's current size, so the size must be set before reading it.
  setSize(px);
  const FT_Size_Metrics& m = static_cast<FT_Face>(face_)->size->metrics;
  const Metrics got{float(m.ascender) / 64.f, float(m.descender) / 64.f, float(m.height) / 64.f};
  metrics_[px] = got;
  return got.ascender;
}

float Font::descender(int px) {
  // Called for its side effect: it stores all three metrics under the same clamped size that is
  // read next.
  ascender(px);
  return metrics_[std::clamp(px, 4, 256)].descender;
}

float Font::lineHeight(int px) {
  ascender(px);
  return metrics_[std::clamp(px, 4, 256)].lineHeight;
}

namespace {

// Covers East Asian scripts and full-width forms, where a line may break without a space.
bool isWide(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}
// Closing punctuation stays on the line of the character before it.
bool noBreakBefore(uint32_t c) {
  switch (c) {
    case 0x3002:
    case 0xFF0C:
    case 0xFF01:
    case 0xFF1F:
    case 0x3001:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case '.':
    case ',':
    case '!':
    case '?':
    case ':':
    case ';':
      return true;
    default:
      return false;
  }
}

// index counts code points in the whole text, and advance is already in box units.
struct Item {
  uint32_t cp;
  int index;
  float advance;
};

}  // namespace

TextLayout layoutText(Font& font, std::string_view text, glm::vec2 box, const TextOptions& opt) {
  TextLayout out;
  const std::vector<uint32_t> cps = decodeUtf8(text);
  out.charCount = int(cps.size());
  const float scale = std::max(opt.rasterScale, 1e-3f);
  const int px = rasterPixelSize(opt.size, scale);
  // Makes up for the stepped raster size: size 45 at scale 2 is rasterized at 88, so k is 45 / 88.
  const float k = opt.size / float(px);  // pixels of the rasterized size to box units
  // Converts box units to quarter raster pixels: stroke 2 with k = 0.5 gives 16. At least 1 is
  // kept, because 0 would select the plain glyph.
  const int strokeQuarters = opt.stroke > 0.f ? std::max(1, int(std::lround(opt.stroke / k * 4.f))) : 0;

  // Greedy line breaking.
  std::vector<std::vector<Item>> lines(1);
  float width = 0.f;
  int lastBreak = -1;  // position in the current line where a new line may begin
  for (size_t i = 0; i < cps.size(); ++i) {
    const uint32_t cp = cps[i];
    if (cp == '\n') {
      lines.emplace_back();
      width = 0.f;
      lastBreak = -1;
      continue;
    }
    if (cp == '\r') continue;
    const GlyphInfo& g = font.glyph(cp, px);
    if (!g.found && cp != ' ') ++out.missing;
    const float adv = g.advance * k;
    auto& line = lines.back();
    const uint32_t prev = line.empty() ? 0 : line.back().cp;
    const bool breakHere = !line.empty() && !noBreakBefore(cp) && (isWide(cp) || isWide(prev) || prev == ' ');
    // A space does not trigger a wrap; it may hang past the edge, and is left out of the line's
    // width later.
    if (opt.wrap && !line.empty() && width + adv > box.x && cp != ' ') {
      std::vector<Item> carry;
      if (breakHere) {
        // Break right here.
      } else if (lastBreak > 0) {
        // Moves the unfinished word down. In a box 8 wide with advances of 1, "aaa bbbbb"
        // overflows at its last letter: lastBreak is 4, so "bbbb" is carried over and the letter
        // follows it.
        carry.assign(line.begin() + lastBreak, line.end());
        line.resize(size_t(lastBreak));
      }
      // A word longer than the box breaks where it overflows.
      lines.emplace_back(std::move(carry));
      width = 0.f;
      // Adding a line may have moved the others, so the reference line is no longer valid and
      // lines.back() is used from here on.
      for (const Item& it : lines.back()) width += it.advance;
      lastBreak = -1;
    } else if (breakHere) {
      lastBreak = int(line.size());
    }
    if (cp == ' ' && opt.wrap && lines.back().empty() && lines.size() > 1) continue;  // no leading space
    lines.back().push_back({cp, int(i), adv});
    width += adv;
  }

  const float lh = font.lineHeight(px) * k * opt.lineSpacing;
  const float asc = font.ascender(px) * k, desc = font.descender(px) * k;
  out.lineCount = int(lines.size());
  std::vector<float> widths;
  for (auto& line : lines) {
    float w = 0.f, trimmed = 0.f;
    for (const Item& it : line) {
      w += it.advance;
      // Trailing spaces do not count, so centred and right-aligned lines align by their last
      // visible character.
      if (it.cp != ' ') trimmed = w;
    }
    widths.push_back(trimmed);
    out.size.x = std::max(out.size.x, trimmed);
  }
  out.size.y = lh * float(lines.size());
  // Text taller than the box gets a negative start unless aligned to the top: 120 high in 100,
  // centred, starts at -10.
  const float y0 = opt.vAlign == VAlign::Top      ? 0.f
                   : opt.vAlign == VAlign::Middle ? (box.y - out.size.y) * 0.5f
                                                  : box.y - out.size.y;
  out.origin = {opt.hAlign == HAlign::Left     ? 0.f
                : opt.hAlign == HAlign::Center ? (box.x - out.size.x) * 0.5f
                                               : box.x - out.size.x,
                y0};
  for (size_t l = 0; l < lines.size(); ++l) {
    float x = opt.hAlign == HAlign::Left     ? 0.f
              : opt.hAlign == HAlign::Center ? (box.x - widths[l]) * 0.5f
                                             : box.x - widths[l];
    // Splits the spare line height evenly above and below. The descender is normally negative:
    // with lh 40, asc 26 and desc -6, the baseline lies 4 + 26 = 30 below the line's top.
    const float baseline = y0 + float(l) * lh + (lh - (asc - desc)) * 0.5f + asc;
    for (const Item& it : lines[l]) {
      // The stroked glyph sits where the glyph does: same pen, its own bearing and size.
      const GlyphInfo& g = font.glyph(it.cp, px, strokeQuarters);
      if (g.size.x > 0 && g.size.y > 0) {
        PlacedGlyph pg;
        pg.codepoint = it.cp;
        pg.charIndex = it.index;
        pg.line = int(l);
        // Snap to whole screen pixels so glyphs stay crisp.
        const float sx = std::round((x + float(g.bearing.x) * k) * scale) / scale;
        // The bearing counts up while box y runs down, hence the minus. At scale 2, 10.3 becomes
        // screen pixel 21, which is 10.5 in the box.
        const float sy = std::round((baseline - float(g.bearing.y) * k) * scale) / scale;
        pg.min = {sx, sy};
        pg.max = pg.min + glm::vec2(g.size) * k;
        pg.atlasMin = g.atlasPos;
        pg.atlasMax = g.atlasPos + g.size;
        out.glyphs.push_back(pg);
      }
      // Uses the plain glyph's advance from the first pass, so outlined and plain text line up.
      // Glyphs without a picture move the pen too.
      x += it.advance;
    }
  }
  return out;
}

}  // namespace vorn
