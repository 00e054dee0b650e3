/*
 * Turns the player car's state into particles once a frame. afterRoutines() leads: it fades the
 * flash, runs down the surge, feeds the fireworks, finds the car, then calls carEffects() and
 * streamLines(). booster() and finish() emit nothing themselves; they set timers which later
 * frames use up, and sceneLoaded() clears these. drawOverlay() only reads the flash level. The
 * effects share one random sequence, so an added or removed draw shifts the look of what follows.
 */
#include "Assets/Scripts/DrivingEffects.h"

#include <algorithm>
#include <cmath>

#include "Assets/Scripts/StuntCourse.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "vehicle/vehicle_manager.h"

namespace {
using vorn::ParticleKind;
using vorn::ParticleSpawn;
constexpr float kLinesKmh = 150.f;  // speed lines from here on
constexpr float kFireworkSeconds = 3.5f;
constexpr float kJumpSeconds = 0.25f;
constexpr float kDirtKmh = 12.f;          // slower wheels raise no dust
constexpr float kDirtFullKmh = 90.f;      // from here on every off-road wheel raises a puff a frame
constexpr float kDirtBudgetShare = 0.7f;  // of the dust pool: the rest is kept for landings
}  // namespace

bool DrivingEffects::offRoad(vorn::Runtime& rt, const vorn::PhysicsBody* ground) {
  // Dirt is solid, still ground that is not part of a course: a world's terrain, a field.
  if (!ground || ground->kind() != vorn::BodyKind::Static) return false;
  vorn::PhysicsSystem* physics = vorn::PhysicsSystem::of(rt);
  // The collider at index 0 stands for the whole body; with no physics system or no collider the
  // answer is false, so no dust.
  const vorn::Collider* c = physics ? physics->colliderOf(ground, 0) : nullptr;
  return c && !c->object().getComponentInParent<StuntCourse>();
}

// Searches the runtime's systems by type; null when none is registered, so callers must check.
DrivingEffects* DrivingEffects::of(vorn::Runtime& runtime) {
  for (vorn::System* s : runtime.systems())
    if (auto* e = dynamic_cast<DrivingEffects*>(s)) return e;
  return nullptr;
}

float DrivingEffects::random() {
  seed_ = seed_ * 1664525u + 1013904223u;
  // The upper 24 bits divided by 2^24 give 0 up to just under 1, and a float holds each of these
  // values exactly.
  return static_cast<float>(seed_ >> 8) / 16777216.f;
}

// The flash lasts half a second of real time, the surge 1.2 seconds of game time. A second booster
// restarts both rather than adding to them.
void DrivingEffects::booster() {
  flash_ = 1.f;
  boost_ = 1.2f;
}

void DrivingEffects::finish(const glm::vec3& where) {
  finishAt_ = where;
  finishLeft_ = kFireworkSeconds;
  // Zero lets the first burst go off on the next frame that game time runs.
  nextRocket_ = 0.f;
}

void DrivingEffects::sceneLoaded(vorn::Runtime&, int) {
  flash_ = boost_ = finishLeft_ = 0.f;
  lines_ = false;
  car_ = nullptr;
  // Without this a skid could be joined to a wheel position from the scene before.
  hadWheel_ = {};
}

void DrivingEffects::afterRoutines(vorn::Runtime& rt) {
  vorn::ParticleSystem* ps = vorn::ParticleSystem::of(rt);
  if (!ps) return;
  // The flash is a screen effect: it fades on real time, also in slow motion.
  flash_ = std::max(0.f, flash_ - rt.time().unscaledDeltaTime * 2.f);
  const float dt = rt.time().deltaTime;
  // While paused the surge and fireworks timers stand still and nothing is emitted; the flash
  // above has already faded.
  if (dt <= 0.f) return;
  boost_ = std::max(0.f, boost_ - dt);
  fireworks(rt, *ps, dt);

  vorn::VehicleManager* manager = vorn::VehicleManager::of(rt);
  vorn::VehicleController* vc = manager ? manager->activePlayerVehicle(rt) : rt.findFirst<vorn::VehicleController>();
  // Another car took over: its wheels must not be joined to the last car's marks, nor its jump
  // start with that car's air time.
  if (vc != car_.get()) {
    car_ = vc;
    hadWheel_ = {};
    air_ = 0.f;
  }
  if (!vc || !vc->isActiveAndEnabled() || !vc->physics()) {
    lines_ = false;
    return;
  }
  carEffects(rt, *ps, *vc, dt);
  streamLines(rt, *ps, vc->physics()->speedKmh(), dt);
}

