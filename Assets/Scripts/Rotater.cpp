#include "Assets/Scripts/Rotater.h"

#include "engine/core/runtime.h"
#include "engine/core/transform.h"

void Rotater::update() {
  vorn::Transform& t = transform();
  t.setLocalRotation(t.localRotation() * vorn::quatFromEuler({0.f, 0.f, Speed * runtime().time().deltaTime}));
}

void Rotater::describe(vorn::TypeBuilder<Rotater>& t) { t.field("Speed", &Rotater::Speed); }

// Registered next to the class: scene files find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Rotater>("Rotater");
