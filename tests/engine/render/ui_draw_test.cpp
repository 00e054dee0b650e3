// Interface draw lists: what becomes a quad, clipping state, and per-character styles.
#include <gtest/gtest.h>

#include "engine/render/ui_draw.h"

namespace vorn {
namespace {

TEST(UiDrawList, InvisibleOrEmptyRectanglesAddNothing) {
  UiDrawList ui;
  UiStyle clear;
  clear.color.a = 0.f;
  ui.rect({0, 0}, {10, 10}, clear);
  UiStyle empty;
  empty.fill = UiFill::Radial;
  empty.fillAmount = 0.f;
  ui.rect({0, 0}, {10, 10}, empty);
  ui.rect({0, 0}, {0, 10}, UiStyle{});
  EXPECT_EQ(ui.quadCount(), 0u);
  clear.borderWidth = 2.f;  // a transparent panel with a border still shows its border
  ui.rect({0, 0}, {10, 10}, clear);
  EXPECT_EQ(ui.quadCount(), 1u);
}

TEST(UiDrawList, TransformMapsTheBoxAndClipsNest) {
  UiDrawList ui;
  ui.pushClip({0, 0}, {100, 50});
  ui.pushClip({20, 10}, {200, 200});
  // Rotated 90 degrees clockwise about the origin, then moved: local (10, 0) goes to (0, 10).
  ui.rect(uiTranslate({50, 50}) * uiRotate(90), {10, 20}, UiStyle{});
  ui.popClip();
  ui.rect({0, 0}, {5, 5}, UiStyle{});
  ui.popClip();
  ASSERT_EQ(ui.quadCount(), 2u);
  const UiVertex& first = ui.vertices()[0];
  EXPECT_EQ(first.clip, glm::vec4(20, 10, 100, 50));
  EXPECT_EQ(ui.vertices()[4].clip, glm::vec4(0, 0, 100, 50));
  // Corner 1 is local (size.x + pad, -pad) with a one-pixel pad.
  const glm::vec2 c1 = ui.vertices()[1].position;
  EXPECT_NEAR(c1.x, 50.f + 1.f, 1e-4f);
  EXPECT_NEAR(c1.y, 50.f + 11.f, 1e-4f);
}

TEST(UiDrawList, CharacterStylesMoveTintAndHideSingleGlyphs) {
  TextLayout layout;
  layout.charCount = 3;
  for (int i = 0; i < 3; ++i) {
    PlacedGlyph g;
    g.charIndex = i;
    g.min = {float(i) * 10.f, 0.f};
    g.max = g.min + glm::vec2(8.f, 12.f);
    layout.glyphs.push_back(g);
  }
  std::vector<CharStyle> chars(3);
  chars[1].offset = {0.f, -5.f};
  chars[1].color = {1, 0, 0, 1};
  chars[2].color.a = 0.f;  // a typed-out character not yet shown
  UiDrawList ui;
  ui.text(uiTranslate({100, 100}), layout, {1, 1, 1, 1}, &chars);
  ASSERT_EQ(ui.quadCount(), 2u);
  EXPECT_EQ(ui.vertices()[0].position, glm::vec2(100, 100));
  EXPECT_EQ(ui.vertices()[4].position, glm::vec2(110, 95));
  EXPECT_EQ(ui.vertices()[4].color, glm::u8vec4(255, 0, 0, 255));
}

}  // namespace
}  // namespace vorn
