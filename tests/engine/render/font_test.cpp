// UTF-8 decoding and text layout with the interface font: Chinese next to Latin, alignment,
// wrapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/font.h"

namespace vorn {
namespace {

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"ascii", "Go", {'G', 'o'}},
      {"chinese", "关卡", {0x5173, 0x5361}},
      {"mixed with full stop", "a。", {'a', 0x3002}},
      {"four bytes", "\xF0\x9F\x9A\x97", {0x1F697}},
      {"truncated sequence", "\xE5\x85", {0xFFFD, 0xFFFD}},
      {"stray continuation", "\x80x", {0xFFFD, 'x'}},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8(c.text), c.expected);
  }
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = findFontPath();
    ASSERT_FALSE(path.empty()) << "the interface font (fonts-wqy-microhei) is not installed";
    auto loaded = Font::load(path);
    ASSERT_TRUE(loaded) << loaded.error();
    font_ = std::move(*loaded);
  }
  std::unique_ptr<Font> font_;
};

TEST_F(TextLayoutTest, ChineseAndLatinGlyphsAllComeFromTheFont) {
  for (const char* text : {"关卡: 12", "购买 2500 $", "您的硬币数量不足。", "WATCH VEDIO TO GET 1000 COINS"}) {
    SCOPED_TRACE(text);
    const TextLayout l = layoutText(*font_, text, {1000, 100}, {});
    EXPECT_EQ(l.missing, 0);
    EXPECT_EQ(l.lineCount, 1);
    int visible = 0;
    for (uint32_t cp : decodeUtf8(text)) visible += cp != ' ' ? 1 : 0;
    EXPECT_EQ(int(l.glyphs.size()), visible);
    // Glyphs run left to right without overlapping their predecessors' origins.
    for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GT(l.glyphs[i].min.x, l.glyphs[i - 1].min.x);
  }
  // Chinese characters are full-width: wider than a Latin letter of the same size.
  const TextLayout han = layoutText(*font_, "关", {100, 100}, {});
  const TextLayout latin = layoutText(*font_, "l", {100, 100}, {});
  EXPECT_GT(han.size.x, 2.f * latin.size.x);
}

TEST_F(TextLayoutTest, GlyphsAreRasterizedOnceIntoTheAtlas) {
  const uint64_t before = font_->atlas().version();
  layoutText(*font_, "硬币", {100, 40}, {});
  const uint64_t after = font_->atlas().version();
  EXPECT_GT(after, before);
  layoutText(*font_, "硬币硬币", {100, 40}, {});
  EXPECT_EQ(font_->atlas().version(), after) << "cached glyphs are not drawn again";
  TextOptions bigger;
  bigger.size = 48;
  layoutText(*font_, "硬", {100, 60}, bigger);
  EXPECT_GT(font_->atlas().version(), after) << "a new size is a new glyph";
}

