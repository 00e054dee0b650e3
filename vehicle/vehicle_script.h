#pragma once
/// Scenario-script words for driving: commands that steer the player car and expectations
/// that read it. Each is a plain function over the runtime and the words after its name.
///
///   drive throttle 1 steer 0 brake 0 handbrake 0 nitro 0   (held until changed)
///   drive autopilot                                          (the reference driver, on the shown course's line)
///   drive off                                                (the player drives again)
///   car pose X Y Z YAW | car velocity X Y Z | teleport TAG
///   expect car speed > 140 | expect car grounded | expect car position == X Y Z [TOL]
///   expect car rotation == X Y Z [TOL] | expect drag ADDRESS OP V | expect downforce OP V
///   expect nitro on|off | expect scheme OP N | expect constraints all|none [ADDRESS]
///   expect kinematic ADDRESS [true|false]
#include "engine/app/scenario_runner.h"

namespace vorn {

class VehicleController;

namespace vehicle_script {

/// The car the scripts drive: the package's active player vehicle.
VehicleController* playerCar(Runtime& rt);

Outcome drive(Runtime& rt, const Args& words);
/// "pose X Y Z YAW" or "velocity X Y Z".
Outcome car(Runtime& rt, const Args& words);
Outcome teleport(Runtime& rt, const Args& words);

/// Expectations: "speed OP V", "grounded [true|false]", "position|rotation == X Y Z [TOL]".
Outcome expectCar(Runtime& rt, const Args& words);
/// ADDRESS names the object with the rigid body; the runner resolves it.
Outcome expectDrag(ScenarioRunner& runner, const Args& words);
Outcome expectDownforce(Runtime& rt, const Args& words);
Outcome expectNitro(Runtime& rt, const Args& words);
Outcome expectScheme(Runtime& rt, const Args& words);
Outcome expectConstraints(ScenarioRunner& runner, const Args& words);
Outcome expectKinematic(ScenarioRunner& runner, const Args& words);

}  // namespace vehicle_script

/// Adds every driving command and expectation to `runner`.
void addVehicleScriptCommands(ScenarioRunner& runner);

}  // namespace vorn
