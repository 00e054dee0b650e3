// The render system drawing a runtime's scene: the golden picture of a small scene with its
// interface, which camera is shown, static merging, canvas placement and the chase camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/runtime.h"
#include "engine/render/golden.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/offscreen_suite.h"

namespace vorn {
namespace {

constexpr float kDt = 1.f / 60.f;

class RenderSystemTest : public test::OffscreenSuite<320, 180> {
 protected:
  void SetUp() override {
    OffscreenSuite::SetUp();
    if (HasFatalFailure()) return;
    system_ = std::make_unique<RenderSystem>(*renderer_);
    system_->setQuality(Quality::High);  // the stored pictures are High's
    system_->setFrameSize({kW, kH});
    rt_.input().windowSize = {kW, kH};
    rt_.addSystem(&ui_);
    rt_.addSystem(system_.get());
  }
  void TearDown() override {
    rt_.clear();
    rt_.removeSystem(system_.get());
    rt_.removeSystem(&ui_);
  }

  SceneObject& camera(const char* name, glm::vec3 eye, glm::vec3 at) {
    SceneObject& o = rt_.createObject(name);
    o.transform().setPositionAndRotation(eye, lookRotation(at - eye));
    o.addComponent<Camera>();
    return o;
  }
  SceneObject& mesh(const char* name, MeshShape shape, glm::vec3 size, glm::vec4 color, glm::vec3 at, bool isStatic,
                    SceneObject* parent = nullptr) {
    SceneObject& o = rt_.createObject(name, parent);
    o.transform().setLocalPosition(at);
    auto& m = o.addComponent<MeshRenderer>();
    m.shape = shape;
    m.size = size;
    m.color = color;
    m.isStatic = isStatic;
    return o;
  }
  SceneObject& canvas() {
    SceneObject& c = rt_.createObject("Canvas", nullptr, true);
    c.addComponent<Canvas>();
    return c;
  }
  SceneObject& image(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                     glm::vec2 size, glm::vec4 color) {
    SceneObject& o = rt_.createObject(name, &parent, true);
    RectTransform* r = o.rectTransform();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->setAnchoredPosition(pos);
    r->setSizeDelta(size);
    o.addComponent<Image>().color = color;
    return o;
  }
  glm::ivec4 pixel(int x, int y) const {
    const uint8_t* p = shot_.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  void frame() {
    rt_.frame(kDt);
    shot_ = system_->screenshot();
  }

  Runtime rt_;
  UiSystem ui_;
  std::unique_ptr<RenderSystem> system_;
  Picture shot_;
};

TEST_F(RenderSystemTest, DrivingSceneWithInterfaceMatchesGolden) {
  camera("Camera", {5, 4, 9}, {0, 0.5f, -2});
  SceneObject& sun = rt_.createObject("Sun");
  sun.transform().setRotation(lookRotation(glm::vec3(1.f, -1.3f, -0.4f)));
  sun.addComponent<DirectionalLight>();
  auto& road = mesh("Road", MeshShape::Box, {6, 0.2f, 40}, {0.35f, 0.35f, 0.38f, 1}, {0, -0.1f, -10}, true);
  road.getComponent<MeshRenderer>()->pattern = Pattern::Stripes;
  road.getComponent<MeshRenderer>()->color2 = {0.9f, 0.9f, 0.9f, 1};
  road.getComponent<MeshRenderer>()->lineWidth = 0.04f;
  road.getComponent<MeshRenderer>()->patternScale = 0.5f;
  mesh("Kicker", MeshShape::Ramp, {6, 2, 6}, {0.95f, 0.6f, 0.1f, 1}, {0, 0, -12}, true);
  SceneObject& car = mesh("Car", MeshShape::Box, {1.8f, 0.6f, 3.6f}, {0.8f, 0.1f, 0.1f, 1}, {0, 0.7f, 0}, false);
  for (int i = 0; i < 4; ++i) {
    SceneObject& w = mesh("Wheel", MeshShape::Cylinder, {0.4f, 0.3f, 0}, {0.1f, 0.1f, 0.1f, 1},
                          {i % 2 ? 0.95f : -0.95f, -0.3f, i < 2 ? -1.2f : 1.2f}, false, &car);
    w.transform().setLocalRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)));
  }

