/*
 * Dresses the active level in its theme: light, sky, fog, camera range, ground, scenery and
 * clouds. onEnable() loads the plan once, update() looks for the active level and calls show()
 * when it differs from shown_, and show() begins with restore(), which undoes the previous level's
 * changes. What restore() needs is kept in before_, farBefore_, hiddenGround_ and made_, so a new
 * change made in show() has to be recorded there too. The course geometry must exist when show()
 * runs, because show() is not repeated while the level stays the same.
 */
#include "Assets/Scripts/StuntWorld.h"

#include <algorithm>
#include <utility>

#include "Assets/Scripts/StuntCourse.h"
#include "courses/CourseGeometry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "worlds/WorldFile.h"
#include "worlds/WorldScenery.h"

namespace {

// Only drawn, so the renderer keeps the only copy.
vorn::MeshPtr toMesh(WorldMesh m) {
  vorn::MeshData d;
  // Positions set the vertex count, so normals, uvs and colors need at least as many entries.
  d.vertices.resize(m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    d.vertices[i].position = m.positions[i];
    d.vertices[i].normal = m.normals[i];
    d.vertices[i].uv = m.uvs[i];
    // Adding 0.5 makes the truncating cast round: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps the
    // top at 255.5, which still becomes 255.
    d.vertices[i].color = glm::u8vec4(glm::clamp(m.colors[i], 0.f, 1.f) * 255.f + 0.5f);
  }
  d.indices = std::move(m.indices);
  return vorn::makeDrawOnlyMesh(std::move(d));
}

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a pattern is added.
vorn::Pattern patternOf(WorldGroundPattern p) {
  switch (p) {
    case WorldGroundPattern::Checker:
      return vorn::Pattern::Checker;
    case WorldGroundPattern::Grid:
      return vorn::Pattern::Grid;
    case WorldGroundPattern::None:
      break;
  }
  return vorn::Pattern::None;
}

// The course's field under the road: its height, and the renderer drawing it.
vorn::SceneObject* courseGround(vorn::SceneObject& level) {
  for (size_t i = 0; i < level.childCount(); ++i)
    if (level.child(i)->name() == "Ground") return level.child(i);
  return nullptr;
}

}  // namespace

void StuntWorld::onEnable() {
  if (!loaded_) {
    // Set before the load, so a failure is logged once and not retried on each enable.
    loaded_ = true;
    std::string error;
    // A leading slash marks an absolute path, used as it is; other paths start at the asset root.
    const std::filesystem::path file =
        !worlds.empty() && worlds.front() == '/' ? std::filesystem::path(worlds) : StuntCourse::assetRoot / worlds;
    if (worlds.empty())
      error = object().path() + ": StuntWorld: field worlds: no worlds file given";
    else if (auto plan = WorldFile::load(file.string(), static_cast<int>(levels.size()), error))
      plan_ = std::make_shared<const WorldPlan>(std::move(*plan));
    else
      error = object().path() + ": StuntWorld: " + error;
    if (!plan_) vorn::logError(error);
  }
  shown_ = -1;
}

void StuntWorld::update() {
  if (!plan_) return;
  int active = -1;
  // The first active level in list order wins. With none, active stays -1 and show(-1) only
  // restores.
  for (size_t i = 0; i < levels.size() && active < 0; ++i)
    if (const vorn::SceneObject* l = levels[i].get(); l && l->activeInHierarchy()) active = static_cast<int>(i);
  if (active != shown_) show(active);
}

// This also sets shown_ to -1, so the world is built again after re-enabling.
void StuntWorld::onDisable() { restore(); }

std::string StuntWorld::shownTheme() const { return plan_ && shown_ >= 0 ? plan_->themeOf(shown_).name : ""; }

void StuntWorld::restore() {
  for (const auto& o : made_)
    if (vorn::SceneObject* m = o.get()) m->destroy();
  made_.clear();
  if (vorn::MeshRenderer* g = hiddenGround_.get()) g->setEnabled(true);
  hiddenGround_.reset();
  // Without this flag, a restore() with no show() before it would write stale values over the
  // light and cameras.
  if (saved_) {
    if (auto* l = sun.get() ? sun.get()->getComponent<vorn::DirectionalLight>() : nullptr) {
      l->color = before_.color;
      l->intensity = before_.intensity;
      l->ambientSky = before_.ambientSky;
      l->ambientGround = before_.ambientGround;
      l->skyTop = before_.skyTop;
      l->skyHorizon = before_.skyHorizon;
      l->skyGround = before_.skyGround;
      l->fogColor = before_.fogColor;
      l->fogStart = before_.fogStart;
      l->fogEnd = before_.fogEnd;
    }
    for (size_t i = 0; i < cameras.size() && i < farBefore_.size(); ++i)
      if (auto* c = cameras[i].get() ? cameras[i].get()->getComponent<vorn::Camera>() : nullptr)
        c->farClip = farBefore_[i];
  }
  saved_ = false;
  shown_ = -1;
}

