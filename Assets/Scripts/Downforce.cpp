#include "Assets/Scripts/Downforce.h"

#include "engine/core/scene_object.h"

void Downforce::start() {
  carController = object().getComponent<vorn::VehicleController>();
  if (auto* c = carController.get()) originalDownforceModifier = c->downforce();
}

void Downforce::onTriggerEnter(vorn::Collider& other) {
  if (!other.compareTag("downF")) return;
  if (auto* c = carController.get()) c->setDownforce(collisionDownforce);
}

void Downforce::onTriggerExit(vorn::Collider& other) {
  if (!other.compareTag("downF")) return;
  if (auto* c = carController.get()) c->setDownforce(defaultDownforce);
}

void Downforce::onDestroy() {
  if (auto* c = carController.get()) c->setDownforce(originalDownforceModifier);
}

void Downforce::describe(vorn::TypeBuilder<Downforce>& t) {
  // The two fixed values are not editor data; only the code's own state is listed.
  t.field("carController", &Downforce::carController);
  t.field("originalDownforceModifier", &Downforce::originalDownforceModifier);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Downforce>("Downforce");
