/*
 * Picks one car out of parallel lists by a saved index and keeps the others in that list switched
 * off. start() reads the car and level indices from the preferences and shows the drivable car.
 * FinishPointCars() reads the car index again and places the matching display car on the level's
 * marker; stuntAllcars() then hides the drivable car by the same index.
 */
#include "Assets/Scripts/StuntModels.h"

#include "Assets/Scripts/pref_keys.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

vorn::Ref<StuntModels> StuntModels::instaSM;

namespace {
// Null for an index outside the list, so a stale saved index selects nothing. The casts are
// reached only after negatives are ruled out.
vorn::SceneObject* entry(const std::vector<vorn::Ref<vorn::SceneObject>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].get();
}
// Exactly one entry stays active: all off, then the chosen one on.
void selectOnly(const std::vector<vorn::Ref<vorn::SceneObject>>& list, int index) {
  for (auto& r : list)
    if (auto* o = r.get()) o->setActive(false);
  if (auto* o = entry(list, index)) o->setActive(true);
}
}  // namespace

void StuntModels::start() {
  // The first instance keeps the static reference; another takes it only while it is null.
  if (!instaSM.get()) instaSM = this;
  auto& prefs = runtime().prefs();
  current_stuntIndex = prefs.getInt(prefkeys::kCurrentStuntCar);
  cubeindex = prefs.getInt(prefkeys::kStuntLevel);
  selectOnly(carModels, current_stuntIndex);
}

void StuntModels::FinishPointCars() {
  current_stuntIndex = runtime().prefs().getInt(prefkeys::kCurrentStuntCar);
  selectOnly(EndCar, current_stuntIndex);
  vorn::SceneObject* marker = entry(cubearry, cubeindex);
  if (marker) marker->setActive(true);
  vorn::SceneObject* car = entry(EndCar, current_stuntIndex);
  // Selection and marker are already switched by now, so a missing partner skips only the
  // placement.
  if (!car || !marker) return;
  car->transform().setPosition(marker->transform().position());
  car->transform().setRotation(marker->transform().rotation());
}

void StuntModels::stuntAllcars() {
  if (auto* o = entry(carModels, current_stuntIndex)) o->setActive(false);
}

void StuntModels::describe(vorn::TypeBuilder<StuntModels>& t) {
  t.staticField("instaSM", &StuntModels::instaSM);
  t.field("current_stuntIndex", &StuntModels::current_stuntIndex);
  t.field("cubeindex", &StuntModels::cubeindex);
  t.field("carModels", &StuntModels::carModels);
  t.field("EndCar", &StuntModels::EndCar);
  t.field("cubearry", &StuntModels::cubearry);
  t.field("Maincamera", &StuntModels::Maincamera);
  t.field("fanishPointanimationcamera", &StuntModels::fanishPointanimationcamera);
  t.handler("FinishPointCars", &StuntModels::FinishPointCars);
  t.handler("stuntAllcars", &StuntModels::stuntAllcars);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntModels>("StuntModels");
