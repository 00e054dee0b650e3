/*
 * Keeps the vehicle settings and the choice of player car. Gravity is only stored when set;
 * beginFrame() hands it to the physics system and tries again each frame until there is one.
 */
#include "vehicle/vehicle_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "vehicle/vehicle_controller.h"

namespace vorn {

void VehicleManager::setMobileController(int scheme) {
  if (scheme < 0 || scheme > static_cast<int>(MobileController::SteeringWheel)) {
    logError("mobile control scheme " + std::to_string(scheme) +
             " does not exist (0 buttons, 1 tilt, 2 steering wheel)");
    return;
  }
  settings_.mobileController = static_cast<MobileController>(scheme);
}

void VehicleManager::setGravity(const glm::vec3& g) {
  settings_.gravity = g;
  gravityApplied_ = false;
}

VehicleController* VehicleManager::activePlayerVehicle(Runtime& runtime) const {
  // An inactive car is passed over, not forgotten: it is the player's again once active.
  if (VehicleController* v = active_.get(); v && v->isActiveAndEnabled()) return v;
  return runtime.findFirst<VehicleController>();
}

void VehicleManager::setActivePlayerVehicle(VehicleController* vehicle) { active_ = vehicle; }

void VehicleManager::beginFrame(Runtime& runtime) {
  // The comparison also catches gravity written straight through settings(), which doesn't clear
  // the flag.
  if (gravityApplied_ && appliedGravity_ == settings_.gravity) return;
  if (PhysicsSystem* p = runtime.system<PhysicsSystem>()) {
    p->setGravity(settings_.gravity);
    appliedGravity_ = settings_.gravity;
    gravityApplied_ = true;
  }
}

}  // namespace vorn
