/*
 * Reads the saved car choice and leaves at most one entry of the display list visible.
 */
#include "Assets/Scripts/vornSpawnSc.h"

#include "Assets/Scripts/pref_keys.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

void vornSpawnSc::FinishPointCars() {
  current_stuntIndex = runtime().prefs().getInt(prefkeys::kCurrentStuntCar);
  // Hiding everything first means an index outside the list shows no car: with three entries, a
  // saved 3 or -1 leaves them all hidden.
  for (auto& r : EndCar)
    if (auto* o = r.get()) o->setActive(false);
  if (current_stuntIndex >= 0 && static_cast<size_t>(current_stuntIndex) < EndCar.size())
    if (auto* o = EndCar[static_cast<size_t>(current_stuntIndex)].get()) o->setActive(true);
}

void vornSpawnSc::describe(vorn::TypeBuilder<vornSpawnSc>& t) {
  t.field("EndCar", &vornSpawnSc::EndCar);
  t.field("current_stuntIndex", &vornSpawnSc::current_stuntIndex);
  t.handler("FinishPointCars", &vornSpawnSc::FinishPointCars);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<vornSpawnSc>("vornSpawnSc");
