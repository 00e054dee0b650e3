// The icons' baked distance field: where each icon's cell sits, which way up it is, and that
// every icon stays inside its cell (the shader extends distances past the rim).
#include <gtest/gtest.h>

#include "engine/render/icon_field.h"

namespace vorn {
namespace {

// The baked distance nearest to `q` in `icon`'s cell, read the way the shader lays cells out.
float baked(const IconField& f, Icon icon, glm::vec2 q) {
  const int id = int(icon);
  const auto texel = [](float v) {
    return int(std::lround((v + IconField::kExtent) / (2.f * IconField::kExtent) * float(IconField::kCell - 1)));
  };
  const int x = id % IconField::kColumns * IconField::kCell + texel(q.x);
  const int y = id / IconField::kColumns * IconField::kCell + texel(q.y);
  return f.texels[size_t(y) * IconField::kWidth + size_t(x)];
}

TEST(IconField, EachIconSitsInItsOwnCellTheRightWayUp) {
  struct Case {
    Icon icon;
    glm::vec2 inside, outside;  // y up
  };
  const Case cases[] = {
      {Icon::Play, {0.5f, 0.f}, {-0.8f, 0.f}},       // points right
      {Icon::Pause, {0.35f, 0.f}, {0.f, 0.f}},       // two bars, a gap between
      {Icon::Lock, {0.f, -0.6f}, {0.f, 0.22f}},      // body below, the shackle's hollow above
      {Icon::Coin, {0.f, 0.f}, {0.64f, 0.f}},        // the groove round the face
      {Icon::Home, {0.f, 0.6f}, {0.f, -0.7f}},       // the roof on top, the door at the bottom
      {Icon::Heart, {0.f, -0.2f}, {0.f, 0.6f}},      // the dip at the top
      {Icon::Trophy, {0.f, -0.72f}, {0.3f, -0.4f}},  // a foot under a thin stem
      {Icon::Minus, {0.6f, 0.f}, {0.f, 0.5f}},      {Icon::Plus, {0.f, 0.5f}, {0.5f, 0.5f}},
  };
  const IconField f = bakeIconField();
  ASSERT_EQ(f.texels.size(), size_t(IconField::kWidth) * IconField::kHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.icon));
    EXPECT_LT(iconDistance(c.icon, c.inside), 0.f);
    EXPECT_GT(iconDistance(c.icon, c.outside), 0.f);
    EXPECT_LT(baked(f, c.icon, c.inside), 0.f);
    EXPECT_GT(baked(f, c.icon, c.outside), 0.f);
  }
}

TEST(IconField, EveryIconStaysInsideItsCell) {
  // Past the rim the shader adds the distance beyond it, which holds only while the rim
  // itself is outside the shape, by more than a soft edge needs.
  const IconField f = bakeIconField();
  for (int id = 0; id < int(Icon::Count); ++id) {
    SCOPED_TRACE(id);
    const int x0 = id % IconField::kColumns * IconField::kCell, y0 = id / IconField::kColumns * IconField::kCell;
    float smallest = 1e9f, rim = 1e9f;
    for (int j = 0; j < IconField::kCell; ++j)
      for (int i = 0; i < IconField::kCell; ++i) {
        const float d = f.texels[size_t(y0 + j) * IconField::kWidth + size_t(x0 + i)];
        smallest = std::min(smallest, d);
        if (i == 0 || j == 0 || i == IconField::kCell - 1 || j == IconField::kCell - 1) rim = std::min(rim, d);
      }
    EXPECT_LT(smallest, 0.f) << "the icon shows nothing";
    EXPECT_GT(rim, 0.2f);
  }
}

TEST(IconField, UnknownIconsAreASquare) {
  EXPECT_LT(iconDistance(Icon::None, {0.85f, 0.85f}), 0.f);
  EXPECT_GT(iconDistance(Icon::Count, {0.95f, 0.f}), 0.f);
  EXPECT_FLOAT_EQ(iconDistance(Icon::None, {0.f, 0.f}), iconDistance(Icon::Count, {0.f, 0.f}));
}

}  // namespace
}  // namespace vorn
