#pragma once
// Moments of a run that the sound and the effects both answer. The course's zones and the
// run controller call these; each reaches whatever listens on the runtime.
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace driving_events {

/// The car entered a checkpoint zone at `where`.
void checkpoint(vorn::Runtime& rt, const glm::vec3& where);
/// The car crossed the finish at `where`.
void finish(vorn::Runtime& rt, const glm::vec3& where);
/// A booster zone fired under the car at `where`.
void booster(vorn::Runtime& rt, const glm::vec3& where);

}  // namespace driving_events
