#include "Assets/Scripts/NosVorn.h"

#include "Assets/Scripts/driving_links.h"
#include "engine/core/runtime.h"

float NosVorn::Sensitivity() const {
  auto* m = runtime().system<vorn::VehicleManager>();
  return m ? m->settings().uiButtonSensitivity : 0.f;
}

float NosVorn::Gravity() const {
  auto* m = runtime().system<vorn::VehicleManager>();
  return m ? m->settings().uiButtonGravity : 0.f;
}

void NosVorn::awake() {
  button = object().getComponent<vorn::Button>();
  slider = object().getComponent<vorn::Slider>();
}

void NosVorn::release() {
  input = 0.f;
  pressing = false;
  if (auto* s = slider.get()) s->setValue(0.f);
}

void NosVorn::onEnable() { release(); }

// A control hidden while held (the pause panel hides the HUD) never hears its finger lift, so
// the boost would run on after the resume; a held control lets go of it here.
void NosVorn::onDisable() {
  if (pressing) StopNos();
  release();
}

void NosVorn::onPointerDown(const vorn::PointerEvent&) {
  pressing = true;
  Nos();
}

void NosVorn::onPointerUp(const vorn::PointerEvent&) {
  pressing = false;
  StopNos();
}

void NosVorn::Nos() {
  if (auto* v = driving::activePlayerVehicle(runtime())) v->setNitrous(true);
}

void NosVorn::StopNos() {
  if (auto* v = driving::activePlayerVehicle(runtime()); v && v->nitrous()) v->setNitrous(false);
}

// After every component's update, so the ramp sees this frame's presses.
void NosVorn::lateUpdate() {
  auto* b = button.get();
  auto* s = slider.get();
  if (b && !b->interactable) {
    pressing = false;
    input = 0.f;
    return;
  }
  if (s && !s->interactable) {
    pressing = false;
    input = 0.f;
    s->setValue(0.f);
    return;
  }
  const float dt = runtime().time().deltaTime;
  if (s) {
    input = pressing ? s->value() : 0.f;
    s->setValue(input);
  } else if (pressing) {
    input += Sensitivity() * dt;
  } else {
    input -= Gravity() * dt;
  }
  input = input < 0.f ? 0.f : (input > 1.f ? 1.f : input);
}

void NosVorn::describe(vorn::TypeBuilder<NosVorn>& t) {
  t.field("button", &NosVorn::button);
  t.field("slider", &NosVorn::slider);
  t.field("input", &NosVorn::input);
  t.field("pressing", &NosVorn::pressing);
  t.handler("Nos", &NosVorn::Nos);
  t.handler("StopNos", &NosVorn::StopNos);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<NosVorn>("NosVorn");
