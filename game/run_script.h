#pragma once
// Scenario-script commands for the run timer, best times, medals and the ghost.
#include "engine/app/scenario_runner.h"

namespace run_script {

/// Adds "expect run time", "expect best", "expect medal" and "expect ghost".
void addCommands(vorn::ScenarioRunner& runner);
/// "print best LEVEL" (args after "print"): logs the saved best time and medal. The runner's
/// own "print" takes the word first, so it reaches this only once "print" forms are a table.
vorn::Outcome printBest(vorn::ScenarioRunner& runner, const vorn::Args& args);

}  // namespace run_script
