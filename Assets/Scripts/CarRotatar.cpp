#include "Assets/Scripts/CarRotatar.h"

#include "engine/core/runtime.h"
#include "engine/core/transform.h"

void CarRotatar::update() {
  vorn::Transform& t = transform();
  t.setLocalRotation(t.localRotation() * vorn::quatFromEuler({0.f, Speed * runtime().time().deltaTime, 0.f}));
}

void CarRotatar::describe(vorn::TypeBuilder<CarRotatar>& t) { t.field("Speed", &CarRotatar::Speed); }

// Registered next to the class: scene files find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<CarRotatar>("CarRotatar");