// Starting afresh gives the grown atlas's memory back, and the glyphs drawn again look the same.
TEST_F(TextLayoutTest, AResetAtlasShrinksAndDrawsTheSameGlyphs) {
  auto cell = [&](const GlyphInfo& g) {
    std::vector<uint8_t> px;
    for (int y = 0; y < g.size.y; ++y)
      px.insert(px.end(), font_->atlas().row(g.atlasPos.y + y) + g.atlasPos.x,
                font_->atlas().row(g.atlasPos.y + y) + g.atlasPos.x + g.size.x);
    return px;
  };
  const std::vector<uint8_t> before = cell(font_->glyph(0x786C, 40));  // 硬
  for (int size = 60; size < 200 && font_->atlas().height() <= 512; size += 4) font_->glyph(0x5E01, size);
  ASSERT_GT(font_->atlas().height(), 512) << "the atlas did not grow";
  font_->reset();
  EXPECT_EQ(font_->atlas().height(), 512);
  EXPECT_EQ(font_->atlas().pixels().capacity(), size_t(GlyphAtlas::kWidth) * 512);
  EXPECT_EQ(cell(font_->glyph(0x786C, 40)), before);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheBox) {
  const glm::vec2 box(400, 100);
  struct Case {
    HAlign h;
    VAlign v;
    float left, top;  // expected origin as fractions of the free space
  };
  const Case cases[] = {
      {HAlign::Left, VAlign::Top, 0.f, 0.f},
      {HAlign::Center, VAlign::Middle, 0.5f, 0.5f},
      {HAlign::Right, VAlign::Bottom, 1.f, 1.f},
      {HAlign::Right, VAlign::Top, 1.f, 0.f},
  };
  for (const Case& c : cases) {
    TextOptions o;
    o.size = 20;
    o.hAlign = c.h;
    o.vAlign = c.v;
    const TextLayout l = layoutText(*font_, "关卡: 7", box, o);
    const glm::vec2 freeSpace = box - l.size;
    EXPECT_NEAR(l.origin.x, freeSpace.x * c.left, 1e-3f);
    EXPECT_NEAR(l.origin.y, freeSpace.y * c.top, 1e-3f);
    // Every glyph lies inside the text block (allowing a pixel of snapping).
    for (const PlacedGlyph& g : l.glyphs) {
      EXPECT_GE(g.min.x, l.origin.x - 1.f);
      EXPECT_LE(g.max.x, l.origin.x + l.size.x + 1.f);
      EXPECT_GE(g.min.y, l.origin.y - 1.f);
      EXPECT_LE(g.max.y, l.origin.y + l.size.y + 1.f);
    }
  }
}

TEST_F(TextLayoutTest, WrappingBreaksAtSpacesOrBetweenChineseCharacters) {
  TextOptions o;
  o.size = 20;
  o.wrap = true;
  const float width = layoutText(*font_, "WATCH VEDIO", {1000, 100}, o).size.x;
  // Room for "WATCH VEDIO" but not for the rest: the break falls at a space.
  const TextLayout latin = layoutText(*font_, "WATCH VEDIO TO GET 1000 COINS", {width + 2.f, 200}, o);
  EXPECT_GE(latin.lineCount, 2);
  int firstLineGlyphs = 0;
  for (const PlacedGlyph& g : latin.glyphs) firstLineGlyphs += g.line == 0 ? 1 : 0;
  EXPECT_EQ(firstLineGlyphs, 10);  // WATCH + VEDIO
  for (const PlacedGlyph& g : latin.glyphs) EXPECT_LE(g.max.x, width + 3.f);

  // Chinese has no spaces: it breaks between characters, and the full stop stays with
  // the character before it.
  const float han = layoutText(*font_, "您的硬币", {1000, 100}, o).size.x;
  const TextLayout zh = layoutText(*font_, "您的硬币数量不足。", {han + 1.f, 200}, o);
  ASSERT_EQ(zh.lineCount, 3);
  EXPECT_EQ(zh.glyphs.back().line, 2);
  EXPECT_EQ(zh.glyphs[zh.glyphs.size() - 2].line, 2) << "。 does not start a line alone";

  // Explicit line breaks always count.
  const TextLayout two = layoutText(*font_, "3\nGo", {100, 100}, {});
  EXPECT_EQ(two.lineCount, 2);
}

TEST_F(TextLayoutTest, AFullAtlasStartsAgainInsteadOfLosingCharacters) {
  TextOptions huge;
  huge.size = 250;
  std::string many;
  for (uint32_t cp = 0x4E00; cp < 0x4E00 + 80; ++cp) {  // 80 different characters, each about 250 px
    many += char(0xE0 | (cp >> 12));
    many += char(0x80 | ((cp >> 6) & 0x3F));
    many += char(0x80 | (cp & 0x3F));
  }
  EXPECT_FALSE(font_->resetIfFull());
  LogRecorder log;
  LogRecorder* previous = setLogRecorder(&log);
  setLogEcho(false);
  const TextLayout first = layoutText(*font_, many, {1e5f, 300}, huge);
  setLogEcho(true);
  setLogRecorder(previous);
  EXPECT_LT(first.glyphs.size(), 80u) << "the atlas cannot hold them all";
  ASSERT_EQ(log.lines().size(), 1u) << "reported once, not per character";
  EXPECT_NE(log.lines()[0].text.find("atlas full"), std::string::npos);
  EXPECT_TRUE(font_->resetIfFull());
  EXPECT_FALSE(font_->resetIfFull());
  const TextLayout next = layoutText(*font_, "硬币", {1000, 300}, huge);
  EXPECT_EQ(next.glyphs.size(), 2u) << "new characters are drawn again after the reset";
}