void DrivingEffects::carEffects(vorn::Runtime& rt, vorn::ParticleSystem& ps, vorn::VehicleController& vc, float dt) {
  const vorn::CarPhysics& car = *vc.physics();
  const vorn::PhysicsBody* body = car.body();
  if (!body) return;
  const glm::mat3 axes = body->basis();
  // The body's forward is its negative z axis.
  const glm::vec3 right = axes[0], up = axes[1], fwd = -axes[2];
  const glm::vec3 pos = body->position();
  const glm::vec3 vel = body->velocity();
  const vorn::CarParams& p = car.params();
  const float speed = car.speedKmh();

  // Nitrous: short blue-white flames from the two exhausts, streaming back.
  if (car.nitrous() && vc.engineRunning()) {
    for (float side : {-0.35f, 0.35f}) {
      const glm::vec3 pipe =
          pos - fwd * (p.chassisHalfExtents.z + 0.1f) + right * side + up * (p.chassisHalfExtents.y * -0.3f);
      for (int i = 0; i < 3; ++i) {
        const glm::vec3 jitter(random() - 0.5f, random() - 0.5f, random() - 0.5f);
        // The car's own velocity is included, so the flames leave the pipes at 6 to 10 relative to
        // the car at any speed, before jitter.
        ps.emit(ParticleKind::Nitro, {pipe, vel - fwd * (6.f + 4.f * random()) + jitter * 1.5f,
                                      glm::vec4(0.45f + 0.4f * random(), 0.6f + 0.3f * random(), 1.f, 0.9f),
                                      0.24f + 0.1f * random(), 0.16f + 0.1f * random()});
      }
    }
  }

  // Tyres: smoke and marks while they slide.
  const float slip = car.grounded() && speed > 12.f ? car.slip() : 0.f;
  for (int w = 0; w < vorn::CarPhysics::kWheelCount; ++w) {
    glm::vec3 wp;
    glm::quat wr;
    car.wheelPose(w, wp, wr);
    const glm::vec3 contact = wp - up * p.wheelRadius;
    const bool down = car.wheelInContact(w);
    const bool sliding = down && slip > 0.35f;
    // A mark needs two sliding frames in a row, and the 3 unit limit keeps a respawn from drawing
    // a streak across the map. At 200 km/h and 60 frames a second a wheel moves about 0.93 m, well
    // inside it.
    if (sliding && hadWheel_[static_cast<size_t>(w)] &&
        glm::distance(contact, lastWheel_[static_cast<size_t>(w)]) < 3.f)
      ps.skid(lastWheel_[static_cast<size_t>(w)], contact, 0.28f, up);
    hadWheel_[static_cast<size_t>(w)] = sliding;
    lastWheel_[static_cast<size_t>(w)] = contact;
    // Slip serves as the chance of a puff and scales its opacity: at 0.5 a wheel smokes about
    // every second frame, with alpha 0.225.
    if (sliding && w >= 2 && random() < slip) {
      const float g = 0.75f + 0.15f * random();
      ps.emit(ParticleKind::Smoke,
              {contact + up * 0.2f, vel * 0.2f + up * (0.6f + random()) + right * (random() - 0.5f),
               glm::vec4(g, g, g, 0.45f * slip), 0.35f, 1.2f + random()});
    }
  }

  // Off the road: dust thrown up behind every wheel on dirt, thicker the faster it turns.
  const float dirt = std::clamp((speed - kDirtKmh) / (kDirtFullKmh - kDirtKmh), 0.f, 1.f);
  // With a budget of 1000 the wheels stop at 700 live puffs, so a landing still finds room.
  const int dirtRoom = static_cast<int>(static_cast<float>(ps.budget(ParticleKind::Dust)) * kDirtBudgetShare);
  for (int w = 0; w < vorn::CarPhysics::kWheelCount && dirt > 0.f; ++w) {
    if (!car.wheelInContact(w) || !offRoad(rt, car.wheelGround(w))) continue;
    // dirt is the chance of a puff: 51 km/h gives (51 - 12) / 78 = 0.5, and at 1 no wheel is
    // skipped. The live count is read again for each wheel, since each puff adds to it.
    if (ps.live(ParticleKind::Dust) >= dirtRoom || random() > dirt) continue;
    const glm::vec3 at = car.wheelContactPoint(w) + up * 0.15f;
    const float shade = 0.9f + 0.2f * random();
    ps.emit(ParticleKind::Dust,
            {at, vel * (0.15f + 0.15f * random()) + up * (0.6f + 1.4f * dirt * random()) + right * (random() - 0.5f),
             glm::vec4(0.58f * shade, 0.5f * shade, 0.38f * shade, 0.3f + 0.3f * dirt), 0.25f + 0.2f * dirt,
             0.8f + 0.6f * random()});
  }

  // Landings: a ring of dust that grows with the impact.
  if (!car.grounded()) {
    air_ += dt;
    // The fastest fall of the flight is kept, because on touchdown the velocity may already have
    // been stopped.
    fall_ = std::max(fall_, -vel.y);
  } else {
    // Short hops and soft landings raise nothing. A fall of 8 gives 40 puffs, and from 18 on the
    // count stays at 90.
    if (air_ >= kJumpSeconds && fall_ > 3.f) {
      const int n = std::clamp(static_cast<int>(fall_ * 5.f), 12, 90);
      for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const glm::vec3 out = right * std::cos(a) + fwd * std::sin(a);
        ps.emit(ParticleKind::Dust,
                {pos - up * 0.5f + out * 1.2f, out * (2.f + fall_ * 0.4f) + up * (0.5f + random()) + vel * 0.3f,
                 glm::vec4(0.62f, 0.55f, 0.45f, 0.6f), 0.45f, 1.0f + 0.6f * random()});
      }
    }
    // Cleared on each grounded frame, so the hops of a bumpy road don't add up to a jump.
    air_ = 0.f;
    fall_ = 0.f;
  }
  // Rails: sparks fly from where the body rubs.
  glm::vec3 rub;
  // rub is read only when sideContact() reports a contact, as it has no value before.
  if (car.sideContact(&rub) && speed > 10.f)
    for (int i = 0; i < 6; ++i) {
      const glm::vec3 spray =
          -vel * (0.2f + 0.3f * random()) + up * (2.f + 3.f * random()) + right * ((random() - 0.5f) * 4.f);
      ps.emit(ParticleKind::Sparks,
              {rub, spray, glm::vec4(1.f, 0.75f + 0.2f * random(), 0.3f, 1.f), 0.04f, 0.3f + 0.3f * random()});
    }
}

void DrivingEffects::streamLines(vorn::Runtime& rt, vorn::ParticleSystem& ps, float speedKmh, float dt) {
  // Set before the camera is looked up, so speedLines() tells of the speed or surge even when
  // nothing can be drawn.
  lines_ = speedKmh > kLinesKmh || boost_ > 0.f;
  if (!lines_) return;
  vorn::Camera* cam = vorn::RenderSystem::activeCamera(rt);
  if (!cam) return;
  const vorn::Transform& t = cam->transform();
  const glm::vec3 eye = t.position(), fwd = t.forward();
  // The small offset keeps normalize from a zero vector when the camera looks straight up or down.
  const glm::vec3 right = glm::normalize(glm::cross(fwd, glm::vec3(0, 1, 0)) + glm::vec3(1e-4f, 0, 0));
  const glm::vec3 up = glm::cross(right, fwd);
  const float strength = std::clamp((speedKmh - kLinesKmh) / 100.f, 0.f, 1.f) + (boost_ > 0.f ? 1.f : 0.f);
  // Fractions carry over, so the rate doesn't depend on the frame rate. At 200 km/h strength is
  // 0.5, or 30 lines a second; a surge adds 60 more.
  emitCarry_ += dt * 60.f * strength;
  while (emitCarry_ >= 1.f) {
    emitCarry_ -= 1.f;
    // In a ring around the view, ahead of the camera, rushing past it.
    const float a = 6.2831853f * random();
    const float r = 2.5f + 2.5f * random();
    const glm::vec3 at = eye + fwd * (14.f + 10.f * random()) + (right * std::cos(a) + up * std::sin(a)) * r;
    ps.emit(ParticleKind::SpeedLines, {at, -fwd * 60.f, glm::vec4(1.f, 1.f, 1.f, 0.35f), 0.025f, 0.35f});
  }
}

void DrivingEffects::fireworks(vorn::Runtime& rt, vorn::ParticleSystem& ps, float dt) {
  if (finishLeft_ <= 0.f) return;
  finishLeft_ -= dt;
  nextRocket_ -= dt;
  // Around the finish camera's view (it films the podium, not the line), else the line.
  glm::vec3 eye = finishAt_ + glm::vec3(0, 2, 12), fwd(0, 0, -1);
  // Without an active camera the view set above, 12 units from the finish, is used.
  if (vorn::Camera* cam = vorn::RenderSystem::activeCamera(rt)) {
    eye = cam->transform().position();
    fwd = cam->transform().forward();
  }
  const glm::vec3 right = glm::normalize(glm::cross(fwd, glm::vec3(0, 1, 0)) + glm::vec3(1e-4f, 0, 0));
  // Confetti raining all along, a burst of coloured sparks high up every few tenths of a second.
  for (int i = 0; i < 10; ++i) {
    const glm::vec3 at = eye + fwd * (5.f + 15.f * random()) + right * ((random() - 0.5f) * 16.f) +
                         glm::vec3(0, 5.f + 3.f * random(), 0);
    const glm::vec4 c(0.3f + 0.7f * random(), 0.3f + 0.7f * random(), 0.3f + 0.7f * random(), 1.f);
    ps.emit(ParticleKind::Confetti,
            {at, glm::vec3((random() - 0.5f) * 3.f, -1.5f, (random() - 0.5f) * 3.f), c, 0.1f, 3.f});
  }
  if (nextRocket_ > 0.f) return;
  // At 0.35 seconds apart, the 3.5 seconds hold about ten bursts.
  nextRocket_ = 0.35f;
  const glm::vec3 burst = eye + fwd * (35.f + 15.f * random()) + right * ((random() - 0.5f) * 40.f) +
                          glm::vec3(0, 12.f + 8.f * random(), 0);
  // Drawn once outside the loop, so a burst has a single colour.
  const glm::vec4 c(0.5f + 0.5f * random(), 0.3f + 0.7f * random(), 0.3f + 0.7f * random(), 1.f);
  for (int i = 0; i < 70; ++i) {
    // The offset gives a usable direction even if all three draws are exactly 0.5.
    const glm::vec3 d = glm::normalize(glm::vec3(random() - 0.5f, random() - 0.5f, random() - 0.5f) + glm::vec3(1e-3f));
    ps.emit(ParticleKind::Sparks, {burst, d * (9.f + 3.f * random()), c, 0.1f, 1.1f + 0.4f * random()});
  }
}

void DrivingEffects::drawOverlay(vorn::UiDrawList& ui, glm::vec2 frame) const {
  if (flash_ <= 0.f) return;
  vorn::UiStyle wash;
  // Squared, so the wash goes sooner than the border: at half flash its alpha is 0.075, the
  // border's still 0.3.
  wash.color = glm::vec4(1.f, 0.97f, 0.85f, 0.3f * flash_ * flash_);
  ui.rect(glm::vec2(0.f), frame, wash);
  // The vignette: a wide soft border closing in on the view.
  vorn::UiStyle edge;
  edge.color = glm::vec4(0.f);
  // Sized from the frame height to look alike at any resolution: about 130 wide at 1080.
  edge.borderWidth = frame.y * 0.12f;
  edge.borderColor = glm::vec4(1.f, 0.55f, 0.1f, 0.6f * flash_);
  edge.feather = frame.y * 0.1f;
  ui.rect(glm::vec2(0.f), frame, edge);
}
