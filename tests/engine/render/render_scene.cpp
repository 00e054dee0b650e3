/*
 * Queues one fixed picture into a renderer: lit meshes with different patterns first, then
 * interface shapes, icons, partial fills, clipped shapes and text through the renderer's UI list.
 * Everything is placed by constants, so repeated calls queue the same content. The caller must
 * wrap the call in beginFrame and endFrame, and the interface coordinates assume the 320x180
 * golden size.
 */
#include "tests/engine/render/render_scene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vorn::test {

void drawFixedScene(Renderer& r) {
  // Function statics: the meshes are built on the first call and reused by later ones.
  static const MeshPtr box = makeMesh(makeBox({2, 2, 2}));
  static const MeshPtr ground = makeMesh(makePlane({60, 60}));
  static const MeshPtr ramp = makeMesh(makeRamp(4, 6, 2, 8, 1.f));
  static const MeshPtr wheel = makeMesh(makeCylinder(0.6f, 0.4f, 24));
  static const MeshPtr ball = makeMesh(makeSphere(0.8f, 24, 12));

  r.setCamera(CameraView::lookAt({6, 5, 10}, {0, 0.5f, 0}));
  r.environment().lightDirection = glm::normalize(glm::vec3(1.f, -1.2f, -0.3f));  // shadows fall to the right
  Material checker;
  checker.color = {0.85f, 0.85f, 0.8f, 1};
  checker.color2 = {0.45f, 0.5f, 0.45f, 1};
  checker.pattern = Pattern::Checker;
  checker.patternScale = 0.25f;
  r.draw(ground, checker, glm::mat4(1.f));

  Material stripes;
  stripes.color = {0.9f, 0.3f, 0.2f, 1};
  stripes.color2 = {0.95f, 0.95f, 0.95f, 1};
  stripes.pattern = Pattern::Stripes;
  stripes.lineWidth = 0.5f;
  // Raised by half its height of 2, so the box rests on the ground plane at y = 0.
  r.draw(box, stripes, glm::translate(glm::mat4(1.f), {-3, 1, 0}));

  Material grid;
  grid.color = {0.3f, 0.5f, 0.9f, 1};
  grid.color2 = {1, 1, 1, 1};
  grid.pattern = Pattern::Grid;
  grid.lineWidth = 0.08f;
  r.draw(ramp, grid, glm::translate(glm::mat4(1.f), {2, 0, -1}));

  Material rubber;
  rubber.color = {0.15f, 0.15f, 0.15f, 1};
  // The wheels stand at z = 2 and z = 4. The quarter turn applies before the translation and lays
  // the cylinder's axis along z; the lift of 0.6 equals the radius.
  for (float z : {-1.f, 1.f})
    r.draw(wheel, rubber,
           glm::rotate(glm::translate(glm::mat4(1.f), {-1, 0.6f, z + 3}), glm::half_pi<float>(), {1, 0, 0}));

  Material glass;
  glass.color = {0.2f, 0.9f, 0.4f, 0.6f};
  r.draw(ball, glass, glm::translate(glm::mat4(1.f), {0.5f, 0.8f, 3}));

  // Interface.
  UiDrawList& ui = r.ui();
  UiStyle panel;
  panel.color = {0.1f, 0.12f, 0.2f, 0.85f};
  panel.cornerRadius = 10;
  panel.borderWidth = 2;
  panel.borderColor = {1, 0.8f, 0.2f, 1};
  ui.rect({8, 118}, {312, 172}, panel);

  const Icon icons[] = {Icon::Play, Icon::Pause, Icon::Gear,    Icon::Arrow, Icon::Lock,  Icon::Coin,
                        Icon::Star, Icon::Home,  Icon::Restart, Icon::Check, Icon::Cross, Icon::Car};
  // The bound must match the length of icons. Each icon is 16 wide on a 20 step, so the last spans
  // x 234 to 250.
  for (int i = 0; i < 12; ++i) {
    UiStyle s;
    s.icon = icons[i];
    s.color = {1, 1, 1, 1};
    ui.rect({14.f + float(i) * 20.f, 124}, {30.f + float(i) * 20.f, 140}, s);
  }

  // The boot screen's circle, half filled, and a bar at two thirds.
  UiStyle ring;
  ring.icon = Icon::Ring;
  ring.color = {0.3f, 0.9f, 1, 1};
  ring.fill = UiFill::Radial;
  ring.fillOrigin = UiFillOrigin::Top;
  ring.fillAmount = 0.5f;
  ui.rect({262, 8}, {312, 58}, ring);
  UiStyle bar;
  bar.color = {0.2f, 0.8f, 0.3f, 1};
  bar.gradientBottom = {0.05f, 0.4f, 0.1f, 1};
  bar.cornerRadius = 4;
  bar.fill = UiFill::Horizontal;
  bar.fillAmount = 0.66f;
  ui.rect({262, 64}, {312, 74}, bar);

  // A banner slot: the rotated square is cut off at the slot's edges.
  ui.pushClip({100, 0}, {220, 20});
  UiStyle banner;
  banner.color = {1, 1, 1, 0.9f};
  ui.rect({100, 0}, {220, 20}, banner);
  UiStyle diamond;
  diamond.color = {0.9f, 0.2f, 0.6f, 1};
  // Read right to left: centre the 30x30 square on the origin, turn it, then move it to the slot's
  // middle. Its half diagonal is about 21, so it overshoots the slot's half height of 10.
  ui.rect(uiTranslate({160, 10}) * uiRotate(45) * uiTranslate({-15, -15}), {30, 30}, diamond);
  ui.popClip();

  // Without a font the text is skipped and the rest of the scene still draws.
  if (Font* font = r.font()) {
    TextOptions t;
    t.size = 14;
    const TextLayout level = layoutText(*font, "关卡: 5", {150, 20}, t);
    ui.text(uiTranslate({14, 146}), level, {1, 1, 1, 1});
    t.hAlign = HAlign::Right;
    const TextLayout price = layoutText(*font, "购买 2500 $", {150, 20}, t);
    ui.text(uiTranslate({156, 146}), price, {1, 0.85f, 0.2f, 1});
    TextOptions c;
    c.size = 16;
    c.hAlign = HAlign::Center;
    c.vAlign = VAlign::Middle;
    const TextLayout warn = layoutText(*font, "您的硬币数量不足。", {320, 30}, c);
    // Sized by the layout's character count, since these characters take several bytes each in the
    // string.
    std::vector<CharStyle> wave(size_t(warn.charCount));
    for (size_t i = 0; i < wave.size(); ++i) wave[i].offset.y = (i % 2) ? -2.f : 2.f;
    ui.text(uiTranslate({0, 84}), warn, {0.1f, 0.1f, 0.1f, 1}, &wave);
  }
}

}  // namespace vorn::test
