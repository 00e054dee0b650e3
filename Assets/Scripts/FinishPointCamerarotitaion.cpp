#include "Assets/Scripts/FinishPointCamerarotitaion.h"

#include "engine/core/runtime.h"

void FinishPointCamerarotitaion::update() {
  auto& tr = transform();
  const float angle = glm::radians(cameraspeed * runtime().time().deltaTime);
  // About the object's own up axis: a local rotation applied on the right.
  tr.setLocalRotation(glm::normalize(tr.localRotation() * glm::angleAxis(angle, vorn::kUp)));
}

void FinishPointCamerarotitaion::describe(vorn::TypeBuilder<FinishPointCamerarotitaion>& t) {
  t.field("cameraspeed", &FinishPointCamerarotitaion::cameraspeed);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<FinishPointCamerarotitaion>("FinishPointCamerarotitaion");
