#include "Assets/Scripts/StuntCourse.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "Assets/Scripts/Airdragscript.h"
#include "Assets/Scripts/Booster.h"
#include "courses/CourseGeometry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/render_components.h"
#include "vehicle/drive_route.h"

std::filesystem::path StuntCourse::assetRoot;

namespace {

// Appends a surface to the course's drawn mesh; returns its range of indices.
vorn::IndexRange appendSurface(vorn::MeshData& d, CourseMesh m) {
  const auto base = static_cast<uint32_t>(d.vertices.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    vorn::Vertex& v = d.vertices.emplace_back();
    v.position = m.positions[i];
    v.normal = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
    v.uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.f);
  }
  const vorn::IndexRange range{static_cast<uint32_t>(d.indices.size()), static_cast<uint32_t>(m.indices.size())};
  for (uint32_t i : m.indices) d.indices.push_back(base + i);
  return range;
}

struct Look {
  const char* name;
  glm::vec4 color, color2;
  vorn::Pattern pattern = vorn::Pattern::None;
  float patternScale = 1.f, lineWidth = 0.1f, specular = 0.15f, emissive = 0.f;
  bool castShadows = true;
};

// A few shared materials; each surface is one merged mesh, so a course costs a handful of draws.
Look lookOf(CourseSurface s, const glm::vec3& accent) {
  const glm::vec4 a(accent, 1.f);
  switch (s) {
    case CourseSurface::Road:  // asphalt with a faint grain of slabs
      return {"Road", {0.24f, 0.25f, 0.28f, 1}, {0.2f, 0.21f, 0.24f, 1}, vorn::Pattern::Grid, 0.25f, 0.03f, 0.12f};
    case CourseSurface::Kerb:  // red and white blocks
      return {"Kerbs", {0.86f, 0.12f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}, vorn::Pattern::Stripes, 0.5f, 0.5f, 0.2f};
    case CourseSurface::Ramp:  // the accent in broad bands, so a ramp reads from afar
      return {"Ramps", a, {0.97f, 0.96f, 0.92f, 1}, vorn::Pattern::Stripes, 0.25f, 0.35f, 0.25f};
    case CourseSurface::Structure:
      return {"Structure", {0.62f, 0.63f, 0.66f, 1}, {0.55f, 0.56f, 0.6f, 1}, vorn::Pattern::Grid, 0.25f, 0.04f, 0.1f};
    case CourseSurface::Rail:
      return {"Rails", {0.8f, 0.82f, 0.86f, 1}, {0.2f, 0.2f, 0.2f, 1}, vorn::Pattern::None, 1.f, 0.1f, 0.6f};
    case CourseSurface::Checker:
      return {"Checker", {0.96f, 0.96f, 0.96f, 1}, {0.08f, 0.08f, 0.08f, 1}, vorn::Pattern::Checker, 1.f, 0.1f, 0.2f};
    case CourseSurface::Accent:
      return {"Flags", a, a, vorn::Pattern::None, 1.f, 0.1f, 0.3f, 0.15f};
    case CourseSurface::Lamp:
      return {"Lamps", {1.f, 0.93f, 0.72f, 1}, {1, 1, 1, 1}, vorn::Pattern::None, 1.f, 0.1f, 0.f, 1.f, false};
    case CourseSurface::Line:
      return {"Lines", {0.95f, 0.93f, 0.85f, 1}, {1, 1, 1, 1}, vorn::Pattern::None, 1.f, 0.1f, 0.2f, 0.1f, false};
    case CourseSurface::Booster:  // glowing bands that run towards the ramp
      return {"Boosters", {0.1f, 0.85f, 1.f, 1}, {0.05f, 0.2f, 0.45f, 1}, vorn::Pattern::Stripes, 0.5f, 0.5f, 0.3f,
              0.6f};
    case CourseSurface::Ground:  // mown fields in 20 m squares
      return {"Ground", {0.36f, 0.55f, 0.27f, 1}, {0.32f, 0.5f, 0.24f, 1}, vorn::Pattern::Checker, 0.05f, 0.1f, 0.03f};
  }
  return {"Surface", {0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}};
}

const char* zoneName(CourseZoneKind k) {
  switch (k) {
    case CourseZoneKind::Finish:
      return "Finish";
    case CourseZoneKind::Checkpoint:
      return "Checkpoint";
    case CourseZoneKind::SlowMotion:
      return "SlowMotion";
    case CourseZoneKind::Downforce:
      return "DownForce";
    case CourseZoneKind::AirDrag:
      return "AirDrag";
    case CourseZoneKind::Exit:
      return "Fall";
    case CourseZoneKind::Booster:
      return "Booster";
  }
  return "Zone";
}

}  // namespace

void StuntCourse::onEnable() {
  if (tried_) return;
  tried_ = true;
  build();
}

