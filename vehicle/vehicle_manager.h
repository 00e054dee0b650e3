#pragma once
/// The vehicle package's manager: its settings and the active player vehicle. One per
/// runtime, owned like the other systems; it outlives scene loads, so the settings do too.
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace vorn {

class VehicleController;

/// On-screen control schemes, in their fixed order.
enum class MobileController : int { Buttons = 0, Tilt = 1, SteeringWheel = 2 };

struct VehicleSettings {
  float uiButtonSensitivity = 3.f;  ///< how fast a held control rises, units per second
  float uiButtonGravity = 5.f;      ///< how fast a released control falls back, units per second
  glm::vec3 gravity{0.f, -9.81f, 0.f};
  MobileController mobileController = MobileController::Buttons;
};

class VehicleManager final : public System {
 public:
  /// The manager registered on `runtime`, or nullptr.
  /// Kept for callers written before Runtime::system<T>(); use runtime.system<VehicleManager>().
  static VehicleManager* of(Runtime& runtime) { return runtime.system<VehicleManager>(); }

  VehicleSettings& settings() { return settings_; }
  const VehicleSettings& settings() const { return settings_; }
  /// Sets the on-screen scheme: 0 buttons, 1 tilt, 2 steering wheel. Out-of-range values are
  /// refused (logged) and the scheme stays. It never shows or hides any controls.
  void setMobileController(int scheme);
  int mobileController() const { return static_cast<int>(settings_.mobileController); }
  /// Gravity of the physics world (applied at once when a physics system is there).
  void setGravity(const glm::vec3& g);

  /// The car the player drives: the one set, while it lives and is active, else the first
  /// active vehicle controller of the scene; nullptr when there is none.
  VehicleController* activePlayerVehicle(Runtime& runtime) const;
  void setActivePlayerVehicle(VehicleController* vehicle);

  void beginFrame(Runtime& runtime) override;

 private:
  VehicleSettings settings_;
  Ref<VehicleController> active_;
  glm::vec3 appliedGravity_{0.f, 0.f, 0.f};
  bool gravityApplied_ = false;
};

}  // namespace vorn
