#include "Assets/Scripts/StuntVornCarSc.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Assets/Scripts/AdsMediationDemo.h"
#include "Assets/Scripts/GameManagerSc.h"
#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/StuntCourse.h"
#include "Assets/Scripts/StuntModels.h"
#include "Assets/Scripts/coin_balance.h"
#include "Assets/Scripts/course_road.h"
#include "Assets/Scripts/driving_events.h"
#include "Assets/Scripts/driving_links.h"
#include "Assets/Scripts/pref_keys.h"
#include "Assets/Scripts/scene_links.h"
#include "courses/CourseGeometry.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"

namespace {
using links::show;
void stopSoundSystem() {
  if (auto* s = SoundVorn_System::instaSound.get())
    if (auto* src = s->audiosource.get()) src->stop();
}
void showInterstitial() {
  if (auto* ads = AdsMediationDemo::Instance.get()) ads->ShowInterstitialAd();
}
}  // namespace

vorn::Rigidbody* StuntVornCarSc::body() const { return object().getComponent<vorn::Rigidbody>(); }

void StuntVornCarSc::start() {
  if (auto* rb = body()) rb->setConstraints(vorn::kFreezeAll);
  spwanPoint = &runtime().createObject("spwanPoint").transform();
  vehicleController = object().getComponent<vorn::VehicleController>();
}

namespace {
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::quat& q) { return std::isfinite(q.w) && finite(glm::vec3(q.x, q.y, q.z)); }
// Far past anything a course reaches: 3600 km/h, 1000 km from the start.
constexpr float kRunawaySpeed = 1000.f, kRunawayDistance = 1e6f;
}  // namespace

bool StuntVornCarSc::recoverBrokenState() {
  const vorn::Rigidbody* rb = body();
  const glm::vec3 pos = transform().position();
  const glm::vec3 vel = rb ? rb->velocity() : glm::vec3(0.f);
  const glm::vec3 spin = rb ? rb->angularVelocity() : glm::vec3(0.f);
  const bool broken = !finite(pos) || !finite(transform().rotation()) || !finite(vel) || !finite(spin) ||
                      glm::length(vel) > kRunawaySpeed || glm::length(pos) > kRunawayDistance;
  if (!broken) return false;
  glm::vec3 to = spawan;
  glm::quat turn(1.f, 0.f, 0.f, 0.f);
  if (auto* p = spwanPoint.get(); p && finite(p->position()) && finite(p->rotation())) {
    to = p->position();
    turn = p->rotation();
  }
  if (!finite(to)) to = glm::vec3(0.f);
  vorn::logError("StuntVornCarSc: the car's state ran away (speed " + std::to_string(glm::length(vel)) +
                 " m/s); it is put back at the respawn point");
  if (auto* b = body()) {
    b->setVelocity(glm::vec3(0.f));
    b->setAngularVelocity(glm::vec3(0.f));
  }
  if (auto* vc = vehicleController.get()) vc->setSpeed(0.f);
  transform().setPositionAndRotation(to, turn);
  return true;
}

void StuntVornCarSc::update() {
  if (recoverBrokenState()) return;  // the respawn point is not taken from a broken state
  // In 64 bits: a saved level of the int maximum must not overflow into the label.
  if (auto* l = leveltext.get())
    l->setText("关卡: " + std::to_string(static_cast<long long>(runtime().prefs().getInt(prefkeys::kStuntLevel)) + 1));
  auto* vc = vehicleController.get();
  if (vc && vc->grounded()) {
    if (auto* p = spwanPoint.get()) p->setPositionAndRotation(transform().position(), transform().rotation());
    grounded = true;
    vc->setSpeed(0.f);
    startRoutine(abc(0));
  } else {
    grounded = false;
  }
  watchFallsAndStalls();
}

const CourseGeometry* StuntVornCarSc::course() {
  StuntCourse* c = course_.get();
  if (!c || !c->isActiveAndEnabled() || !c->geometry()) {
    course_ = nullptr;
    if (StuntCourse* sc = runtime().findFirst<StuntCourse>(); sc && sc->geometry()) {
      course_ = sc;
      station_ = course_road::nearestStation(*sc->geometry(), transform().position(), 0);
    }
    c = course_.get();
  }
  return c ? c->geometry() : nullptr;
}