void StuntCourse::build() {
  auto& rt = runtime();
  const std::string where = object().path() + ": StuntCourse: ";
  if (course.empty()) {
    vorn::logError(where + "field course: no course file given");
    return;
  }
  std::string error;
  const std::filesystem::path file = course.front() == '/' ? std::filesystem::path(course) : assetRoot / course;
  auto plan = CourseFile::load(file.string(), error);
  if (!plan) {
    vorn::logError(where + error);
    return;
  }
  auto built = CourseGeometry::build(*plan, error);
  if (!built) {
    vorn::logError(where + error);
    return;
  }
  // The renderers and the collider take the meshes over; the ground stays (one quad), for the
  // world that lays its own field at that height.
  std::array<CourseMesh, kCourseSurfaceCount> meshes;
  for (int i = 0; i < kCourseSurfaceCount; ++i) {
    const auto surface = static_cast<CourseSurface>(i);
    meshes[i] = surface == CourseSurface::Ground ? built->mesh(surface) : built->takeMesh(surface);
  }
  auto collision = std::make_shared<const vorn::TriangleMeshData>(built->takeCollision());
  auto geometry = std::make_shared<const CourseGeometry>(std::move(*built));
  geometry_ = geometry;

  // Cars are never moved at the start: every course begins where the scene parks them.
  const CoursePose start = CourseGeometry::startPose();
  for (const auto& car : cars)
    if (const vorn::SceneObject* c = car.get()) {
      const glm::vec3 at = c->transform().position();
      const float facing = std::abs(glm::dot(glm::normalize(c->transform().rotation()), start.rotation()));
      if (glm::distance(at, start.position) > 0.05f || facing < 0.9999f)
        vorn::logError(where + "field cars: " + c->path() + " does not stand at the courses' start (0 " +
                       std::to_string(start.position.y) + " " + std::to_string(start.position.z) + ", facing -z)");
    }

  // Drawing: one static renderer per surface, each a submesh of one draw-only mesh (the
  // collider has its own triangles, so the renderer keeps the only copy). The surfaces that
  // cast shadows come first in it, so the shadow pass draws them all in one call.
  auto casts = [&](int i) {
    const auto surface = static_cast<CourseSurface>(i);
    return lookOf(surface, plan->accent).castShadows && surface != CourseSurface::Ground;
  };
  vorn::MeshData drawn;
  size_t vertices = 0, indices = 0;
  for (const CourseMesh& m : meshes) {
    vertices += m.positions.size();
    indices += m.indices.size();
  }
  drawn.vertices.reserve(vertices);
  drawn.indices.reserve(indices);
  std::vector<vorn::IndexRange> ranges;
  std::array<int, kCourseSurfaceCount> submesh;
  submesh.fill(-1);
  for (const bool casters : {true, false})
    for (int i = 0; i < kCourseSurfaceCount; ++i) {
      if (casts(i) != casters || meshes[i].indices.empty()) continue;
      submesh[i] = static_cast<int>(ranges.size());
      ranges.push_back(appendSurface(drawn, std::exchange(meshes[i], {})));
    }
  const vorn::MeshPtr mesh = vorn::makeDrawOnlyMesh(std::move(drawn), ranges);
  for (int i = 0; i < kCourseSurfaceCount; ++i) {
    const auto surface = static_cast<CourseSurface>(i);
    if (submesh[i] < 0) continue;
    const Look look = lookOf(surface, plan->accent);
    vorn::SceneObject& o = rt.createObject(look.name, &object());
    auto& r = o.addComponent<vorn::MeshRenderer>();
    r.setMesh(mesh, submesh[i]);
    r.color = look.color;
    r.color2 = look.color2;
    r.pattern = look.pattern;
    r.patternScale = look.patternScale;
    r.lineWidth = look.lineWidth;
    r.specular = look.specular;
    r.emissive = look.emissive;
    r.castShadows = casts(i);
    r.isStatic = true;
  }

  // The road to drive on.
  vorn::SceneObject& road = rt.createObject("Collision", &object());
  road.addComponent<vorn::MeshCollider>().setMesh(std::move(collision));

  // Zones: one object each, its boxes as trigger colliders, tagged for the car's scripts.
  std::array<int, 7> counts{};
  for (const CourseZone& z : geometry->zones()) {
    if (z.boxes.empty()) continue;
    std::string name = zoneName(z.kind);
    int& n = counts[static_cast<size_t>(z.kind)];
    ++n;
    if (z.kind != CourseZoneKind::Finish && z.kind != CourseZoneKind::Exit) name += std::to_string(n);
    vorn::SceneObject& o = rt.createObject(name, &object());
    o.setTag(z.tag());
    const glm::vec3 origin = z.boxes.front().center;
    o.transform().setPosition(origin);
    for (const CourseBox& b : z.boxes) {
      auto& c = o.addComponent<vorn::BoxCollider>();
      c.setSize(b.halfExtents * 2.f);
      c.setCenter(b.center - origin);
      c.setRotation(glm::angleAxis(b.yaw, glm::vec3(0, 1, 0)));
      c.setIsTrigger(true);
    }
    if (z.kind == CourseZoneKind::AirDrag)
      for (const auto& car : cars)
        if (vorn::SceneObject* c = car.get()) {
          auto& drag = o.addComponent<Airdragscript>();
          drag.airDrag = z.airDrag;
          drag._player = &c->transform();
        }
    if (z.kind == CourseZoneKind::Booster)
      for (const auto& car : cars)
        if (vorn::SceneObject* c = car.get()) {
          auto& boost = o.addComponent<Booster>();
          boost.speed = z.speed;
          boost.direction = z.direction;
          boost._player = &c->transform();
        }
  }

  // The display car's spot at the finish, and the camera that circles it.
  const CoursePose& marker = geometry->finishMarker();
  if (vorn::SceneObject* m = finishMarker.get())
    m->transform().setPositionAndRotation(marker.position, marker.rotation());
  if (vorn::SceneObject* c = finishCamera.get())
    c->transform().setPositionAndRotation(marker.position - glm::vec3(0, CourseGeometry::kRideHeight, 0),
                                          marker.rotation());

  object().addComponent<vorn::DriveRoute>().setLine(
      [geometry](const vorn::CarParams& car) { return geometry->driveLine(car); });
}

void StuntCourse::describe(vorn::TypeBuilder<StuntCourse>& t) {
  t.field("course", &StuntCourse::course);
  t.field("finishMarker", &StuntCourse::finishMarker);
  t.field("finishCamera", &StuntCourse::finishCamera);
  t.field("cars", &StuntCourse::cars);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntCourse>("StuntCourse");
