#include "Assets/Scripts/StuntCarBody.h"

#include <cmath>
#include <string>

#include "courses/CarRoster.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/render_components.h"
#include "vehicle/vehicle_controller.h"

namespace {

constexpr float kTyreWidth = 0.3f;

// Knobbly off-road tyres are wider than road ones.
float tyreWidth(CarStyle s) {
  switch (s) {
    case CarStyle::Buggy:
      return 0.42f;
    case CarStyle::Monster:
      return 0.56f;
    default:
      return kTyreWidth;
  }
}

// How far back the bonnet's top runs: long on a muscle car, short on a hatchback.
float hoodLength(const CarShape& s) {
  switch (s.style) {
    case CarStyle::Muscle:
      return std::min(1.4f, s.length * 0.3f);
    case CarStyle::Sports:
      return std::min(1.2f, s.length * 0.26f);
    case CarStyle::Hatchback:
      return std::min(0.6f, s.length * 0.14f);
    default:
      return std::min(0.9f, s.length * 0.2f);
  }
}
constexpr float kWheelInset = 0.1f;  // wheel centre inside the body's side, like the simulation's track

// A prism across the car (along x, from -halfWidth to +halfWidth) of a convex side profile
// given as (z, y) points; flat faces, so the low-poly edges stay crisp.
vorn::MeshData prism(const std::vector<glm::vec2>& profile, float halfWidth) {
  vorn::MeshData m;
  glm::vec2 centre(0.f);
  for (const glm::vec2& p : profile) centre += p;
  centre /= float(profile.size());
  auto face = [&](const std::vector<glm::vec3>& corners, const std::vector<uint32_t>& tris, glm::vec3 normal) {
    const auto base = uint32_t(m.vertices.size());
    for (const glm::vec3& c : corners) {
      vorn::Vertex v;
      v.position = c;
      v.normal = normal;
      v.uv = std::abs(normal.x) > 0.5f ? glm::vec2(c.z, c.y) : glm::vec2(c.x, c.z + c.y);
      m.vertices.push_back(v);
    }
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
      // Wind every triangle counter-clockwise seen from outside, whatever the profile's order.
      if (glm::dot(glm::cross(corners[b] - corners[a], corners[c] - corners[a]), normal) < 0.f) std::swap(b, c);
      m.indices.insert(m.indices.end(), {base + a, base + b, base + c});
    }
  };
  const std::vector<uint32_t> cap = vorn::triangulatePolygon(profile);
  for (const float side : {-1.f, 1.f}) {
    std::vector<glm::vec3> corners;
    for (const glm::vec2& p : profile) corners.push_back({side * halfWidth, p.y, p.x});
    face(corners, cap, {side, 0.f, 0.f});
  }
  for (size_t i = 0; i < profile.size(); ++i) {
    const glm::vec2 a = profile[i], b = profile[(i + 1) % profile.size()];
    glm::vec2 n(b.y - a.y, a.x - b.x);  // (z, y) perpendicular of the edge
    if (glm::length(n) < 1e-5f) continue;
    n = glm::normalize(n);
    if (glm::dot(n, (a + b) * 0.5f - centre) < 0.f) n = -n;
    face({{-halfWidth, a.y, a.x}, {halfWidth, a.y, a.x}, {halfWidth, b.y, b.x}, {-halfWidth, b.y, b.x}},
         {0, 1, 2, 0, 2, 3}, {0.f, n.y, n.x});
  }
  return m;
}

struct CabinLines {
  float y0, y1;          // base and top
  float front0, front1;  // z of the windscreen at the base and the top
  float rear0, rear1;    // z of the rear window at the base and the top
};

CabinLines cabinLines(const CarShape& s) {
  const float slant = s.cabinLength * s.cabinSlope;
  CabinLines c;
  c.y0 = s.height * 0.5f - 0.01f;
  c.y1 = s.height * 0.5f + s.cabinHeight;
  c.front0 = s.cabinOffset - s.cabinLength * 0.5f;
  c.rear0 = s.cabinOffset + s.cabinLength * 0.5f;
  c.front1 = c.front0 + slant * 0.62f;  // a raked screen in front, a steeper one behind
  c.rear1 = c.rear0 - slant * 0.38f;
  return c;
}

vorn::SceneObject& part(vorn::SceneObject& parent, const std::string& name, const glm::vec3& position,
                        const glm::vec3& eulerDegrees = glm::vec3(0.f)) {
  vorn::SceneObject& o = parent.runtime().createObject(name, &parent);
  o.transform().setLocalPosition(position);
  if (eulerDegrees != glm::vec3(0.f)) o.transform().setLocalRotation(vorn::quatFromEuler(eulerDegrees));
  return o;
}

