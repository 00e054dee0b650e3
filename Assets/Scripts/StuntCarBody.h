#pragma once
// The look of one roster car, built from its shape and colours when the object wakes: the
// lower body, the cabin with its windows and roof, the wing, lights and four wheels (child
// objects, so they can steer and spin). On a drivable car it also hands the roster's
// handling to the vehicle controller and sizes the collider, before the car first moves,
// and turns the wheels with the simulation.
#include <array>
#include <cstdint>

#include "engine/reflect/type_builder.h"
#include "engine/render/mesh.h"

struct RosterCar;

class StuntCarBody : public vorn::Component {
 public:
  /// Index into the car roster.
  int32_t car = 0;

  void awake() override;
  void update() override;

  /// The body's three custom meshes (lower body, cabin, window band) for a roster car.
  struct Meshes {
    vorn::MeshData body, cabin, glass, roof;
  };
  static Meshes buildMeshes(const RosterCar& car);
  /// Resting height of the wheel centres below the body's middle, for cars not driven.
  static float restingWheelY(const RosterCar& car);

  /// Whether the look was built (a car outside the roster or a missing roster builds none).
  bool built() const { return built_; }
  /// The wheel pivots: front left, front right, rear left, rear right.
  vorn::SceneObject* wheel(int i) const { return wheels_[static_cast<size_t>(i)]; }

  static void describe(vorn::TypeBuilder<StuntCarBody>& t);

 private:
  void build(const RosterCar& car);
  void applyHandling(const RosterCar& car);

  bool built_ = false;
  std::array<vorn::SceneObject*, 4> wheels_{};
  float spin_ = 0.f;
};