void StuntWorld::show(int level) {
  // Must come first, so that the values saved below are the scene's own and not the previous
  // theme's.
  restore();
  if (level < 0) return;
  shown_ = level;
  const WorldTheme& t = plan_->themeOf(level);
  vorn::SceneObject& root = *levels[static_cast<size_t>(level)].get();

  // Sky, fog and light.
  if (auto* l = sun.get() ? sun.get()->getComponent<vorn::DirectionalLight>() : nullptr) {
    // Filled by position: the order follows before_'s type, not the assignments below.
    before_ = {l->color,     l->ambientSky, l->ambientGround, l->skyTop,   l->skyHorizon,
               l->skyGround, l->fogColor,   l->intensity,     l->fogStart, l->fogEnd};
    l->color = glm::vec4(t.sun, 1.f);
    l->intensity = 1.f;
    l->ambientSky = glm::vec4(t.ambientSky, 1.f);
    l->ambientGround = glm::vec4(t.ambientGround, 1.f);
    l->skyTop = glm::vec4(t.skyTop, 1.f);
    l->skyHorizon = glm::vec4(t.skyHorizon, 1.f);
    l->skyGround = glm::vec4(t.skyBelow, 1.f);
    l->fogColor = glm::vec4(t.fogColor, 1.f);
    l->fogStart = t.fogStart;
    l->fogEnd = t.fogEnd;
  } else {
    vorn::logError(object().path() + ": StuntWorld: field sun: no DirectionalLight to light the world with");
  }
  farBefore_.clear();
  for (const auto& ref : cameras) {
    auto* c = ref.get() ? ref.get()->getComponent<vorn::Camera>() : nullptr;
    // A missing camera still gets an entry, which keeps farBefore_ in step with cameras by index.
    farBefore_.push_back(c ? c->farClip : 0.f);
    // Only ever raised: with fogEnd 400, a farClip of 300 becomes 450 and one of 1000 stays.
    if (c) c->farClip = std::max(c->farClip, t.fogEnd + 50.f);  // past the fog nothing shows anyway
  }
  // Set before the early return below, so light and cameras are restored even for a level without
  // geometry.
  saved_ = true;

  // The ground, scenery and clouds fit the course: around its road, at its field's height.
  const StuntCourse* course = root.getComponent<StuntCourse>();
  const CourseGeometry* geometry = course ? course->geometry() : nullptr;
  if (!geometry) return;  // its own error is logged already
  WorldSite site;
  for (const CourseStation& st : geometry->stations()) site.road.push_back(st.center);
  const CourseMesh& field = geometry->mesh(CourseSurface::Ground);
  // The field's first vertex stands for its whole height. Without a field the ground lies 12 below
  // the lowest road centre, so a lowest centre at 5 gives -7.
  if (!field.positions.empty())
    site.groundY = field.positions.front().y;
  else if (!site.road.empty())
    site.groundY =
        std::min_element(site.road.begin(), site.road.end(), [](auto& a, auto& b) { return a.y < b.y; })->y - 12.f;
  // Only a renderer that was enabled is remembered, so restore() does not switch on one that was
  // already off.
  if (vorn::SceneObject* g = courseGround(root))
    if (auto* r = g->getComponent<vorn::MeshRenderer>(); r && r->enabled()) {
      r->setEnabled(false);
      hiddenGround_ = r;
    }
  WorldMeshes meshes = WorldScenery::build(t, site, static_cast<uint32_t>(level + 1));

  // Moves the mesh's data out, so each mesh can be passed only once. An empty mesh creates no
  // object and returns null, which the callers test.
  auto make = [&](const char* name, WorldMesh& mesh) -> vorn::MeshRenderer* {
    if (mesh.indices.empty()) return nullptr;
    vorn::SceneObject& o = runtime().createObject(name, &object());
    made_.push_back(&o);
    auto& r = o.addComponent<vorn::MeshRenderer>();
    r.setMesh(toMesh(std::move(mesh)));
    r.isStatic = true;
    r.castShadows = false;  // far away or soft: the shadow map covers only the road near the car
    r.color = r.color2 = glm::vec4(1.f);
    r.specular = 0.f;
    return &r;
  };
  if (auto* r = make("Ground", meshes.ground)) {
    r->color = glm::vec4(t.ground, 1.f);
    r->color2 = glm::vec4(t.ground2, 1.f);
    r->pattern = patternOf(t.groundPattern);
    // The scale is the inverse of the cell size: a groundCell of 4 gives 0.25. It must not be
    // zero.
    r->patternScale = 1.f / t.groundCell;
    r->lineWidth = 0.08f;
    r->specular = t.groundShine;
  }
  if (auto* r = make("Scenery", meshes.scenery)) {
    r->specular = 0.03f;
    if (t.scenery == WorldSceneryKind::Skyline) {  // dark walls, lit windows in 4 m cells
      r->color = glm::vec4(t.sceneryColor, 1.f);
      r->color2 = glm::vec4(t.sceneryColor2, 1.f);
      r->pattern = vorn::Pattern::Checker;
      r->patternScale = 0.25f;
      r->emissive = 0.85f;
    }
  }
  if (auto* r = make("Clouds", meshes.clouds)) r->emissive = 0.35f;
}

void StuntWorld::describe(vorn::TypeBuilder<StuntWorld>& t) {
  t.field("worlds", &StuntWorld::worlds);
  t.field("levels", &StuntWorld::levels);
  t.field("sun", &StuntWorld::sun);
  t.field("cameras", &StuntWorld::cameras);
}

// Scene files find the type by this string, so it has to stay if the class is renamed.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntWorld>("StuntWorld");