vorn::MeshRenderer& look(vorn::SceneObject& o, const glm::vec3& color, float specular = 0.2f, float emissive = 0.f) {
  auto& m = o.addComponent<vorn::MeshRenderer>();
  m.color = glm::vec4(color, 1.f);
  m.specular = specular;
  m.emissive = emissive;
  return m;
}

vorn::MeshRenderer& box(vorn::SceneObject& parent, const std::string& name, const glm::vec3& position,
                        const glm::vec3& size, const glm::vec3& color, float specular = 0.2f, float emissive = 0.f,
                        const glm::vec3& euler = glm::vec3(0.f)) {
  auto& m = look(part(parent, name, position, euler), color, specular, emissive);
  m.shape = vorn::MeshShape::Box;
  m.size = size;
  return m;
}

// The parts that make each kind of car read at a glance from the chase camera.
void buildStyleParts(vorn::SceneObject& root, const RosterCar& entry) {
  const CarShape& s = entry.shape;
  const CarColors& col = entry.colors;
  const float l2 = s.length * 0.5f, h2 = s.height * 0.5f, w2 = s.width * 0.5f;
  const glm::vec3 trim(0.09f, 0.09f, 0.1f);
  const CabinLines c = cabinLines(s);
  switch (s.style) {
    case CarStyle::Coupe:
      break;
    case CarStyle::Hatchback: {
      // Roof rails and a lip over the hatch.
      for (const float side : {-1.f, 1.f})
        box(root, side < 0.f ? "RoofRailLeft" : "RoofRailRight",
            {side * s.width * 0.34f, c.y1 + 0.06f, (c.front1 + c.rear1) * 0.5f},
            {0.05f, 0.05f, (c.rear1 - c.front1) * 0.9f}, trim, 0.3f);
      box(root, "HatchLip", {0.f, c.y1 + 0.02f, c.rear1 + 0.08f}, {s.width * 0.8f, 0.05f, 0.22f}, col.accent, 0.3f);
      break;
    }
    case CarStyle::Muscle: {
      // A bonnet scoop and twin racing stripes over the whole car.
      const float hood = hoodLength(s);
      box(root, "Scoop", {0.f, h2 + 0.07f, -l2 + hood + 0.45f}, {s.width * 0.34f, 0.14f, 0.6f}, trim, 0.3f);
      for (const float side : {-1.f, 1.f}) {
        box(root, side < 0.f ? "StripeRoofLeft" : "StripeRoofRight",
            {side * 0.16f, c.y1 + 0.035f, (c.front1 + c.rear1) * 0.5f}, {0.16f, 0.01f, c.rear1 - c.front1}, col.accent,
            0.3f);
        box(root, side < 0.f ? "StripeTailLeft" : "StripeTailRight", {side * 0.16f, h2 + 0.006f, (c.rear0 + l2) * 0.5f},
            {0.16f, 0.012f, l2 - c.rear0}, col.accent, 0.3f);
      }
      break;
    }
    case CarStyle::Pickup: {
      // An open bed behind the cabin: floor, side walls and a tailgate.
      const float bed0 = c.rear0 + 0.08f, bed1 = l2 - 0.02f, mid = (bed0 + bed1) * 0.5f, len = bed1 - bed0;
      box(root, "BedFloor", {0.f, h2 + 0.01f, mid}, {s.width * 0.9f, 0.02f, len}, trim, 0.1f);
      for (const float side : {-1.f, 1.f})
        box(root, side < 0.f ? "BedWallLeft" : "BedWallRight", {side * (w2 - 0.05f), h2 + 0.15f, mid},
            {0.1f, 0.3f, len}, col.body, 0.45f);
      box(root, "Tailgate", {0.f, h2 + 0.15f, bed1 - 0.05f}, {s.width * 0.98f, 0.3f, 0.1f}, col.body, 0.45f);
      box(root, "BedBar", {0.f, c.y1 - 0.05f, c.rear0 + 0.1f}, {s.width * 0.86f, 0.07f, 0.07f}, trim, 0.3f);
      break;
    }
    case CarStyle::Buggy: {
      // Two seats under an open roll cage of tubes, a bull bar in front.
      const float y0 = h2, top = h2 + s.cabinHeight, f = c.front0, r = c.rear0;
      for (const float side : {-1.f, 1.f}) {
        const std::string n = side < 0.f ? "Left" : "Right";
        box(root, "Seat" + n, {side * s.width * 0.2f, y0 + 0.15f, (f + r) * 0.5f + 0.1f}, {0.42f, 0.3f, 0.5f},
            col.cabin, 0.2f);
        box(root, "CageFront" + n, {side * s.width * 0.4f, (y0 + top) * 0.5f, f + 0.1f}, {0.06f, top - y0, 0.06f},
            col.accent, 0.5f, 0.f, {-14.f, 0.f, 0.f});
        box(root, "CageRear" + n, {side * s.width * 0.4f, (y0 + top) * 0.5f, r}, {0.06f, top - y0, 0.06f}, col.accent,
            0.5f);
        box(root, "CageTop" + n, {side * s.width * 0.4f, top, (f + r) * 0.5f + 0.05f}, {0.06f, 0.06f, r - f + 0.05f},
            col.accent, 0.5f);
      }
      box(root, "CageCrossFront", {0.f, top, f + 0.2f}, {s.width * 0.8f, 0.06f, 0.06f}, col.accent, 0.5f);
      box(root, "CageCrossRear", {0.f, top, r}, {s.width * 0.8f, 0.06f, 0.06f}, col.accent, 0.5f);
      box(root, "BullBar", {0.f, -h2 + 0.3f, -l2 - 0.12f}, {s.width * 0.7f, 0.08f, 0.08f}, trim, 0.4f);
      box(root, "Engine", {0.f, h2 + 0.12f, l2 - 0.35f}, {s.width * 0.5f, 0.24f, 0.5f}, trim, 0.5f);
      break;
    }
    case CarStyle::Sports: {
      // A front splitter and side intakes.
      box(root, "Splitter", {0.f, -h2 + 0.02f, -l2 - 0.06f}, {s.width * 0.98f, 0.04f, 0.2f}, col.accent, 0.3f);
      for (const float side : {-1.f, 1.f})
        box(root, side < 0.f ? "IntakeLeft" : "IntakeRight",
            {side * (w2 + 0.005f), 0.02f, (c.rear0 + l2) * 0.5f - 0.2f}, {0.02f, s.height * 0.45f, 0.6f}, trim, 0.1f);
      break;
    }
    case CarStyle::Monster: {
      // Flared arches over the big wheels and a light bar on the roof.
      for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0 ? -1.f : 1.f) * (w2 + 0.02f);
        const float z = (i < 2 ? -1.f : 1.f) * s.wheelBase * 0.5f;
        box(root, std::string("Arch") + char('0' + i), {x, h2 - 0.05f, z}, {0.3f, 0.1f, s.wheelRadius * 2.3f}, trim,
            0.2f);
      }
      box(root, "LightBar", {0.f, c.y1 + 0.08f, c.front1 + 0.1f}, {s.width * 0.7f, 0.1f, 0.12f}, trim, 0.3f);
      for (int i = 0; i < 4; ++i)
        box(root, std::string("Lamp") + char('0' + i),
            {(float(i) - 1.5f) * s.width * 0.16f, c.y1 + 0.08f, c.front1 + 0.03f}, {0.16f, 0.08f, 0.03f},
            {1.f, 0.96f, 0.78f}, 0.6f, 0.9f);
      break;
    }
  }
}

}  // namespace

