#include "Assets/Scripts/driving_events.h"

#include "Assets/Scripts/GameAudio.h"

namespace driving_events {

void checkpoint(vorn::Runtime& rt, const glm::vec3&) {
  if (auto* a = GameAudio::of(rt)) a->checkpoint();
}

void finish(vorn::Runtime& rt, const glm::vec3&) {
  if (auto* a = GameAudio::of(rt)) a->finish();
}

void booster(vorn::Runtime& rt, const glm::vec3&) {
  if (auto* a = GameAudio::of(rt)) a->booster();
}

}  // namespace driving_events
