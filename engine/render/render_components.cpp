/*
 * Gives the render components their behaviour and lists their fields for the type registry. A
 * MeshRenderer holds plain fields that makeShape() and material() turn into geometry and a
 * material when the renderer asks. ChaseCamera does its own work each frame in lateUpdate(), which
 * either snaps to the resting spot or eases towards it, sharing the heading and last target
 * position with snap().
 */
#include "engine/render/render_components.h"

#include <cmath>

#include "engine/reflect/type_builder.h"

namespace vorn {

// The argument only picks the overload. The table is static because the returned span points into
// it, and its numbers must follow the order of the enum.
std::span<const EnumName> enumNames(MeshShape) {
  static const EnumName n[] = {{"Custom", 0}, {"Box", 1},      {"Plane", 2}, {"Wedge", 3},
                               {"Ramp", 4},   {"Cylinder", 5}, {"Sphere", 6}};
  return n;
}

std::span<const EnumName> enumNames(Pattern) {
  static const EnumName n[] = {{"None", 0}, {"Stripes", 1}, {"Checker", 2}, {"Grid", 3}};
  return n;
}

// --- MeshRenderer --------------------------------------------------------------------------

void MeshRenderer::setMesh(MeshPtr mesh, int submesh) {
  mesh_ = std::move(mesh);
  submesh_ = submesh;
  // Without this the renderer would go on using the built-in shape, and submesh() would answer -1.
  shape = MeshShape::Custom;
}

MeshData makeShape(MeshShape shape, const glm::vec3& size, int segments, float curve) {
  // Zero and negative sizes become 0.001, so no shape is made flat or inside out by its size.
  const glm::vec3 s = glm::max(size, glm::vec3(1e-3f));
  // Out-of-range counts are pulled in: 1 becomes 3 and 1000 becomes 256.
  const int seg = std::clamp(segments, 3, 256);
  switch (shape) {
    case MeshShape::Box:
      return makeBox(s);
    case MeshShape::Plane:
      return makePlane({s.x, s.z});
    case MeshShape::Wedge:
      return makeWedge(s);
    case MeshShape::Ramp:
      // Ramps take width, length, then height, so z comes before y here.
      return makeRamp(s.x, s.z, s.y, seg, curve);
    case MeshShape::Cylinder:
      return makeCylinder(s.x, s.y, seg);
    case MeshShape::Sphere:
      // Half as many rings as segments, but at least 2: 16 gives 8, while 3 would give 1 and is
      // raised to 2.
      return makeSphere(s.x, seg, std::max(seg / 2, 2));
    case MeshShape::Custom:
      break;
  }
  return {};
}

// Built from the fields on each call, so a change shows the next time it is asked for; merged
// static pieces keep the one taken when they were merged.
Material MeshRenderer::material() const {
  Material m;
  m.color = color;
  m.color2 = color2;
  m.pattern = pattern;
  m.patternScale = patternScale;
  m.lineWidth = lineWidth;
  m.specular = specular;
  m.emissive = emissive;
  m.castsShadow = castShadows;
  return m;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.field("shape", &MeshRenderer::shape);
  t.field("size", &MeshRenderer::size);
  t.field("segments", &MeshRenderer::segments);
  t.field("curve", &MeshRenderer::curve);
  t.field("color", &MeshRenderer::color);
  t.field("color2", &MeshRenderer::color2);
  t.field("pattern", &MeshRenderer::pattern);
  t.field("patternScale", &MeshRenderer::patternScale);
  t.field("lineWidth", &MeshRenderer::lineWidth);
  t.field("specular", &MeshRenderer::specular);
  t.field("emissive", &MeshRenderer::emissive);
  t.field("castShadows", &MeshRenderer::castShadows);
  t.field("isStatic", &MeshRenderer::isStatic);
}

// --- Camera and light ----------------------------------------------------------------------

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClip", &Camera::nearClip);
  t.field("farClip", &Camera::farClip);
  t.field("interfaceOnly", &Camera::interfaceOnly);
}

void SceneView::describe(TypeBuilder<SceneView>& t) {
  t.base<Graphic>();
  t.field("camera", &SceneView::camera);
}