StuntCarBody::Meshes StuntCarBody::buildMeshes(const RosterCar& car) {
  const CarShape& s = car.shape;
  const float l2 = s.length * 0.5f, h2 = s.height * 0.5f;
  const float hood = hoodLength(s);
  Meshes m;
  // Side profile of the lower body, front (-z) to the left: bumper chamfers, a sloping bonnet.
  m.body = prism({{-l2 + 0.12f, -h2},
                  {l2 - 0.1f, -h2},
                  {l2, -h2 + 0.1f},
                  {l2, h2 - 0.08f},
                  {l2 - 0.15f, h2},
                  {-l2 + hood, h2},
                  {-l2, h2 - s.nose},
                  {-l2, -h2 + 0.12f}},
                 s.width * 0.5f);
  // A buggy has an open roll cage in place of a closed cabin (built with its parts).
  if (s.style == CarStyle::Buggy) return m;
  const CabinLines c = cabinLines(s);
  const float cabinHalf = s.width * 0.42f;
  m.cabin = prism({{c.front0, c.y0}, {c.rear0, c.y0}, {c.rear1, c.y1}, {c.front1, c.y1}}, cabinHalf);
  // The window band stands a centimetre proud of the cabin on every side but the roof and
  // the sill, which stay body-coloured.
  auto along = [](float z0, float z1, float y0, float y1, float y) { return z0 + (z1 - z0) * (y - y0) / (y1 - y0); };
  const float g0 = c.y0 + 0.06f, g1 = c.y1 - 0.07f;
  const float push = 0.012f;
  m.glass = prism({{along(c.front0, c.front1, c.y0, c.y1, g0) - push, g0},
                   {along(c.rear0, c.rear1, c.y0, c.y1, g0) + push, g0},
                   {along(c.rear0, c.rear1, c.y0, c.y1, g1) + push, g1},
                   {along(c.front0, c.front1, c.y0, c.y1, g1) - push, g1}},
                  cabinHalf + push);
  m.roof = prism({{c.front1 - 0.03f, c.y1 - 0.03f},
                  {c.rear1 + 0.03f, c.y1 - 0.03f},
                  {c.rear1, c.y1 + 0.03f},
                  {c.front1 + 0.02f, c.y1 + 0.03f}},
                 cabinHalf + 0.02f);
  return m;
}

