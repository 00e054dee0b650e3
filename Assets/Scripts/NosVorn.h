#pragma once
// The on-screen nitrous control: held, the active player vehicle's nitrous is on; its input
// ramps with the package's button sensitivity and gravity (or follows a slider).
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class NosVorn : public vorn::Component {
 public:
  float input = 0.f;
  bool pressing = false;

  /// The package's on-screen button sensitivity and gravity, units per second.
  float Sensitivity() const;
  float Gravity() const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onPointerDown(const vorn::PointerEvent& event) override;
  void onPointerUp(const vorn::PointerEvent& event) override;
  bool receivesPointer() const override { return true; }
  void lateUpdate() override;

  void Nos();
  void StopNos();

  static void describe(vorn::TypeBuilder<NosVorn>& t);

 private:
  void release();

  vorn::Ref<vorn::Button> button;
  vorn::Ref<vorn::Slider> slider;
};