  SceneObject& ui = canvas();
  // The boot screen's circle half filled, at the centre top.
  SceneObject& ring = image(ui, "Circle", {0.5f, 1}, {0.5f, 1}, {0, -20}, {200, 200}, {0.2f, 0.85f, 1, 1});
  auto* ringImage = ring.getComponent<Image>();
  ringImage->shape = ImageShape::Ring;
  ringImage->thickness = 24;
  ringImage->fillMethod = FillMethod::Radial360;
  ringImage->fillOrigin = 2;  // top
  ringImage->setFillAmount(0.5f);
  // A pause button in the top-left corner and a level label across the bottom.
  SceneObject& pause = image(ui, "Pause", {0, 1}, {0, 1}, {20, -20}, {120, 120}, {0.1f, 0.1f, 0.15f, 0.8f});
  pause.getComponent<Image>()->shape = ImageShape::Rounded;
  pause.getComponent<Image>()->cornerRadius = 24;
  SceneObject& icon = image(pause, "Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80}, {1, 1, 1, 1});
  icon.getComponent<Image>()->shape = ImageShape::Icon;
  icon.getComponent<Image>()->icon = "pause";
  SceneObject& levelBar = image(ui, "LevelBar", {0.5f, 0}, {0.5f, 0}, {0, 20}, {900, 110}, {0, 0, 0, 0.5f});
  levelBar.getComponent<Image>()->shape = ImageShape::Rounded;
  SceneObject& text = rt_.createObject("Level", &levelBar, true);
  text.rectTransform()->anchorMin = {0, 0};
  text.rectTransform()->anchorMax = {1, 1};
  text.rectTransform()->setSizeDelta({0, 0});
  auto& label = text.addComponent<Label>();
  label.text = "关卡: 3  购买 2500 $";
  label.fontSize = 64;
  label.color = {1, 0.9f, 0.3f, 1};

  frame();
  ASSERT_NE(renderer_->font(), nullptr);
  const GoldenResult g =
      compareWithGolden(shot_, std::string(VORN_SOURCE_DIR) + "/tests/golden/render_system_driving.png");
  EXPECT_TRUE(g.ok) << g.message;
  // Batching: the sky; two static materials (one merged call in the shadow map) and two
  // dynamic groups (car body, four wheels as one instanced call), lit and in the shadow map;
  // then the whole interface, its icon included, in one call.
  EXPECT_EQ(system_->stats().drawCalls, 1 + (1 + 2) + (2 + 2) + 1);
}

TEST_F(RenderSystemTest, TheFirstActiveCameraIsShown) {
  mesh("Red", MeshShape::Box, {20, 20, 1}, {1, 0, 0, 1}, {0, 0, -10}, false).getComponent<MeshRenderer>()->emissive =
      1.f;
  mesh("Blue", MeshShape::Box, {20, 20, 1}, {0, 0, 1, 1}, {0, 0, 10}, false).getComponent<MeshRenderer>()->emissive =
      1.f;
  SceneObject& driving = camera("Driving", {0, 0, 0}, {0, 0, -1});
  SceneObject& zone = camera("Zone", {0, 0, 0}, {0, 0, 1});
  frame();
  EXPECT_GT(pixel(kW / 2, kH / 2).r, 200);
  // A slow-motion zone switches cameras by activating one and deactivating the other.
  driving.setActive(false);
  frame();
  EXPECT_GT(pixel(kW / 2, kH / 2).b, 200);
  driving.setActive(true);
  zone.setActive(false);
  frame();
  EXPECT_GT(pixel(kW / 2, kH / 2).r, 200);
}

TEST_F(RenderSystemTest, StaticPiecesMergeAndFollowActivityAndMoves) {
  camera("Camera", {0, 40, 30}, {0, 0, -20});
  std::vector<SceneObject*> pieces;
  for (int i = 0; i < 200; ++i)
    pieces.push_back(&mesh("Piece", i % 2 ? MeshShape::Box : MeshShape::Wedge, {1.5f, 1, 1.5f},
                           i % 2 ? glm::vec4(1, 1, 1, 1) : glm::vec4(1, 0.5f, 0, 1),
                           {float(i % 20) * 2.f - 20.f, 0.f, -float(i / 20) * 2.f}, true));
  frame();
  const int64_t full = system_->stats().triangles;
  EXPECT_EQ(system_->stats().drawCalls, 1 + 1 + 2) << "two materials lit, one merged shadow call";
  // Hiding a piece takes it out of the merged mesh.
  const int64_t boxTris = 12;
  pieces[1]->setActive(false);
  frame();
  EXPECT_EQ(system_->stats().triangles, full - 2 * boxTris);
  // Moving a static piece rebuilds the merge at its new place: the frame changes.
  const Picture before = shot_;
  pieces[0]->transform().setLocalPosition({0, 5, -8});
  frame();
  EXPECT_NE(shot_.pixels, before.pixels);
}

// A course-like mesh drawn only: its surfaces are submeshes of one mesh that gives its
// vertices up once uploaded. Rebuilding the static batch (a piece hidden and shown, a piece
// moved and put back) must still draw what the same pieces draw merged from kept meshes,
// the casters' shadows in one call.
TEST_F(RenderSystemTest, DrawOnlySubmeshesDrawAsMergedPiecesAndSurviveRebuilds) {
  camera("Camera", {7, 9, 12}, {0, 0, -3});
  SceneObject& sun = rt_.createObject("Sun");
  sun.transform().setRotation(lookRotation(glm::vec3(0.6f, -1.f, -0.3f)));
  sun.addComponent<DirectionalLight>();
  struct Surface {
    MeshData mesh;
    glm::vec4 color;
    bool castShadows;
  };
  std::vector<Surface> surfaces;
  surfaces.push_back({makeBox({6, 0.2f, 20}), {0.3f, 0.3f, 0.35f, 1}, true});  // road
  MeshData block;
  block.append(makeBox({1.5f, 1.5f, 1.5f}),
               glm::translate(glm::mat4(1.f), {0, 2.5f, -2}));  // floats: casts on the road
  surfaces.push_back({block, {0.9f, 0.5f, 0.1f, 1}, true});
  MeshData line;
  line.append(makePlane({0.3f, 18}), glm::translate(glm::mat4(1.f), {1.5f, 0.11f, 0}));
  surfaces.push_back({line, {0.95f, 0.95f, 0.9f, 1}, false});

  auto place = [&](SceneObject& parent, const MeshPtr& shared, size_t i) -> SceneObject& {
    SceneObject& o = rt_.createObject("Surface", &parent);
    auto& r = o.addComponent<MeshRenderer>();
    if (shared)
      r.setMesh(shared, int(i));
    else
      r.setMesh(makeMesh(surfaces[i].mesh));
    r.color = surfaces[i].color;
    r.castShadows = surfaces[i].castShadows;
    r.isStatic = true;
    return o;
  };
  // Kept meshes, merged per material.
  SceneObject& kept = rt_.createObject("Kept");
  for (size_t i = 0; i < surfaces.size(); ++i) place(kept, nullptr, i);
  frame();
  const Picture merged = shot_;
  const int mergedCalls = system_->stats().drawCalls;
  kept.destroy();
  frame();  // gone at the end of this one

  // One draw-only mesh, the casters first.
  MeshData all;
  std::vector<IndexRange> ranges;
  for (const Surface& sf : surfaces) {
    ranges.push_back({uint32_t(all.indices.size()), uint32_t(sf.mesh.indices.size())});
    all.append(sf.mesh);
  }
  const MeshPtr shared = makeDrawOnlyMesh(std::move(all), ranges);
  SceneObject& course = rt_.createObject("Course");
  std::vector<SceneObject*> pieces;
  for (size_t i = 0; i < surfaces.size(); ++i) pieces.push_back(&place(course, shared, i));
  GoldenOptions exact;
  exact.channelTolerance = 2;
  exact.maxBadFraction = 0.0;
  frame();
  EXPECT_TRUE(shared->data().vertices.empty() && shared->data().indices.empty()) << "the CPU copy was kept";
  GoldenResult g = compareImages(shot_, merged, exact);
  EXPECT_TRUE(g.ok) << g.message;
  EXPECT_EQ(system_->stats().drawCalls, mergedCalls) << "the two casters' shadows are one call, as merged";

  // Hidden, then shown again: rebuilt from the GPU copy alone.
  pieces[1]->setActive(false);
  frame();
  EXPECT_FALSE(compareImages(shot_, merged, exact).ok) << "the hidden block still shows";
  pieces[1]->setActive(true);
  frame();
  g = compareImages(shot_, merged, exact);
  EXPECT_TRUE(g.ok) << "shown again: " << g.message;

  // Moved: drawn where it stands now; put back, the picture is as it was.
  pieces[1]->transform().setLocalPosition({-3, 0, 0});
  frame();
  EXPECT_FALSE(compareImages(shot_, merged, exact).ok) << "the moved block did not move";
  pieces[1]->transform().setLocalPosition({0, 0, 0});
  frame();
  g = compareImages(shot_, merged, exact);
  EXPECT_TRUE(g.ok) << "moved back: " << g.message;
}

TEST_F(RenderSystemTest, CanvasAnchorsPivotsAndDrawOrder) {
  camera("Camera", {0, 0, 0}, {0, 0, -1});
  auto& night = rt_.createObject("Sun").addComponent<DirectionalLight>();  // a black sky behind
  night.skyTop = night.skyHorizon = night.skyGround = night.color = {0, 0, 0, 1};
  SceneObject& ui = canvas();
  // 1280x720 reference on a 320x180 frame: one reference unit is a quarter pixel.
  image(ui, "TopRight", {1, 1}, {1, 1}, {0, 0}, {100, 100}, {1, 0, 0, 1});
  image(ui, "BottomLeft", {0, 0}, {0, 0}, {40, 40}, {100, 100}, {0, 1, 0, 1});
  SceneObject& parent = image(ui, "Parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}, {0, 0, 1, 1});
  image(parent, "Child", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80}, {1, 1, 0, 1});
  SceneObject& tilted = image(ui, "Tilted", {0.25f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 160}, {1, 0, 1, 1});
  tilted.transform().setLocalEulerAngles({0, 0, 45});
  frame();
  EXPECT_GT(pixel(310, 10).r, 200);  // top-right corner, 25 px square
  EXPECT_LT(pixel(290, 10).r, 30);
  EXPECT_GT(pixel(20, 160).g, 200);  // 10 px in from the bottom-left
  EXPECT_LT(pixel(5, 175).g, 30);
  const glm::ivec4 centre = pixel(160, 90);
  EXPECT_GT(centre.r, 200) << "the child draws over its parent";
  EXPECT_GT(centre.g, 200);
  EXPECT_GT(pixel(160, 70).b, 200);  // the parent around it
  // The 40 px square at (80, 90) turned 45 degrees: its corner reaches 28 px up, its side
  // no longer fills the unturned square's corner.
  EXPECT_GT(pixel(80, 90 - 25).r, 200);
  EXPECT_LT(pixel(80 - 17, 90 - 17).r, 30);
}

TEST_F(RenderSystemTest, ChaseCameraFollowsSmoothlyAndSnapsOnRespawn) {
  SceneObject& car = rt_.createObject("Car");
  SceneObject& cam = rt_.createObject("Camera");
  cam.addComponent<Camera>();
  auto& chase = cam.addComponent<ChaseCamera>();
  chase.target = &car;
  rt_.frame(kDt);
  // At rest it sits behind (the car faces -z) and above, looking at the car.
  glm::vec3 p = cam.transform().position();
  EXPECT_NEAR(p.z, chase.distance, 1e-3f);
  EXPECT_NEAR(p.y, chase.height, 1e-3f);
  EXPECT_GT(glm::dot(cam.transform().forward(), glm::normalize(-p)), 0.99f);

  // Driving forward at 20 m/s: the camera trails further behind but never jumps.
  float largestStep = 0.f;
  for (int i = 0; i < 120; ++i) {
    car.transform().setPosition(car.transform().position() + glm::vec3(0, 0, -20.f * kDt));
    const glm::vec3 before = cam.transform().position();
    rt_.frame(kDt);
    largestStep = std::max(largestStep, glm::length(cam.transform().position() - before));
  }
  p = cam.transform().position() - car.transform().position();
  EXPECT_GT(p.z, chase.distance);
  EXPECT_LT(p.z, chase.distance + 5.f);
  EXPECT_LT(largestStep, 20.f * kDt * 1.5f);

  // Turning to face +x: after a few seconds it is behind the new heading.
  car.transform().setRotation(lookRotation({1, 0, 0}));
  for (int i = 0; i < 240; ++i) rt_.frame(kDt);
  p = cam.transform().position() - car.transform().position();
  EXPECT_NEAR(p.x, -chase.distance, 0.1f);
  EXPECT_NEAR(p.z, 0.f, 0.1f);

  // A respawn far away is followed at once.
  car.transform().setPosition({500, 0, 0});
  rt_.frame(kDt);
  p = cam.transform().position() - car.transform().position();
  EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), chase.distance, 1e-3f);

  // Paused (time scale 0): the camera stays where it is.
  rt_.setTimeScale(0.f);
  car.transform().setPosition({510, 0, 0});
  const glm::vec3 frozen = cam.transform().position();
  rt_.frame(kDt);
  EXPECT_EQ(cam.transform().position(), frozen);
}

}  // namespace
}  // namespace vorn
