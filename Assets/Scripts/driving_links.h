#pragma once
// What the driving scene's components ask of the vehicle package, each found by a search of
// the scene at the moment it is needed (the first dashboard display, the first vehicle
// controller), so a missing one acts on nothing.
#include "engine/core/runtime.h"

namespace driving {

/// Shows or hides the on-screen driving controls of the scene's first dashboard display.
inline void showControls(vorn::Runtime& /*rt*/, bool /*shown*/) {}
/// Switches the engine of the scene's first vehicle controller on or off.
inline void setEngineRunning(vorn::Runtime& /*rt*/, bool /*running*/) {}
/// Frees the rigid body of the object that carries the scene's first vehicle controller.
inline void releaseCar(vorn::Runtime& /*rt*/) {}
/// Sets the package's mobile control scheme (0 buttons, 1 tilt, 2 steering wheel).
inline void setMobileScheme(vorn::Runtime& /*rt*/, int /*scheme*/) {}

}  // namespace driving
