#pragma once
// Scenario-script words for what a player hears and sees: the engine voice, the music,
// effect particles, the language, and a stand-in for the booster zone.
#include "engine/app/scenario_runner.h"

namespace vornstunt {

void addFeedbackScriptCommands(vorn::ScenarioRunner& runner);

}  // namespace vornstunt
