#pragma once
// What a run looks like beyond the cars and the course: nitrous flames, tyre smoke and skid
// marks, dust on landings and off the road, sparks on rails, speed lines, the booster's
// flash and the finish fireworks. It reads the player car each frame and feeds the engine's
// particle system; the flash is drawn over the interface.
#include "engine/core/runtime.h"
#include "engine/render/particles.h"
#include "engine/render/ui_draw.h"
#include "vehicle/vehicle_controller.h"

class DrivingEffects final : public vorn::System {
 public:
  static DrivingEffects* of(vorn::Runtime& runtime);

  void booster();
  void finish(const glm::vec3& where);

  /// The booster's flash and vignette, 0..1 (fades over half a second).
  float flash() const { return flash_; }
  /// Speed lines are streaming (high speed or a booster surge).
  bool speedLines() const { return lines_; }
  /// Draws the flash over everything (a render-system overlay).
  void drawOverlay(vorn::UiDrawList& ui, glm::vec2 frame) const;
  /// Whether a wheel standing on `ground` is off the road, on dirt that raises dust.
  static bool offRoad(vorn::Runtime& rt, const vorn::PhysicsBody* ground);

  void afterRoutines(vorn::Runtime& rt) override;
  void sceneLoaded(vorn::Runtime&, int) override;

 private:
  void carEffects(vorn::Runtime& rt, vorn::ParticleSystem& ps, vorn::VehicleController& vc, float dt);
  void streamLines(vorn::Runtime& rt, vorn::ParticleSystem& ps, float speedKmh, float dt);
  void fireworks(vorn::Runtime& rt, vorn::ParticleSystem& ps, float dt);
  float random();  // 0..1, a fixed sequence so runs repeat

  uint32_t seed_ = 12345u;
  vorn::Ref<vorn::VehicleController> car_;
  float air_ = 0.f, fall_ = 0.f;
  float flash_ = 0.f;
  float boost_ = 0.f;  // seconds of surge left
  bool lines_ = false;
  float emitCarry_ = 0.f;
  // Finish fireworks: where, and how long they still go on.
  glm::vec3 finishAt_{0.f};
  float finishLeft_ = 0.f, nextRocket_ = 0.f;
  std::array<glm::vec3, 4> lastWheel_{};
  std::array<bool, 4> hadWheel_{};
};
