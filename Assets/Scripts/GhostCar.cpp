#include "Assets/Scripts/GhostCar.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Assets/Scripts/MedalRules.h"
#include "Assets/Scripts/StuntCourse.h"

#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/StuntCarBody.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_components.h"

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void seeThrough(vorn::SceneObject& o, const glm::vec3& tint) {
  for (auto* r : o.getComponents<vorn::MeshRenderer>()) {
    r->color = glm::vec4(glm::mix(glm::vec3(r->color), tint, 0.65f), GhostCar::kAlpha);
    r->color2 = glm::vec4(glm::mix(glm::vec3(r->color2), tint, 0.65f), GhostCar::kAlpha);
    r->emissive = std::max(r->emissive, 0.35f);
    r->castShadows = false;
  }
  for (size_t i = 0; i < o.childCount(); ++i) seeThrough(*o.child(i), tint);
}

}  // namespace

std::string GhostCar::authorFile(int level) {
  std::string f = MedalRules::courseFile(level);
  return f.substr(0, f.size() - 5) + ".author";  // beside course_NN.json
}

bool GhostCar::switchedOn() {
  return author ? runtime().prefs().getInt(kAuthorSwitchKey, 0) != 0 : runtime().prefs().getInt(kSwitchKey, 1) != 0;
}

void GhostCar::update() {
  if (!tried_) prepare();
}

void GhostCar::prepare() {
  RunTimer* timer = RunTimer::instance.get();
  vorn::VehicleController* vc = timer ? timer->car() : nullptr;
  vorn::CarPhysics* sim = vc ? vc->physics() : nullptr;
  vorn::PhysicsSystem* physics = vorn::PhysicsSystem::of(runtime());
  // Wait for the car's simulation and the course's road, which come with the first step.
  if (!sim || !sim->body() || !physics) return;
  auto& prefs = runtime().prefs();
  // Switched off: nothing is driven until it is switched on (from the paused settings).
  if (!switchedOn()) return;
  tried_ = true;
  const int level = prefs.getInt("stuntLevel");
  const std::string where = "ghost: level " + std::to_string(level + 1) + ": ";
  const std::string key = RunTimer::recordKey(level);
  std::string bytes;
  if (author) {
    // Shipped with the game and made with the first car of the roster.
    if (prefs.getInt("currentstuntcar") != 0) return;
    bytes = readFile(StuntCourse::assetRoot / authorFile(level)).value_or(std::string());
  } else {
    bytes = prefs.getBlob(key);
  }
  if (bytes.empty()) return;
  std::string error;
  auto record = RunRecord::decode(bytes, error);
  if (record && record->level != level) error = "it was driven on level " + std::to_string(record->level + 1);
  if (record && error.empty() && record->car != prefs.getInt("currentstuntcar"))
    return;  // another car: kept, not shown
  if (record && error.empty())
    run_ = GhostRun::simulate(*record, physics->world(), GhostCarBody::of(*sim->body(), sim->params()), error);
  if (!run_ && author) {
    vorn::logError(where + "the reference driver's run does not drive again (run tools/medals.sh): " + error);
    return;
  }
  if (!run_) {
    // The best time stays; only the run that no longer replays goes.
    vorn::logError(where + "dropped the saved run: " + error);
    prefs.setBlob(key, std::string());
    return;
  }
  vorn::SceneObject& o = runtime().createObject(author ? "AuthorGhost" : "Ghost");
  o.setActive(false);
  o.addComponent<StuntCarBody>().car = record->car;
  o.setActive(true);
  // Pale blue glass for the best run, pale gold for the reference driver's.
  seeThrough(o, author ? glm::vec3(1.f, 0.85f, 0.45f) : glm::vec3(0.6f, 0.85f, 1.f));
  model_ = &o;
  place();
}

void GhostCar::lateUpdate() { place(); }

void GhostCar::place() {
  vorn::SceneObject* o = model_.get();
  if (!o || !run_) return;
  RunTimer* timer = RunTimer::instance.get();
  // Drawn like the player's car: between the last two steps, by the time left over.
  const int done = timer ? timer->steps() : 0;
  const double steps = done > 0 ? done - 1 + static_cast<double>(runtime().time().fixedAlpha) : 0.0;
  // Gone once it has crossed the line, and once the player has.
  const bool show =
      switchedOn() && (!timer || !timer->finished()) && steps < static_cast<double>(run_->poses().size() - 1);
  if (o->activeSelf() != show) o->setActive(show);
  if (!show) return;
  const GhostRun::Pose p = run_->at(steps);
  o->transform().setPositionAndRotation(p.position, p.rotation);
}

bool GhostCar::visible() const {
  const vorn::SceneObject* o = model_.get();
  return o && o->activeInHierarchy();
}

void GhostCar::describe(vorn::TypeBuilder<GhostCar>& t) { t.field("author", &GhostCar::author); }

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<GhostCar>("GhostCar");
