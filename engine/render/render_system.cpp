/*
 * Turns a Runtime's components into renderer calls, once a frame. draw() makes the frame, serves a
 * pending screenshot and presents; drawFrame() applies the quality preset, then draws the 3D
 * scene, the canvases and the overlays between beginFrame() and endFrame(). Built-in shapes are
 * made once and shared, and static meshes stay merged until their keys differ from the last
 * frame's. Interface elements go through one matrix from their own box, y down, to frame pixels.
 * With no window it draws at a set size and presents nothing.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/particle_draw.h"
#include "engine/ui/strings.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace vorn {

namespace {

// The 2D affine part of a 4x4 transform (drops z: an orthographic view of the element).
glm::mat3 affine2D(const glm::mat4& m) {
  // glm matrices are indexed by column: the first two are the images of the x and y axes, and the
  // translation comes from the fourth column of m.
  glm::mat3 a(1.f);
  a[0] = glm::vec3(m[0].x, m[0].y, 0.f);
  a[1] = glm::vec3(m[1].x, m[1].y, 0.f);
  a[2] = glm::vec3(m[3].x, m[3].y, 1.f);
  return a;
}

UiFillOrigin fillOrigin(FillMethod method, int origin) {
  switch (method) {
    case FillMethod::Horizontal:
      return origin == 1 ? UiFillOrigin::Right : UiFillOrigin::Left;
    case FillMethod::Vertical:
      return origin == 1 ? UiFillOrigin::Top : UiFillOrigin::Bottom;
    case FillMethod::Radial360: {
      static const UiFillOrigin radial[4] = {UiFillOrigin::Bottom, UiFillOrigin::Right, UiFillOrigin::Top,
                                             UiFillOrigin::Left};
      // The table's order gives the origin numbers their meaning, 0 bottom to 3 left. Others are
      // clamped, so 5 reads as left and -1 as bottom.
      return radial[std::clamp(origin, 0, 3)];
    }
    case FillMethod::None:
      break;
  }
  return UiFillOrigin::Left;
}

UiFill fillMethod(FillMethod m) {
  switch (m) {
    case FillMethod::Horizontal:
      return UiFill::Horizontal;
    case FillMethod::Vertical:
      return UiFill::Vertical;
    case FillMethod::Radial360:
      return UiFill::Radial;
    case FillMethod::None:
      break;
  }
  return UiFill::None;
}

// Relies on TextAlign running row by row, three to a row from the top left: 5 gives 5 % 3 = 2,
// right, and 5 / 3 = 1, middle.
void alignmentOf(TextAlign a, TextOptions& o) {
  const int i = static_cast<int>(a);
  o.hAlign = i % 3 == 0 ? HAlign::Left : i % 3 == 1 ? HAlign::Center : HAlign::Right;
  o.vAlign = i / 3 == 0 ? VAlign::Top : i / 3 == 1 ? VAlign::Middle : VAlign::Bottom;
}

}  // namespace

RenderSystem::RenderSystem(Renderer& renderer, GlContext* window) : renderer_(renderer), window_(window) {}

// The scene pass captures this object, so it must be taken off the renderer, which has to outlive
// this object.
RenderSystem::~RenderSystem() { renderer_.setScenePass(nullptr); }

// The first match in componentsOf() order wins; null means there is no 3D view this frame.
Camera* RenderSystem::activeCamera(Runtime& rt) {
  for (Component* c : rt.componentsOf<Camera>()) {
    auto* cam = static_cast<Camera*>(c);
    if (!cam->destroyed() && !cam->interfaceOnly && cam->isActiveAndEnabled()) return cam;
  }
  return nullptr;
}

CameraView RenderSystem::viewOf(const Camera& camera) {
  const Transform& t = camera.transform();
  CameraView v;
  // The view is the inverse of the camera's pose. Only position and rotation go in, so scale on
  // the camera's object does not distort the picture.
  v.view = glm::inverse(glm::translate(glm::mat4(1.f), t.position()) * glm::mat4_cast(glm::normalize(t.rotation())));
  v.fovY = std::clamp(camera.fieldOfView, 1.f, 170.f);
  v.nearPlane = std::max(camera.nearClip, 1e-3f);
  // The far plane stays at least one unit past the near one, or the projection would degenerate:
  // near 0.3 with far 0.1 gives 1.3.
  v.farPlane = std::max(camera.farClip, v.nearPlane + 1.f);
  return v;
}

bool RenderSystem::ShapeKey::operator<(const ShapeKey& o) const {
  // Compares field by field with exact floats, so sizes that differ in the last digit get meshes
  // of their own.
  auto tie = [](const ShapeKey& k) { return std::tie(k.shape, k.size.x, k.size.y, k.size.z, k.segments, k.curve); };
  return tie(*this) < tie(o);
}

// Custom renderers give their own mesh, which may be null. The others share one mesh per set of
// shape fields, made on first use.
const MeshPtr& RenderSystem::meshOf(const MeshRenderer& m) {
  if (m.shape == MeshShape::Custom) return m.customMesh();
  const ShapeKey key{m.shape, m.size, m.segments, m.curve};
  MeshPtr& slot = shapes_[key];
  if (!slot) slot = makeMesh(makeShape(m.shape, m.size, m.segments, m.curve));
  return slot;
}

// The remembered runtime is only used after it proves to be the current one, since the pointer
// alone does not show that it still exists.
Picture RenderSystem::screenshot() {
  // The same state draws the same picture, so the shown frame can be made again.
  if (renderer_.frameGone() && lastRuntime_ && lastRuntime_ == Runtime::current()) drawFrame(*lastRuntime_);
  return renderer_.readPixels();
}

// One request is held at a time: a second one before the next draw() replaces both path and
// callback. An empty path asks for nothing.
void RenderSystem::requestScreenshot(std::string path, ScreenshotDone done) {
  screenshotPath_ = std::move(path);
  screenshotDone_ = std::move(done);
}

void RenderSystem::draw(Runtime& rt) {
  drawFrame(rt);
  if (!screenshotPath_.empty()) {
    // The pixels are read before present() hands the frame to the window.
    const auto written = writePng(screenshotPath_, renderer_.readPixels());
    if (!written) logError("screenshot: " + written.error());
    // Path and callback are both taken out before the call, so the callback can request another
    // screenshot without it being wiped.
    const std::string path = std::exchange(screenshotPath_, {});
    if (auto done = std::exchange(screenshotDone_, {})) done(written.ok(), written ? path : written.error());
  }
  if (window_) renderer_.present(*window_);
}

void RenderSystem::drawFrame(Runtime& rt) {
  if (!renderer_.status()) return;
  // A new scene starts the glyph atlas afresh: the words of the scenes before (the CJK
  // glyphs at every size) would keep it at its largest.
  if (lastRuntime_ == &rt && rt.sceneLoadCount() != sceneLoads_) {
    if (Font* f = renderer_.loadedFont()) f->reset();
  }
  sceneLoads_ = rt.sceneLoadCount();
  lastRuntime_ = &rt;
  const glm::ivec2 size = window_ ? window_->drawableSize() : frameSize_;
  // Asked every frame, so a changed setting takes effect on the next one without a restart.
  if (qualityOf_) quality_ = qualityOf_();
  const QualitySettings q = qualitySettings(quality_);
  renderer_.setQuality(q);
  renderer_.beginFrame(size, window_ ? q.msaaSamples : samples_, window_ != nullptr);
  drawScene(rt);
  drawCanvases(rt, glm::vec2(size));
  // Overlays come after the canvases in the same draw list, at frame pixel size.
  for (const Overlay& o : overlays_) o(renderer_.ui(), glm::vec2(size));
  renderer_.endFrame();
}

// The caller has already left out null and empty meshes, so each piece has geometry.
void RenderSystem::rebuildStatic(const std::vector<MeshRenderer*>& statics) {
  std::vector<StaticPiece> pieces;
  pieces.reserve(statics.size());
  for (MeshRenderer* m : statics)
    pieces.push_back({meshOf(*m), m->material(), m->transform().localToWorld(), m->submesh()});
  static_ = renderer_.buildStatic(pieces);
}

void RenderSystem::drawScene(Runtime& rt) {
  // Looked up each frame because the scene pass below reads the member later, when the renderer
  // runs it; a runtime without particles leaves it null and the pass does nothing.
  particles_ = ParticleSystem::of(rt);
  Camera* cam = activeCamera(rt);
  // Made with the first 3D view, as its programs are: the boot screen has none.
  if (particles_ && cam && !particleDraw_) {
    particleDraw_ = std::make_unique<ParticleDraw>(renderer_.programCache());
    renderer_.setScenePass([this](const glm::mat4& viewProj, const glm::vec3& eye, FrameStats& stats) {
      if (particles_) particleDraw_->draw(*particles_, viewProj, eye, stats);
    });
  }
  renderer_.setSceneVisible(cam != nullptr);
  if (cam) renderer_.setCamera(viewOf(*cam));
  Environment& env = renderer_.environment();
  // Reset first, so a scene without a light gets the defaults and not the last scene's sky and
  // fog.
  env = Environment{};
  if (auto* light = rt.findFirst<DirectionalLight>()) {
    env.lightDirection = light->transform().forward();
    env.lightColor = glm::vec3(light->color) * std::max(light->intensity, 0.f);
    env.shadows = light->shadows;
    env.shadowDistance = light->shadowDistance;
    env.ambientSky = glm::vec3(light->ambientSky);
    env.ambientGround = glm::vec3(light->ambientGround);
    env.skyTop = glm::vec3(light->skyTop);
    env.skyHorizon = glm::vec3(light->skyHorizon);
    env.skyGround = glm::vec3(light->skyGround);
    env.fogColor = glm::vec3(light->fogColor);
    env.fogStart = light->fogStart;
    env.fogEnd = light->fogEnd;
  }
  env.shadowMapSize = renderer_.quality().shadowMapSize;
  // Both the light and the preset must allow shadows; a map size of 0 turns them off whatever the
  // light says.
  env.shadows = env.shadows && env.shadowMapSize > 0;

  std::vector<MeshRenderer*> statics;
  std::vector<StaticKey> keys;
  for (Component* c : rt.componentsOf<MeshRenderer>()) {
    auto* m = static_cast<MeshRenderer*>(c);
    if (m->destroyed() || !m->isActiveAndEnabled()) continue;
    const MeshPtr& mesh = meshOf(*m);
    // A Custom renderer that was never given a mesh ends here.
    if (!mesh || mesh->empty()) continue;
    if (m->isStatic) {
      statics.push_back(m);
      // The change count stands for the pose, which saves comparing matrices. The material is not
      // part of the key, so a new colour alone does not cause a merge.
      keys.push_back({m, m->transform().changeCount(), mesh.get(), m->submesh()});
    } else {
      renderer_.draw(mesh, m->material(), m->transform().localToWorld(), m->submesh());
    }
  }
  // Static pieces merge again only when the set of them, their meshes or poses changed.
  const bool same =
      !staticDirty_ && keys.size() == staticKeys_.size() &&
      std::equal(keys.begin(), keys.end(), staticKeys_.begin(), [](const StaticKey& a, const StaticKey& b) {
        // Compared place by place, so the same pieces in another order merge again too. The size
        // test before it keeps this from reading past the old keys.
        return a.renderer == b.renderer && a.changes == b.changes && a.mesh == b.mesh && a.submesh == b.submesh;
      });
  if (!same) {
    rebuildStatic(statics);
    staticKeys_ = std::move(keys);
    staticDirty_ = false;
  }
  if (static_ && !statics.empty()) renderer_.draw(*static_);
}

void RenderSystem::drawCanvases(Runtime& rt, glm::vec2 frame) {
  strings_ = StringTable::of(rt);
  for (Graphic* g : UiSystem::drawOrder(rt)) {
    Canvas* canvas = g->canvas();
    if (!canvas) continue;
    // Canvas units (y up) to frame pixels (y down); a high-DPI drawable is larger than the
    // window the canvas was fitted to.
    const glm::vec2 screen = canvas->screen();
    // Frame pixels per screen unit: a 2560 wide frame over a 1280 wide screen gives 2. A screen
    // without width falls back to 1 instead of dividing by zero.
    const float k = screen.x > 0.f ? frame.x / screen.x : 1.f;
    const float s = canvas->scale() * k;
    glm::mat3 toFrame(1.f);
    toFrame[0] = glm::vec3(s, 0.f, 0.f);
    toFrame[1] = glm::vec3(0.f, -s, 0.f);
    // Shifts the flipped y back into the frame. With screen height 720, k 2 and canvas scale 1,
    // canvas y 0 lands at 1440, the bottom, and y 720 at 0, the top.
    toFrame[2] = glm::vec3(0.f, screen.y * k, 1.f);
    drawGraphic(*g, toFrame);
  }
}

void RenderSystem::drawGraphic(Graphic& g, const glm::mat3& canvasToFrame) {
  RectTransform* r = g.object().rectTransform();
  if (!r) return;
  const glm::vec2 size = r->size();
  const glm::vec2 lo = r->localMin(), hi = r->localMax();
  // Box coordinates (origin top-left, y down) to the element's local rect (y up).
  glm::mat3 boxToLocal(1.f);
  boxToLocal[1] = glm::vec3(0.f, -1.f, 0.f);
  boxToLocal[2] = glm::vec3(lo.x, hi.y, 1.f);
  // Applied from right to left: box to local rect, local to canvas, canvas to frame pixels.
  const glm::mat3 xf = canvasToFrame * affine2D(r->localToWorld()) * boxToLocal;
  // The root of the area scale is one average for uneven scaling: 2 by 8 gives 4. The absolute
  // value is needed because the y flips can make the determinant negative.
  const float pixelScale = std::sqrt(std::abs(glm::determinant(glm::mat2(xf))));
  if (pixelScale < 1e-4f) return;  // scaled to nothing
  const glm::vec4 color = g.color * g.tint;
  UiDrawList& ui = renderer_.ui();

  if (auto* view = dynamic_cast<SceneView*>(&g)) {
    if (color.a > 0.f) {
      UiStyle st;
      st.color = color;
      ui.rect(xf, size, st);
    }
    Camera* cam = view->camera.get();
    if (!cam || !cam->isActiveAndEnabled()) return;
    glm::vec2 lo(1e9f), hi(-1e9f);
    // A rotated element has no upright rectangle of its own, so the view gets the one enclosing
    // its four corners in frame pixels.
    for (const glm::vec2 corner : {glm::vec2(0.f), glm::vec2(size.x, 0.f), glm::vec2(0.f, size.y), size}) {
      const glm::vec2 p = glm::vec2(xf * glm::vec3(corner, 1.f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    renderer_.sceneView(lo, hi, viewOf(*cam));
    return;
  }

  if (auto* img = dynamic_cast<Image*>(&g)) {
    UiStyle st;
    st.color = color;
    // A gradient is on once its top colour has any alpha; the element's own colour then becomes
    // the bottom end.
    if (img->gradientTop.a > 0.f) {
      st.color = img->gradientTop * g.tint;
      st.gradientBottom = color;
    }
    st.fill = fillMethod(img->fillMethod);
    st.fillAmount = img->fillAmount;
    st.fillOrigin = fillOrigin(img->fillMethod, img->fillOrigin);
    st.fillClockwise = img->fillClockwise;
    if (img->outline > 0.f) {
      st.borderWidth = img->outline;
      // Only the tint's alpha reaches the outline: it fades with the element but keeps its hue.
      st.borderColor = img->outlineColor * glm::vec4(1.f, 1.f, 1.f, g.tint.a);
    }
    switch (img->shape) {
      case ImageShape::Rect:
        break;
      case ImageShape::Rounded:
        st.cornerRadius = img->cornerRadius;
        break;
      case ImageShape::Circle:
        st.cornerRadius = 1e6f;
        break;
      case ImageShape::Ring:
        st.cornerRadius = 1e6f;
        // A ring is drawn as a border around a clear middle, so its thickness and colour replace
        // any outline set above.
        st.borderWidth = std::max(img->thickness, 0.f);
        st.borderColor = color;
        st.color = glm::vec4(glm::vec3(color), 0.f);
        st.gradientBottom.a = -1.f;
        break;
      case ImageShape::Icon:
        st.icon = iconFromName(img->icon);
        break;
    }
    if (img->shadow > 0.f) {
      // Copied after the shape is settled, so the shadow has the same corners, icon and fill. It
      // is drawn first and therefore lies under the element.
      UiStyle sh = st;
      sh.color = {0.f, 0.f, 0.f, 0.35f * color.a};
      sh.gradientBottom.a = -1.f;
      sh.borderWidth = 0.f;
      // The offset is in box units but the feather in frame pixels: a shadow of 4 at scale 2 is
      // feathered over 8.
      sh.feather = img->shadow * pixelScale;
      ui.rect(xf * uiTranslate({img->shadow, img->shadow}), size, sh);
    }
    ui.rect(xf, size, st);
    return;
  }

  if (auto* label = dynamic_cast<Label*>(&g)) {
    if (label->text.empty() || color.a <= 0.f) return;
    Font* font = renderer_.font();
    if (!font) return;
    TextOptions o;
    o.size = std::max(label->fontSize, 1.f);
    o.wrap = true;
    o.rasterScale = pixelScale;
    alignmentOf(label->alignment, o);
    // Shown in the language in use; the label keeps its own text.
    const std::string& shown = strings_ ? strings_->display(label->text) : label->text;
    const TextLayout layout = layoutText(*font, shown, size, o);
    if (label->outline > 0.f) {
      // The outline is the font's own outline stroked, drawn once under the text.
      const glm::vec4 oc = label->outlineColor * glm::vec4(1.f, 1.f, 1.f, color.a);
      TextOptions stroked = o;
      stroked.stroke = label->outline;
      ui.text(xf, layoutText(*font, shown, size, stroked), oc);
    }
    // Bold is a second copy shifted right by 3.5% of the size, but at least half a frame pixel so
    // that it still shows on small text: at scale 1, size 20 shifts 0.7 and size 10 shifts 0.5
    // instead of 0.35.
    if (label->bold) ui.text(xf * uiTranslate({std::max(o.size * 0.035f, 0.5f / pixelScale), 0.f}), layout, color);
    ui.text(xf, layout, color);
  }
}

}  // namespace vorn
