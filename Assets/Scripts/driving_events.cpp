/*
 * Passes each moment of a run to the sound, the effects and, at the finish, the celebration. Each
 * listener is looked up at the moment of the call, so a missing one is skipped and the others
 * still answer.
 */
#include "Assets/Scripts/driving_events.h"

#include "Assets/Scripts/CelebrationVorn.h"
#include "Assets/Scripts/DrivingEffects.h"
#include "Assets/Scripts/GameAudio.h"

namespace driving_events {

void checkpoint(vorn::Runtime& rt, const glm::vec3&) {
  if (auto* a = GameAudio::of(rt)) a->checkpoint();
}

void finish(vorn::Runtime& rt, const glm::vec3& where) {
  if (auto* a = GameAudio::of(rt)) a->finish();
  if (auto* e = DrivingEffects::of(rt)) e->finish(where);
  if (auto* c = rt.findFirst<CelebrationVorn>()) c->celebrate();
}

void booster(vorn::Runtime& rt, const glm::vec3&) {
  if (auto* a = GameAudio::of(rt)) a->booster();
  if (auto* e = DrivingEffects::of(rt)) e->booster();
}

}  // namespace driving_events
