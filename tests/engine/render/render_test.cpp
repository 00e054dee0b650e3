// Offscreen drawing: the fixed scene against its golden, batching counters, shadows, fog,
// interface fills and clipping.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/golden.h"
#include "engine/render/icon_field.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/offscreen_suite.h"
#include "tests/engine/render/render_scene.h"

namespace vorn {
namespace {

class RenderTest : public test::OffscreenSuite<test::kGoldenWidth, test::kGoldenHeight> {
 protected:
  void SetUp() override {
    OffscreenSuite::SetUp();
    if (HasFatalFailure()) return;
    renderer_->environment() = Environment{};
    renderer_->setQuality(qualitySettings(Quality::High));  // the stored pictures are High's
  }
  // A frame with a black sky and nothing lit, for interface pixel checks.
  Renderer& blankFrame() {
    Renderer& r = *renderer_;
    r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
    r.environment().skyTop = r.environment().skyHorizon = r.environment().skyGround = glm::vec3(0.f);
    r.environment().lightColor = glm::vec3(0.f);  // no sun glow in the sky
    r.setCamera(CameraView::lookAt({0, 0, 5}, {0, 0, 0}));
    return r;
  }
  static glm::ivec4 pixel(const Picture& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(RenderTest, FixedSceneMatchesGolden) {
  Renderer& r = *renderer_;
  r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
  test::drawFixedScene(r);
  r.endFrame();
  ASSERT_NE(r.font(), nullptr) << "the interface font is needed for this picture";
  const Picture img = r.readPixels();
  const GoldenResult g = compareWithGolden(img, std::string(VORN_SOURCE_DIR) + "/tests/golden/render_fixed_scene.png");
  EXPECT_TRUE(g.ok) << g.message;
}

TEST_F(RenderTest, StaticGeometryDrawsOncePerMaterialAndRepeatsAreInstanced) {
  Renderer& r = *renderer_;
  const MeshPtr cube = makeMesh(makeBox({1, 1, 1}));
  Material a, b, c;
  a.color = {1, 0, 0, 1};
  b.color = {0, 1, 0, 1};
  c.color = {0, 0, 1, 1};
  std::vector<StaticPiece> pieces;
  for (int i = 0; i < 300; ++i)
    pieces.push_back({cube,
                      i % 3 == 0   ? a
                      : i % 3 == 1 ? b
                                   : c,
                      glm::translate(glm::mat4(1.f), {float(i % 20) * 2.f - 20.f, 0.f, -float(i / 20) * 2.f})});
  const auto course = r.buildStatic(pieces);
  ASSERT_EQ(course->materialCount(), 3u);
  EXPECT_EQ(course->triangleCount(), 300 * 12);

  const MeshPtr wheel = makeMesh(makeCylinder(0.3f, 0.2f, 16));
  r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
  r.setCamera(CameraView::lookAt({0, 30, 20}, {0, 0, -10}));
  r.draw(*course);
  for (int i = 0; i < 40; ++i)
    r.draw(wheel, i < 20 ? a : b, glm::translate(glm::mat4(1.f), {float(i) - 20.f, 1.f, 0.f}));
  r.endFrame();
  const FrameStats& s = r.stats();
  // Sky; the shadow map: the 3 static parts merged into one call, the 2 instanced groups;
  // lit: 3 static parts and 2 instanced groups.
  EXPECT_EQ(s.drawCalls, 1 + (1 + 2) + (3 + 2));
  EXPECT_EQ(s.instances, 40);
  const int64_t wheelTris = int64_t(wheel->data().triangleCount()) * 40;
  EXPECT_EQ(s.triangles, 1 + 2 * (300 * 12 + wheelTris));
}

// Merged past 65536 vertices the batch needs 32-bit indices; under it, 16-bit ones. Either
// way it draws what the same pieces draw one by one.
TEST_F(RenderTest, MergedBatchesOfEitherIndexSizeDrawLikeTheirPieces) {
  Renderer& r = *renderer_;
  const MeshPtr ball = makeMesh(makeSphere(0.45f, 32, 16));
  Material m;
  m.color = {0.9f, 0.6f, 0.2f, 1};
  for (const int count : {20, 140}) {
    std::vector<StaticPiece> pieces;
    for (int i = 0; i < count; ++i)
      pieces.push_back({ball, m, glm::translate(glm::mat4(1.f), {float(i % 14) - 6.5f, 0.f, -float(i / 14)})});
    auto frame = [&](const StaticBatch* batch) {
      r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
      r.setCamera(CameraView::lookAt({0, 6, 5}, {0, 0, -4}));
      if (batch)
        r.draw(*batch);
      else
        for (const StaticPiece& p : pieces) r.draw(p.mesh, p.material, p.transform);
      r.endFrame();
      return r.readPixels();
    };
    const auto batch = r.buildStatic(pieces);
    ASSERT_EQ(count * ball->vertexCount() > 65536, count == 140) << "the two sizes straddle 16-bit indices";
    const Picture merged = frame(batch.get()), apart = frame(nullptr);
    GoldenOptions close;  // the merge places vertices on the CPU, the instances on the GPU
    close.channelTolerance = 8;
    close.maxBadFraction = 0.002;
    const GoldenResult g = compareImages(merged, apart, close);
    EXPECT_TRUE(g.ok) << count << " pieces: " << g.message;
    EXPECT_EQ(batch->triangleCount(), int64_t(count) * int64_t(ball->data().triangleCount()));
  }
}

// The merged casters' shadow call is skipped when they lie outside the shadow map, as the
// lit call is when they lie outside the view.
TEST_F(RenderTest, MergedCastersOutsideTheShadowMapCostNoCall) {
  Renderer& r = *renderer_;
  const MeshPtr box = makeMesh(makeBox({2, 2, 2}));
  struct Case {
    const char* name;
    glm::vec3 at;
    int drawCalls;
  };
  const Case cases[] = {
      {"in view", {0, 0, -10}, 1 + 1 + 1},  // sky, shadow map, lit
      {"a kilometre away", {1000, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    const auto batch = r.buildStatic({{box, Material{}, glm::translate(glm::mat4(1.f), c.at)}});
    r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
    r.setCamera(CameraView::lookAt({0, 2, 0}, {0, 0, -10}));
    r.draw(*batch);
    r.endFrame();
    EXPECT_EQ(r.stats().drawCalls, c.drawCalls) << c.name;
  }
}

TEST_F(RenderTest, ShadowDarkensTheGroundUnderARaisedSlab) {
  Renderer& r = *renderer_;
  const MeshPtr ground = makeMesh(makePlane({40, 40}));
  const MeshPtr slab = makeMesh(makeBox({1, 0.4f, 1}));
  Material grey;
  grey.specular = 0.f;
  auto frame = [&](bool shadows) {
    r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
    r.environment().lightDirection = {0, -1, 0};  // straight down: the shadow lies right below
    r.environment().shadows = shadows;
    // Looking at the ground below the slab, from where the slab does not hide it.
    r.setCamera(CameraView::lookAt({0, 4, 6}, {0, 0, 0}));
    r.draw(ground, grey, glm::mat4(1.f));
    r.draw(slab, grey, glm::translate(glm::mat4(1.f), {0, 3, 0}));
    r.endFrame();
    return r.readPixels();
  };
  const Picture lit = frame(false), shadowed = frame(true);
  int darker = 0;
  for (int y = 80; y <= 100; ++y)
    if (pixel(shadowed, 160, y).r + 20 < pixel(lit, 160, y).r) ++darker;
  EXPECT_GT(darker, 5) << "the slab casts no shadow on the ground below it";
  EXPECT_NEAR(pixel(shadowed, 20, 170).r, pixel(lit, 20, 170).r, 3) << "open ground is not shadowed";
}

TEST_F(RenderTest, FogBlendsDistantGeometryIntoTheFogColour) {
  Renderer& r = *renderer_;
  const MeshPtr wall = makeMesh(makeBox({400, 400, 1}));
  Material black;
  black.color = {0, 0, 0, 1};
  black.specular = 0.f;
  auto centre = [&](float distance) {
    r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
    r.environment().fogColor = {1, 1, 1};
    r.environment().fogStart = 10;
    r.environment().fogEnd = 100;
    r.setCamera(CameraView::lookAt({0, 0, distance}, {0, 0, 0}));
    r.draw(wall, black, glm::mat4(1.f));
    r.endFrame();
    return pixel(r.readPixels(), 160, 90).r;
  };
  EXPECT_LT(centre(5.f), 10);     // before the fog starts
  EXPECT_GT(centre(200.f), 245);  // past its end
  const int mid = centre(55.5f);
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
}

// Low's sky is blended from a coarse grid; it must look like the per-pixel sky (without the
// sun), whichever way the camera is turned, rolled or tipped.
TEST_F(RenderTest, GridSkyMatchesThePerPixelSky) {
  Renderer& r = *renderer_;
  auto sky = [&](bool perPixel, const CameraView& camera) {
    QualitySettings q = qualitySettings(Quality::High);
    q.skySun = false;
    q.skyPerPixel = perPixel;
    r.setQuality(q);
    r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
    r.environment().skyTop = {0.1f, 0.3f, 0.9f};
    r.environment().skyHorizon = {0.9f, 0.9f, 0.8f};
    r.environment().skyGround = {0.3f, 0.2f, 0.1f};
    r.setCamera(camera);
    r.endFrame();
    return r.readPixels();
  };
  const CameraView views[] = {
      CameraView::lookAt({0, 2, 0}, {10, 2, 3}),                        // level: the horizon across the middle
      CameraView::lookAt({0, 2, 0}, {10, 6, 0}, {0.3f, 1.f, 0.f}),      // looking up, rolled
      CameraView::lookAt({0, 50, 0}, {10, 47, -2}, {-0.4f, 1.f, 0.f}),  // looking down from above, rolled
  };
  for (const CameraView& v : views) {
    const Picture exact = sky(true, v), grid = sky(false, v);
    GoldenOptions close;  // the bend of the gradient at the horizon is where the grid is furthest off
    close.channelTolerance = 12;
    close.maxBadFraction = 0.0;
    const GoldenResult g = compareImages(grid, exact, close);
    EXPECT_TRUE(g.ok) << g.message;
    // Not one flat colour: the pictures hold the sky's gradient.
    int lo = 255, hi = 0;
    for (int y = 0; y < exact.height; y += 4) {
      lo = std::min(lo, int(exact.at(exact.width / 2, y)[2]));
      hi = std::max(hi, int(exact.at(exact.width / 2, y)[2]));
    }
    EXPECT_GT(hi - lo, 40);
  }
  EXPECT_EQ(r.stats().drawCalls, 1);  // the grid is one call
}

struct FillCase {
  const char* name;
  UiFill method;
  UiFillOrigin origin;
  bool clockwise;
  float amount;
  glm::ivec2 shown, hidden;  // pixels in the 100x100 square at (110, 40)
};

TEST_F(RenderTest, FillAmountShowsThePartFromTheOrigin) {
  const FillCase cases[] = {
      {"left half", UiFill::Horizontal, UiFillOrigin::Left, true, 0.5f, {130, 90}, {190, 90}},
      {"right quarter", UiFill::Horizontal, UiFillOrigin::Right, true, 0.25f, {200, 90}, {170, 90}},
      {"bottom third", UiFill::Vertical, UiFillOrigin::Bottom, true, 0.33f, {160, 130}, {160, 100}},
      {"top half", UiFill::Vertical, UiFillOrigin::Top, true, 0.5f, {160, 60}, {160, 120}},
      // Radial from twelve o'clock: a clockwise quarter is the top-right, anticlockwise the top-left.
      {"radial clockwise", UiFill::Radial, UiFillOrigin::Top, true, 0.25f, {180, 60}, {140, 60}},
      {"radial anticlockwise", UiFill::Radial, UiFillOrigin::Top, false, 0.25f, {140, 60}, {180, 60}},
      {"radial half", UiFill::Radial, UiFillOrigin::Top, true, 0.5f, {185, 120}, {135, 120}},
      {"radial from left", UiFill::Radial, UiFillOrigin::Left, true, 0.25f, {135, 60}, {135, 120}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer& r = blankFrame();
    UiStyle s;
    s.color = {1, 1, 1, 1};
    s.fill = c.method;
    s.fillOrigin = c.origin;
    s.fillClockwise = c.clockwise;
    s.fillAmount = c.amount;
    r.ui().rect({110, 40}, {210, 140}, s);
    r.endFrame();
    const Picture img = r.readPixels();
    EXPECT_GT(pixel(img, c.shown.x, c.shown.y).r, 200);
    EXPECT_LT(pixel(img, c.hidden.x, c.hidden.y).r, 30);
  }
}

TEST_F(RenderTest, ClipKeepsDrawingInsideTheSlot) {
  Renderer& r = blankFrame();
  UiStyle s;
  s.color = {1, 0, 0, 1};
  r.ui().pushClip({100, 0}, {220, 20});
  r.ui().rect({80, 0}, {240, 60}, s);
  r.ui().popClip();
  r.ui().rect({0, 150}, {20, 170}, s);  // after the pop, unclipped
  r.endFrame();
  const Picture img = r.readPixels();
  EXPECT_GT(pixel(img, 150, 10).r, 200);
  EXPECT_LT(pixel(img, 150, 40).r, 30);
  EXPECT_LT(pixel(img, 90, 10).r, 30);
  EXPECT_GT(pixel(img, 10, 160).r, 200);
}

TEST_F(RenderTest, RoundedCornersAndBorders) {
  Renderer& r = blankFrame();
  UiStyle s;
  s.color = {0, 0, 1, 1};
  s.cornerRadius = 30;
  s.borderWidth = 6;
  s.borderColor = {0, 1, 0, 1};
  r.ui().rect({100, 40}, {220, 140}, s);
  r.endFrame();
  const Picture img = r.readPixels();
  EXPECT_LT(pixel(img, 102, 42).b + pixel(img, 102, 42).g, 30) << "the corner is cut round";
  EXPECT_GT(pixel(img, 160, 90).b, 200) << "inside is the fill colour";
  EXPECT_GT(pixel(img, 160, 42).g, 200) << "the edge is the border colour";
  EXPECT_LT(pixel(img, 160, 42).b, 30);
}

TEST_F(RenderTest, LargeIconsFollowTheirShapes) {
  // Drawn large, the baked field is stretched most: every pixel clearly inside or outside an
  // icon's outline must come out so (the cell, its way up and its scale all matter).
  const glm::vec2 min(80, 10);
  const float half = 80.f;
  const float margin = 2.f * IconField::kExtent / float(IconField::kCell - 1) * half + 1.5f;  // a texel, and the edge
  for (Icon icon :
       {Icon::Play, Icon::Star, Icon::Lock, Icon::Heart, Icon::Gear, Icon::Trophy, Icon::Share, Icon::Car}) {
    SCOPED_TRACE(int(icon));
    Renderer& r = blankFrame();
    UiStyle s;
    s.icon = icon;
    s.color = {1, 1, 1, 1};
    r.ui().rect(min, min + glm::vec2(2.f * half), s);
    r.endFrame();
    const Picture img = r.readPixels();
    int inside = 0, outside = 0, wrong = 0;
    for (int y = 0; y < int(2.f * half); ++y)
      for (int x = 0; x < int(2.f * half); ++x) {
        glm::vec2 q = (glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - half) / half;
        q.y = -q.y;
        const float d = iconDistance(icon, q) * half;
        const int red = pixel(img, int(min.x) + x, int(min.y) + y).r;
        if (d < -margin) {
          ++inside;
          wrong += red < 200;
        } else if (d > margin) {
          ++outside;
          wrong += red > 30;
        }
      }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RenderTest, ScreenshotRoundTripsThroughPng) {
  Renderer& r = *renderer_;
  r.beginFrame({test::kGoldenWidth, test::kGoldenHeight});
  test::drawFixedScene(r);
  r.endFrame();
  const Picture img = r.readPixels();
  const std::string path = (std::filesystem::temp_directory_path() / "vorn_render_roundtrip.png").string();
  ASSERT_TRUE(writePng(path, img).ok());
  auto read = readPng(path);
  ASSERT_TRUE(read) << read.error();
  const Picture& back = *read;
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.height, img.height);
  EXPECT_EQ(back.pixels, img.pixels);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vorn
