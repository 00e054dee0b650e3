#pragma once
// Scenario-script words for a fair run: the beginner at the wheel, and checks that the car
// stands on the road and the camera sees it clear.
//
//   drive beginner DELAY     (up held, steering back to the middle, DELAY frames late)
//   expect car on road       (grounded, its middle over the road inside the edges)
//   expect camera clear      (nothing solid between car and camera; camera above the road)
#include "engine/app/scenario_runner.h"

namespace fair_run_script {

vorn::Outcome driveBeginner(vorn::Runtime& rt, int reactionFrames);
vorn::Outcome expectCarOnRoad(vorn::Runtime& rt);
vorn::Outcome expectCameraClear(vorn::Runtime& rt);

/// Adds the words above to `runner`, over the driving words already there.
void addCommands(vorn::ScenarioRunner& runner);

}  // namespace fair_run_script
