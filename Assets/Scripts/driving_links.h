#pragma once
// What the driving scene's components ask of the vehicle package, each found by a search of
// the scene at the moment it is needed (the first dashboard display, the first vehicle
// controller), so a missing one acts on nothing.
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "vehicle/dashboard.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace driving {

/// Shows or hides the on-screen driving controls of the scene's first dashboard display.
inline void showControls(vorn::Runtime& rt, bool shown) {
  if (auto* d = rt.findFirst<vorn::Dashboard>())
    if (auto* controls = d->controls.get()) controls->setActive(shown);
}
/// Switches the engine of the scene's first vehicle controller on or off.
inline void setEngineRunning(vorn::Runtime& rt, bool running) {
  if (auto* vc = rt.findFirst<vorn::VehicleController>()) vc->setEngineRunning(running);
}
/// Frees the rigid body of the object that carries the scene's first vehicle controller.
inline void releaseCar(vorn::Runtime& rt) {
  if (auto* vc = rt.findFirst<vorn::VehicleController>())
    if (auto* rb = vc->object().getComponent<vorn::Rigidbody>()) rb->setConstraints(vorn::kFreezeNone);
}
/// Sets the package's mobile control scheme (0 buttons, 1 tilt, 2 steering wheel).
inline void setMobileScheme(vorn::Runtime& rt, int scheme) {
  if (auto* m = rt.system<vorn::VehicleManager>()) m->setMobileController(scheme);
}
/// The package's active player vehicle, or nullptr.
inline vorn::VehicleController* activePlayerVehicle(vorn::Runtime& rt) {
  auto* m = rt.system<vorn::VehicleManager>();
  return m ? m->activePlayerVehicle(rt) : nullptr;
}

}  // namespace driving
