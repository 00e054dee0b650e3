#pragma once
// A booster strip's zone: while a "Player" collider is inside, the car is pushed along the
// road up to the design speed of the ramp or loop ahead, so a slow or respawned car still
// makes it.
#include "engine/physics/collider.h"
#include "engine/reflect/type_builder.h"

class Booster : public vorn::Component {
 public:
  /// The design speed pushed up to, m/s.
  float speed = 0.f;
  /// The way the road runs through the zone (horizontal, unit length).
  glm::vec3 direction{0.f, 0.f, -1.f};
  vorn::Ref<vorn::Transform> _player;

  void fixedUpdate() override;
  void onTriggerEnter(vorn::Collider& other) override;
  void onTriggerExit(vorn::Collider& other) override;

  /// Whether the car is inside the zone.
  bool boosting() const { return inside_ > 0; }

  static void describe(vorn::TypeBuilder<Booster>& t);

 private:
  int inside_ = 0;  // "Player" colliders inside: a car may carry more than one
};
