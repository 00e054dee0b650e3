// Drawing straight into the window, which has no depth buffer: 3D drawn there goes through
// targets of the renderer's own and comes out as a frame drawn offscreen does.
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/offscreen_suite.h"

namespace vorn {
namespace {

class RenderWindowTest : public test::OffscreenSuite<320, 180> {};

// Whether the bound framebuffer's `attachment` has any bits.
bool hasBuffer(GLenum attachment, GLenum sizeName) {
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return false;
  GLint bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, sizeName, &bits);
  return bits > 0;
}

TEST_F(RenderWindowTest, TheWindowHasNoDepthOrStencilBuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_FALSE(hasBuffer(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE));
  EXPECT_FALSE(hasBuffer(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE));
}

constexpr glm::vec4 kBackground{0.1f, 0.1f, 0.3f, 1.f}, kPanel{1.f, 0.5f, 0.f, 1.f}, kCover{1.f, 1.f, 1.f, 1.f};
const glm::vec2 kViewMin{60, 30}, kViewMax{260, 150};

struct Boxes {
  MeshPtr box = makeMesh(makeBox({1, 1, 1}));
  Material near, far;
  Boxes() {
    near.color = {1, 0, 0, 1};
    far.color = {0, 1, 0, 1};
    near.emissive = far.emissive = 1.f;  // flat colours, whatever the light
    near.castsShadow = far.castsShadow = false;
  }
  // A small red box in front of a large green one; `farFirst` queues the far one first, so
  // that without a depth test whichever is drawn last would cover the other.
  void queue(Renderer& r, bool farFirst) const {
    const glm::mat4 nearModel = glm::translate(glm::mat4(1.f), {0, 0, 1});
    const glm::mat4 farModel = glm::scale(glm::translate(glm::mat4(1.f), {0, 0, -1}), {4.f, 4.f, 1});
    if (farFirst) r.draw(box, far, farModel);
    r.draw(box, near, nearModel);
    if (!farFirst) r.draw(box, far, farModel);
  }
};

const CameraView kCamera = CameraView::lookAt({0, 0, 5}, {0, 0, 0});

// A menu's frame: an interface with a panel, the boxes in a scene view over part of the
// panel, and a later element covering a corner of the view. Through the window only at Low,
// whose 3D view has a target of its own.
Picture sceneViewFrame(Renderer& r, const Boxes& boxes, bool window, bool farFirst) {
  r.setQuality(qualitySettings(Quality::Low));
  r.beginFrame({320, 180}, 0, window);
  r.setSceneVisible(false);
  UiStyle st;
  st.color = kBackground;
  r.ui().rect({0, 0}, {320, 180}, st);
  st.color = kPanel;
  r.ui().rect({40, 20}, {160, 170}, st);
  boxes.queue(r, farFirst);
  r.sceneView(kViewMin, kViewMax, kCamera);
  st.color = kCover;
  r.ui().rect({230, 130}, {300, 170}, st);
  r.endFrame();
  return r.readPixels();
}

// The main 3D view at full resolution without multisampling, the window asked for.
Picture mainViewFrame(Renderer& r, const Boxes& boxes, bool window, bool farFirst) {
  r.setQuality(qualitySettings(Quality::High));
  r.beginFrame({320, 180}, 0, window);
  r.setCamera(kCamera);
  boxes.queue(r, farFirst);
  r.endFrame();
  return r.readPixels();
}

glm::ivec3 rgb(const Picture& p, int x, int y) {
  const uint8_t* c = p.at(x, y);
  return {c[0], c[1], c[2]};
}
glm::ivec3 rgb(const glm::vec4& c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.f)); }

// The window may keep no alpha: the colour is what is shown.
void expectSameColours(const Picture& a, const Picture& b, const std::string& what) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (rgb(a, x, y) != rgb(b, x, y) && differing++ == 0) firstX = x, firstY = y;
  EXPECT_EQ(differing, 0) << what << ": first at " << firstX << "," << firstY;
}

TEST_F(RenderWindowTest, ThreeDOverTheWindowKeepsItsDepthTestAndTheInterfaceUnderIt) {
  const Boxes boxes;
  for (const bool farFirst : {false, true}) {
    const std::string order = farFirst ? "far box queued first" : "near box queued first";
    Renderer offscreen, window;
    const Picture reference = sceneViewFrame(offscreen, boxes, false, farFirst);
    const Picture shown = sceneViewFrame(window, boxes, true, farFirst);
    EXPECT_EQ(offscreen.sceneViewTargetBytes(), 0u) << "a target with depth needs no view target";
    EXPECT_EQ(window.sceneViewTargetBytes(), size_t(200 * 120 * 8)) << "the view's rectangle, colour and depth";
    expectSameColours(shown, reference, "scene view, " + order);
    // The view's centre is the near box; around it the far one; beyond them the interface.
    EXPECT_EQ(rgb(shown, 160, 90), glm::ivec3(255, 0, 0)) << order;
    EXPECT_EQ(rgb(shown, 160, 65), glm::ivec3(0, 255, 0)) << order;
    EXPECT_EQ(rgb(shown, 70, 40), rgb(kPanel)) << order << ": the panel under the view";
    EXPECT_EQ(rgb(shown, 250, 40), rgb(kBackground)) << order;
    EXPECT_EQ(rgb(shown, 250, 140), rgb(kCover)) << order << ": drawn after the view";
    EXPECT_EQ(rgb(shown, 20, 90), rgb(kBackground)) << order << ": outside the view";

    Renderer offscreenMain, windowMain;
    expectSameColours(mainViewFrame(windowMain, boxes, true, farFirst),
                      mainViewFrame(offscreenMain, boxes, false, farFirst), "main view, " + order);
  }
}

TEST_F(RenderWindowTest, AViewTargetUnusedForASecondIsGivenBackAndMadeAgain) {
  const Boxes boxes;
  Renderer offscreen, window;
  const Picture reference = sceneViewFrame(offscreen, boxes, false, true);
  sceneViewFrame(window, boxes, true, true);
  const size_t held = window.sceneViewTargetBytes();
  ASSERT_GT(held, 0u);
  auto idle = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      window.beginFrame({320, 180}, 0, true);
      window.setSceneVisible(false);
      window.endFrame();
    }
  };
  idle(30);  // a blink: kept
  EXPECT_EQ(window.sceneViewTargetBytes(), held);
  idle(40);
  EXPECT_EQ(window.sceneViewTargetBytes(), 0u);
  expectSameColours(sceneViewFrame(window, boxes, true, true), reference, "the view back");
  EXPECT_EQ(window.sceneViewTargetBytes(), held);
}

}  // namespace
}  // namespace vorn