bool StuntVornCarSc::runLive() const {
  const vorn::Rigidbody* rb = body();
  return rb && !rb->isKinematic() && rb->constraints() == vorn::kFreezeNone && runtime().time().deltaTime > 0.f;
}

// The course's fall-off zones lie some way below the road; a car that drops off it is caught
// here as soon as it is clearly below the road it left, and a car that cannot move on is put
// back without counting a fall.
void StuntVornCarSc::watchFallsAndStalls() {
  const CourseGeometry* g = course();
  if (!g || !runLive()) {
    stuckGrounded_ = stuckHanging_ = 0.f;
    return;
  }
  const glm::vec3 p = transform().position();
  const course_road::RoadPoint road = course_road::locate(*g, p, station_);
  station_ = road.station;
  // Below the road means along the surface's own up: inside a loop or on a wall ride the
  // road can be over the car's head or beside it.
  const CourseStation& st = g->stations()[road.station];
  const float across = st.twisted() ? glm::dot(p - st.center, st.side) : road.across;
  const float half = 0.5f * st.width;
  float below = -glm::dot(p - st.surface(across), st.up());
  // Off the side it is the edge the car left that counts: past a banked bend's low edge the
  // bank's plane runs on downwards and away, and would keep a falling car "above" it.
  if (!st.twisted() && std::abs(across) > half) below = st.surface(std::clamp(across, -half, half)).y - p.y;
  if (below > kFallBelow) {
    stuckGrounded_ = stuckHanging_ = 0.f;
    fellOff();
    return;
  }
  auto* vc = vehicleController.get();
  const vorn::Rigidbody* rb = body();
  if (!vc || !rb) return;
  const float kmh = glm::length(rb->velocity()) * 3.6f;
  const float dt = runtime().time().deltaTime;
  const vorn::CarInput& in = vc->appliedInput();
  const bool pedal = in.throttle > 0.1f || in.brake > 0.1f;
  stuckGrounded_ = grounded && kmh < kStuckKmh && pedal ? stuckGrounded_ + dt : 0.f;
  stuckHanging_ = !grounded && kmh < kStuckKmh ? stuckHanging_ + dt : 0.f;
  if (stuckGrounded_ >= kStuckGrounded || stuckHanging_ >= kStuckHanging) putBack();
}

vorn::Routine StuntVornCarSc::abc(int counter) {
  const glm::vec3 position = transform().position();
  const glm::quat rotation = transform().rotation();
  co_await vorn::waitEndOfFrame();
  while (counter < kTrailFrames) {
    ++counter;
    co_await vorn::waitEndOfFrame();
  }
  if (grounded)
    if (auto* p = spwanPoint.get()) p->setPositionAndRotation(position, rotation);
}

void StuntVornCarSc::onTriggerEnter(vorn::Collider& other) {
  auto& rt = runtime();
  auto& prefs = rt.prefs();
  StuntModels* roster = StuntModels::instaSM.get();
  // Each tag is tested on its own, in this order, as the course may give a zone any of them.
  if (other.compareTag("complete")) {
    if (auto* timer = RunTimer::instance.get()) timer->noteFinish();
    const int level = prefs.getInt(prefkeys::kStuntLevel);
    const int open = prefs.getInt(prefkeys::kStuntLevelComplete);
    if (level == open) prefs.setInt(prefkeys::kStuntLevelComplete, open + 1);
    if (roster) roster->FinishPointCars();
    if (auto* rb = body()) rb->setIsKinematic(true);
    if (roster) show(roster->Maincamera, false);
    if (auto* gm = GameManagerSc::instaGm.get()) show(gm->canvsgplay, false);
    if (roster) show(roster->fanishPointanimationcamera, true);
    if (roster) roster->stuntAllcars();
    // Runs although the car is now inactive: timed calls outlive their object's activity.
    invokeLater("levelcompleteF", kPanelDelay);
    driving::showControls(rt, false);
    if (auto* s = SoundVorn_System::instaSound.get()) s->crowdsound();
    driving_events::finish(rt, transform().position());
    coins::addCoins(prefs, kFinishCoins);
  }
  if (other.compareTag("camera")) {
    if (roster) show(roster->Maincamera, false);
    show(collidercamera, true);
    rt.setTimeScale(kSlowMotion);
  }
  if (other.compareTag("slowcar")) {
    spawan = transform().position();
    stopSoundSystem();
    driving_events::checkpoint(rt, transform().position());
    if (auto* rb = body()) rb->setConstraints(vorn::kFreezeNone);
    vorn::logInfo("cube");
  }
  if (other.compareTag("exit")) fellOff();
}

