#pragma once
// Scenario-script commands for the run timer, best times, medals and the ghost.
#include "engine/app/scenario_runner.h"

namespace run_script {

/// Adds "expect run time", "expect best", "expect medal", "expect ghost" and "print best".
void addCommands(vorn::ScenarioRunner& runner);
/// "print best LEVEL" (the words after "print best"): prints the saved best time and its
/// medal ("0:22.40 author"), or "(missing)".
vorn::Outcome printBest(vorn::ScenarioRunner& runner, const vorn::Args& args);

}  // namespace run_script