float StuntCarBody::restingWheelY(const RosterCar& car) {
  // Four springs, each of the given rate per kilogram of car, hold up the car's weight.
  const vorn::CarParams& p = car.handling;
  const float sag = 9.81f / (4.f * std::max(p.suspensionStiffness, 1.f));
  return p.wheelConnectionHeight - (p.suspensionRestLength - std::min(sag, p.suspensionTravel));
}

void StuntCarBody::awake() {
  const CarRoster* roster = CarRoster::game();
  const RosterCar* entry = roster ? roster->car(car) : nullptr;
  if (!entry) {
    if (roster)
      vorn::logError(object().path() + ": StuntCarBody: car: " + std::to_string(car) + " is not in the roster (0 to " +
                     std::to_string(roster->cars().size() - 1) + ")");
    return;
  }
  applyHandling(*entry);
  build(*entry);
}

void StuntCarBody::applyHandling(const RosterCar& entry) {
  auto* controller = object().getComponent<vorn::VehicleController>();
  if (!controller) return;
  vorn::CarParams p = entry.handling;
  controller->setParams(p);
  if (auto* box = object().getComponent<vorn::BoxCollider>()) box->setSize(p.chassisHalfExtents * 2.f);
}

void StuntCarBody::build(const RosterCar& entry) {
  const CarShape& s = entry.shape;
  const CarColors& col = entry.colors;
  const float l2 = s.length * 0.5f, h2 = s.height * 0.5f;
  const glm::vec3 trim(0.09f, 0.09f, 0.1f);
  const Meshes meshes = buildMeshes(entry);

  vorn::SceneObject& root = part(object(), "Body", glm::vec3(0.f));
  look(part(root, "Shell", glm::vec3(0.f)), col.body, 0.45f).setMesh(vorn::makeMesh(meshes.body));
  if (!meshes.cabin.vertices.empty()) {
    look(part(root, "Cabin", glm::vec3(0.f)), col.body, 0.45f).setMesh(vorn::makeMesh(meshes.cabin));
    look(part(root, "Windows", glm::vec3(0.f)), col.cabin, 0.9f).setMesh(vorn::makeMesh(meshes.glass));
    look(part(root, "Roof", glm::vec3(0.f)), col.body, 0.45f).setMesh(vorn::makeMesh(meshes.roof));
  }
  buildStyleParts(root, entry);

  // A stripe down the bonnet, bumpers, lights.
  const CabinLines c = cabinLines(s);
  const float hood = hoodLength(s);
  const float stripeStart = -l2 + hood, stripeEnd = c.front0;
  if (stripeEnd - stripeStart > 0.1f)
    box(root, "Stripe", {0.f, h2 + 0.006f, (stripeStart + stripeEnd) * 0.5f},
        {s.width * 0.16f, 0.012f, stripeEnd - stripeStart}, col.accent, 0.3f);
  box(root, "FrontBumper", {0.f, -h2 + 0.08f, -l2 - 0.02f}, {s.width * 0.94f, 0.16f, 0.1f}, trim, 0.1f);
  box(root, "RearBumper", {0.f, -h2 + 0.08f, l2 + 0.02f}, {s.width * 0.94f, 0.16f, 0.1f}, trim, 0.1f);
  const float lightY = std::max(h2 - s.nose - 0.08f, -h2 + 0.24f);
  for (const float side : {-1.f, 1.f}) {
    const std::string n = side < 0.f ? "Left" : "Right";
    box(root, "Headlight" + n, {side * (s.width * 0.5f - 0.3f), lightY, -l2 - 0.01f}, {0.38f, 0.11f, 0.04f},
        {1.f, 0.96f, 0.78f}, 0.6f, 0.85f);
    box(root, "Taillight" + n, {side * (s.width * 0.5f - 0.26f), h2 - 0.15f, l2 + 0.01f}, {0.34f, 0.1f, 0.04f},
        {0.95f, 0.08f, 0.06f}, 0.4f, 0.7f);
  }
  if (s.spoiler > 0.f) {
    const float z = l2 - 0.28f;
    for (const float side : {-1.f, 1.f})
      box(root, side < 0.f ? "WingPostLeft" : "WingPostRight", {side * s.width * 0.3f, h2 + s.spoiler * 0.5f, z},
          {0.06f, s.spoiler, 0.14f}, trim, 0.1f);
    box(root, "Wing", {0.f, h2 + s.spoiler + 0.03f, z + 0.04f}, {s.width * 0.96f, 0.06f, 0.42f}, col.accent, 0.35f, 0.f,
        {-7.f, 0.f, 0.f});
  }

  // Wheels: a pivot per wheel (steer and spin), a tyre, a rim and two spokes that show the spin.
  const float r = s.wheelRadius;
  const float wheelX = s.width * 0.5f - kWheelInset;
  const float wheelY = restingWheelY(entry);
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0 ? -1.f : 1.f) * wheelX;
    const float z = (i < 2 ? -1.f : 1.f) * s.wheelBase * 0.5f;
    vorn::SceneObject& pivot = part(object(), names[i], {x, wheelY, z});
    auto& tyre = look(part(pivot, "Tyre", glm::vec3(0.f), {0.f, 0.f, 90.f}), {0.07f, 0.07f, 0.08f}, 0.05f);
    tyre.shape = vorn::MeshShape::Cylinder;
    const float tw = tyreWidth(s.style);
    tyre.size = {r, tw, r};
    tyre.segments = s.style == CarStyle::Monster || s.style == CarStyle::Buggy ? 10 : 14;  // chunky, knobbly
    auto& rim = look(part(pivot, "Rim", glm::vec3(0.f), {0.f, 0.f, 90.f}), col.wheels, 0.7f);
    rim.shape = vorn::MeshShape::Cylinder;
    rim.size = {r * 0.62f, tw + 0.02f, r * 0.62f};
    rim.segments = 12;
    box(pivot, "Spoke", glm::vec3(0.f), {tw + 0.035f, r * 1.05f, 0.07f}, trim, 0.2f);
    box(pivot, "Spoke2", glm::vec3(0.f), {tw + 0.035f, 0.07f, r * 1.05f}, trim, 0.2f);
    wheels_[static_cast<size_t>(i)] = &pivot;
  }
  built_ = true;
}

