#include "Assets/Scripts/CarStatBars.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "courses/CarRoster.h"
#include "courses/CarTrial.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

float CarStatBars::share(float value, float worst, float best, float floor) {
  if (!(std::abs(best - worst) > 1e-6f)) return 1.f;
  const float t = std::clamp((value - worst) / (best - worst), 0.f, 1.f);
  return floor + (1.f - floor) * t;
}

void CarStatBars::awake() {
  const CarRoster* roster = CarRoster::game();
  if (!roster) return;
  const RosterCar* entry = roster->car(car);
  if (!entry) {
    vorn::logError(object().path() + ": CarStatBars: car: " + std::to_string(car) + " is not in the roster");
    return;
  }
  // Against the roster's range: the best car fills its bars, the weakest shows `floor`.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float topLo = kInf, topHi = -kInf, nosLo = kInf, nosHi = -kInf, gripLo = kInf, gripHi = -kInf;
  for (int i = 0; i < int(roster->cars().size()); ++i) {
    const CarFigures f = *gameCarFigures(i);
    topLo = std::min(topLo, f.topSpeedKmh), topHi = std::max(topHi, f.topSpeedKmh);
    // Quicker is better: a shorter 0-100 with the nitrous fills more.
    nosLo = std::min(nosLo, -f.nitrousZeroToHundredS), nosHi = std::max(nosHi, -f.nitrousZeroToHundredS);
    const float grip = roster->cars()[size_t(i)].handling.grip;
    gripLo = std::min(gripLo, grip), gripHi = std::max(gripHi, grip);
  }
  const CarFigures mine = *gameCarFigures(car);
  setFill(speedFill.get(), share(mine.topSpeedKmh, topLo, topHi, floor));
  setFill(nitroFill.get(), share(-mine.nitrousZeroToHundredS, nosLo, nosHi, floor));
  setFill(gripFill.get(), share(entry->handling.grip, gripLo, gripHi, floor));
}

void CarStatBars::setFill(vorn::SceneObject* fill, float s) const {
  vorn::RectTransform* rect = fill ? fill->rectTransform() : nullptr;
  if (!rect) return;
  // The track is centred where the fill's left edge starts when it is full.
  const float left = rect->anchoredPosition.x - rect->sizeDelta.x * 0.5f;
  const float width = trackWidth * s;
  rect->sizeDelta.x = width;
  rect->anchoredPosition.x = left + width * 0.5f;
}

void CarStatBars::describe(vorn::TypeBuilder<CarStatBars>& t) {
  t.field("car", &CarStatBars::car);
  t.field("speedFill", &CarStatBars::speedFill);
  t.field("gripFill", &CarStatBars::gripFill);
  t.field("nitroFill", &CarStatBars::nitroFill);
  t.field("trackWidth", &CarStatBars::trackWidth);
  t.field("floor", &CarStatBars::floor);
}

// Registered next to the class: scene files find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<CarStatBars>("CarStatBars");