void StuntVornCarSc::fellOff() {
  Respawncar();
  if (auto* vc = vehicleController.get()) vc->setSpeed(0.f);
  if (runtime().prefs().getInt(prefkeys::kVibration) == 1) runtime().platform().vibrate();
}

void StuntVornCarSc::onTriggerExit(vorn::Collider& other) {
  if (!other.compareTag("camera")) return;
  if (auto* roster = StuntModels::instaSM.get()) show(roster->Maincamera, true);
  show(collidercamera, false);
  runtime().setTimeScale(1.f);
}

void StuntVornCarSc::Respawncar() {
  auto& rt = runtime();
  if (respawnCount > 2) {
    respawnCount = 0;
    show(ExitPop, true);
    if (auto* rb = body()) rb->setIsKinematic(true);
    driving::setEngineRunning(rt, false);
    rt.setTimeScale(0.f);
    driving::showControls(rt, false);
    showInterstitial();
    return;
  }
  putBack();
  ++respawnCount;
}

// Back at the trailing respawn point's place along the course, but where a car at rest stays:
// on the road inside its edges, upright and facing along it, with no speed and no spin.
void StuntVornCarSc::putBack() {
  auto* vc = vehicleController.get();
  if (vc) vc->setSpeed(0.f);
  if (vc)
    if (auto* rb = vc->rigidbody()) {
      rb->setVelocity(glm::vec3(0.f));
      rb->setAngularVelocity(glm::vec3(0.f));
    }
  if (auto* p = spwanPoint.get()) {
    if (const CourseGeometry* g = course()) {
      const course_road::Placement at = course_road::safePlacement(*g, p->position(), station_);
      transform().setPositionAndRotation(at.position, at.rotation);
      station_ = at.station;
    } else {
      // No course to read: upright at the point, keeping only its heading.
      glm::vec3 f = p->rotation() * glm::vec3(0.f, 0.f, -1.f);
      f.y = 0.f;
      const float yaw = glm::length(f) > 1e-3f ? std::atan2(-f.x, -f.z) : 0.f;
      transform().setPositionAndRotation(p->position(), glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)));
    }
  }
  stuckGrounded_ = stuckHanging_ = 0.f;
  ++putBacks_;
  if (auto* timer = RunTimer::instance.get()) timer->noteRespawn(transform().position(), transform().rotation());
}

void StuntVornCarSc::levelcompleteF() {
  show(levelcopmlete, true);
  stopSoundSystem();
  runtime().audio().setListenerVolume(0.f);
  showInterstitial();
}

void StuntVornCarSc::ResetPosition() {
  transform().setPositionAndRotation(spawan, glm::quat(1.f, 0.f, 0.f, 0.f));
  if (auto* timer = RunTimer::instance.get()) timer->notePlace(transform().position(), transform().rotation());
  if (auto* rb = body()) rb->setConstraints(vorn::kFreezeAll);
  startRoutine(WaitForRPMReset());
}

vorn::Routine StuntVornCarSc::WaitForRPMReset() {
  co_await vorn::waitSeconds(1.f);
  if (auto* rb = body()) rb->setConstraints(vorn::kFreezeNone);
}

void StuntVornCarSc::describe(vorn::TypeBuilder<StuntVornCarSc>& t) {
  t.field("spwanPoint", &StuntVornCarSc::spwanPoint);
  t.field("levelcopmlete", &StuntVornCarSc::levelcopmlete);
  t.field("ExitPop", &StuntVornCarSc::ExitPop);
  t.field("collidercamera", &StuntVornCarSc::collidercamera);
  t.field("vehicleController", &StuntVornCarSc::vehicleController);
  t.field("respawnCount", &StuntVornCarSc::respawnCount);
  t.field("leveltext", &StuntVornCarSc::leveltext);
  t.field("grounded", &StuntVornCarSc::grounded);
  t.field("spawan", &StuntVornCarSc::spawan);
  t.handler("Respawncar", &StuntVornCarSc::Respawncar);
  t.handler("levelcompleteF", &StuntVornCarSc::levelcompleteF);
  t.handler("ResetPosition", &StuntVornCarSc::ResetPosition);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntVornCarSc>("StuntVornCarSc");