void StuntCarBody::update() {
  if (!built_) return;
  auto* controller = object().getComponent<vorn::VehicleController>();
  const vorn::CarPhysics* physics = controller ? controller->physics() : nullptr;
  if (!physics) return;
  const vorn::CarParams& p = physics->params();
  spin_ = std::fmod(spin_ + physics->forwardSpeed() / std::max(p.wheelRadius, 0.05f) * runtime().time().deltaTime,
                    6.2831853f);
  for (int i = 0; i < 4; ++i) {
    vorn::SceneObject* w = wheels_[static_cast<size_t>(i)];
    if (!w) continue;
    glm::vec3 pos = w->transform().localPosition();
    pos.y = p.wheelConnectionHeight - physics->suspensionLength(i);
    w->transform().setLocalPosition(pos);
    // Forward is -z, so rolling forward turns the top of the wheel towards -z: a negative turn about x.
    const glm::quat roll = glm::angleAxis(-spin_, glm::vec3(1.f, 0.f, 0.f));
    const glm::quat steer = glm::angleAxis(i < 2 ? physics->steerAngle() : 0.f, glm::vec3(0.f, 1.f, 0.f));
    w->transform().setLocalRotation(steer * roll);
  }
}

void StuntCarBody::describe(vorn::TypeBuilder<StuntCarBody>& t) { t.field("car", &StuntCarBody::car); }

// Registered next to the class: scene files find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntCarBody>("StuntCarBody");
