/*
 * Sets the _player body's drag to airDrag when a collider tagged "Player" enters the trigger, and
 * back to the value read in start() when one leaves.
 */
#include "Assets/Scripts/Airdragscript.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"

namespace {
// Null for an empty reference or an object without a Rigidbody; callers then do nothing.
vorn::Rigidbody* bodyOf(const vorn::Ref<vorn::Transform>& t) {
  auto* tr = t.get();
  return tr ? tr->object().getComponent<vorn::Rigidbody>() : nullptr;
}
}  // namespace

void Airdragscript::start() {
  if (auto* rb = bodyOf(_player)) originalDrag = rb->drag();
}

void Airdragscript::onTriggerEnter(vorn::Collider& other) {
  // The tag only gates the change; the body altered is _player's.
  if (!other.compareTag("Player")) return;
  if (auto* rb = bodyOf(_player)) rb->setDrag(airDrag);
}

void Airdragscript::onTriggerExit(vorn::Collider& other) {
  if (!other.compareTag("Player")) return;
  if (auto* rb = bodyOf(_player)) rb->setDrag(originalDrag);
}

void Airdragscript::describe(vorn::TypeBuilder<Airdragscript>& t) {
  t.field("airDrag", &Airdragscript::airDrag);
  t.field("_player", &Airdragscript::_player);
  t.field("originalDrag", &Airdragscript::originalDrag);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Airdragscript>("Airdragscript");