TEST_F(TextLayoutTest, StrokedOutlineSurroundsEachGlyphByItsWidthAndKeepsThePen) {
  TextOptions plain;
  plain.size = 64.f;
  TextOptions stroked = plain;
  stroked.stroke = 3.f;
  for (const char* text : {"3", "关卡: 1", "Go"}) {
    SCOPED_TRACE(text);
    const TextLayout fill = layoutText(*font_, text, {1000, 200}, plain);
    const TextLayout line = layoutText(*font_, text, {1000, 200}, stroked);
    ASSERT_EQ(fill.glyphs.size(), line.glyphs.size());
    EXPECT_EQ(fill.size, line.size) << "the outline changes no line or pen position";
    for (size_t i = 0; i < fill.glyphs.size(); ++i) {
      const PlacedGlyph& f = fill.glyphs[i];
      const PlacedGlyph& o = line.glyphs[i];
      // The band reaches the stroke width beyond the glyph on every side (a pixel of slack).
      EXPECT_NEAR(f.min.x - o.min.x, 3.f, 1.f);
      EXPECT_NEAR(o.max.x - f.max.x, 3.f, 1.f);
      EXPECT_NEAR(f.min.y - o.min.y, 3.f, 1.f);
      EXPECT_NEAR(o.max.y - f.max.y, 3.f, 1.f);
      EXPECT_NE(o.atlasMin, f.atlasMin) << "a glyph of its own, not the fill moved about";
    }
  }
  // The coin: a glyph of its own, found in every font.
  const GlyphInfo& coin = font_->glyph(kCoinCodepoint, 32);
  EXPECT_TRUE(coin.found);
  EXPECT_GT(coin.size.x, 16);
}

TEST(Font, RasterSizesGoInStepsWhenLarge) {
  EXPECT_EQ(rasterPixelSize(20, 1.f), 20);
  EXPECT_EQ(rasterPixelSize(32, 0.25f), 8);
  EXPECT_EQ(rasterPixelSize(41, 1.f), 40);
  EXPECT_EQ(rasterPixelSize(100, 1.f), 104);
  EXPECT_EQ(rasterPixelSize(1000, 1.f), 256);
  EXPECT_EQ(rasterPixelSize(1, 1.f), 4);
}

TEST(Font, MissingFileIsAClearErrorNotACrash) {
  auto missing = Font::load("/nonexistent/font.ttf");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_EQ(findFontPath("/nonexistent/font.ttf").find("/nonexistent"), std::string::npos);
}

size_t openFiles() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The font is read through a file of its own: a file that is no font, or is cut short, is a
// message naming it, and no load or failure leaves the file open.
TEST(Font, DamagedFilesFailClearlyAndLeaveNothingOpen) {
  const std::string real = findFontPath();
  ASSERT_FALSE(real.empty());
  std::ifstream in(real, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorn_font_test";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::string content;
    bool loads;
  };
  const Case cases[] = {
      {"empty.ttc", "", false},
      {"text.ttc", "not a font at all, only words", false},
      {"cut.ttc", bytes.substr(0, 16384), false},  // its tables point past the end
      {"whole.ttc", bytes, true},
  };
  const size_t before = openFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << c.content;
    for (int round = 0; round < 3; ++round) {
      auto font = Font::load(path);
      ASSERT_EQ(bool(font), c.loads);
      if (!font) {
        EXPECT_NE(font.error().find(path), std::string::npos);
        continue;
      }
      const GlyphInfo& g = (*font)->glyph(0x5173, 24, 0);  // deep in the file
      EXPECT_TRUE(g.found);
      EXPECT_GT(g.size.x, 8);
    }
  }
  EXPECT_EQ(openFiles(), before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorn
