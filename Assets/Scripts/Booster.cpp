#include "Assets/Scripts/Booster.h"

#include "Assets/Scripts/RunTimer.h"
#include "courses/CourseGeometry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"

void Booster::fixedUpdate() {
  if (inside_ <= 0) return;
  auto* tr = _player.get();
  auto* rb = tr ? tr->object().getComponent<vorn::Rigidbody>() : nullptr;
  if (!rb || rb->isKinematic() || !tr->object().activeInHierarchy()) return;
  rb->setVelocity(boostedVelocity(rb->velocity(), direction, speed, runtime().time().fixedDeltaTime));
  // The run's record keeps the push, so its replays make it too.
  if (auto* timer = RunTimer::instance.get()) timer->noteBoost(tr->object(), direction, speed);
}

namespace {
// Whether `other` belongs to the car this booster pushes (its own object or a child of it).
bool ofCar(vorn::Collider& other, const vorn::Ref<vorn::Transform>& car) {
  const vorn::Transform* tr = car.get();
  if (!tr || !other.compareTag("Player")) return false;
  for (const vorn::SceneObject* o = &other.object(); o; o = o->parent())
    if (o == &tr->object()) return true;
  return false;
}
}  // namespace

void Booster::onTriggerEnter(vorn::Collider& other) {
  if (ofCar(other, _player)) ++inside_;
}

void Booster::onTriggerExit(vorn::Collider& other) {
  if (ofCar(other, _player) && inside_ > 0) --inside_;
}

void Booster::describe(vorn::TypeBuilder<Booster>& t) {
  t.field("speed", &Booster::speed);
  t.field("direction", &Booster::direction);
  t.field("_player", &Booster::_player);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Booster>("Booster");
