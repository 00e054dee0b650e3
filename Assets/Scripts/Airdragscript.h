#pragma once
// A zone that gives the driven car another linear drag while a "Player" collider is inside.
#include "engine/physics/collider.h"
#include "engine/reflect/type_builder.h"

class Airdragscript : public vorn::Component {
 public:
  float airDrag = 0.f;
  vorn::Ref<vorn::Transform> _player;

  void start() override;
  void onTriggerEnter(vorn::Collider& other) override;
  void onTriggerExit(vorn::Collider& other) override;

  static void describe(vorn::TypeBuilder<Airdragscript>& t);

 private:
  float originalDrag = 0.f;
};