void DirectionalLight::describe(TypeBuilder<DirectionalLight>& t) {
  t.field("color", &DirectionalLight::color);
  t.field("intensity", &DirectionalLight::intensity);
  t.field("shadows", &DirectionalLight::shadows);
  t.field("shadowDistance", &DirectionalLight::shadowDistance);
  t.field("ambientSky", &DirectionalLight::ambientSky);
  t.field("ambientGround", &DirectionalLight::ambientGround);
  t.field("skyTop", &DirectionalLight::skyTop);
  t.field("skyHorizon", &DirectionalLight::skyHorizon);
  t.field("skyGround", &DirectionalLight::skyGround);
  t.field("fogColor", &DirectionalLight::fogColor);
  t.field("fogStart", &DirectionalLight::fogStart);
  t.field("fogEnd", &DirectionalLight::fogEnd);
}

// --- ChaseCamera ---------------------------------------------------------------------------

namespace {
glm::vec3 flatForward(const Transform& t, const glm::vec3& fallback) {
  glm::vec3 f = t.forward();
  f.y = 0.f;
  const float len = glm::length(f);
  // A target pointing almost straight up or down has no usable ground direction, and dividing by a
  // length near zero would make the heading jump. Forward (0.6, 0.8, 0) gives (1, 0, 0); (0.05,
  // 0.99, 0) gives the fallback.
  return len > 0.1f ? f / len : fallback;
}
}  // namespace

void ChaseCamera::snap() {
  SceneObject* t = target.get();
  if (!t) return;
  const glm::vec3 tp = t->transform().position();
  heading_ = flatForward(t->transform(), heading_);
  // With the default fields, a target at the origin and heading (0, 0, -1), the camera lands at
  // (0, 2.6, 7) and looks at (0, 1, 0).
  const glm::vec3 pos = tp - heading_ * distance + glm::vec3(0.f, height, 0.f);
  transform().setPositionAndRotation(pos, lookRotation(tp + glm::vec3(0.f, lookHeight, 0.f) - pos));
  lastTarget_ = tp;
  placed_ = true;
}

void ChaseCamera::lateUpdate() {
  SceneObject* t = target.get();
  // lastTarget_ keeps its value meanwhile, so a target that comes back further off than
  // snapDistance is snapped to.
  if (!t || !t->activeInHierarchy()) return;
  const glm::vec3 tp = t->transform().position();
  // Tested before the pause check, so the first placement and a respawn take effect even when no
  // time passes.
  if (!placed_ || glm::length(tp - lastTarget_) > snapDistance) return snap();
  const float dt = runtime().time().deltaTime;
  if (dt <= 0.f) return;  // paused: stay put
  const glm::vec3 wanted = flatForward(t->transform(), heading_);
  // The exponential makes the share depend on elapsed time, not on the frame count. At turnRate 4
  // and 1/60 s it is about 0.064 of the way.
  const glm::vec3 h = glm::mix(heading_, wanted, 1.f - std::exp(-turnRate * dt));
  // Turning right round passes through zero; keep the old heading for that frame.
  if (glm::length(h) > 1e-3f) heading_ = glm::normalize(h);
  const glm::vec3 desired = tp - heading_ * distance + glm::vec3(0.f, height, 0.f);
  const glm::vec3 pos = glm::mix(transform().position(), desired, 1.f - std::exp(-followRate * dt));
  // Aimed from the eased position, not the desired one, so the look point stays centred while the
  // camera lags behind.
  transform().setPositionAndRotation(pos, lookRotation(tp + glm::vec3(0.f, lookHeight, 0.f) - pos));
  lastTarget_ = tp;
}

// The placed flag, heading and last position are not listed: they are working state, and an
// unplaced camera snaps on its first update with an active target.
void ChaseCamera::describe(TypeBuilder<ChaseCamera>& t) {
  t.field("target", &ChaseCamera::target);
  t.field("distance", &ChaseCamera::distance);
  t.field("height", &ChaseCamera::height);
  t.field("lookHeight", &ChaseCamera::lookHeight);
  t.field("followRate", &ChaseCamera::followRate);
  t.field("turnRate", &ChaseCamera::turnRate);
  t.field("snapDistance", &ChaseCamera::snapDistance);
}

void registerRenderTypes() {
  registerType<MeshRenderer>("MeshRenderer");
  registerType<Camera>("Camera");
  registerType<DirectionalLight>("DirectionalLight");
  registerType<ChaseCamera>("ChaseCamera");
  registerType<SceneView>("SceneView");
}

}  // namespace vorn
