#pragma once
// The driving scene's camera behind the player car: it follows the car's heading and the
// road's pitch on springs, looks ahead into drops, never goes into the course (a cast from the
// car to where it wants to be pulls it in before anything solid), widens its view with speed
// and nitrous and shakes on hard landings. Set as the slow-motion camera it films the car from
// the side against the landing ahead. Switching to it from the other camera blends rather than
// cuts, and a respawn fades in with it placed behind the car.
#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class StuntChaseCamera : public vorn::Component {
 public:
  vorn::Ref<vorn::SceneObject> target;     ///< the car followed (only an active one is)
  float distance = 7.f;                    ///< behind the car, along the road's pitch
  float height = 2.3f;                     ///< above it
  float lookHeight = 1.1f;                 ///< the point looked at, above the car
  float followRate = 7.f;                  ///< 1/s: position along and across
  float heightRate = 4.f;                  ///< 1/s: height (softer, so bumps and jumps do not jerk it)
  float turnRate = 4.f;                    ///< 1/s: heading
  float pitchRate = 3.f;                   ///< 1/s: the road's pitch
  float lookAhead = 0.45f;                 ///< share of the view turned down into a drop ahead
  float fieldOfView = 60.f;                ///< degrees at rest
  float speedWiden = 14.f;                 ///< more at the car's top speed
  float nitrousWiden = 8.f;                ///< more with nitrous on
  float snapDistance = 40.f;               ///< a car that jumps further is followed at once
  bool slowMotion = false;                 ///< the side view of a jump, framing the landing
  vorn::Ref<vorn::SceneObject> blendFrom;  ///< the camera this one takes over from smoothly
  float blendTime = 0.6f;                  ///< seconds of real time
  vorn::Ref<vorn::Image> fade;             ///< a screen cover faded out after a respawn
  float fadeTime = 0.45f;

  /// Has been placed at least once since its object was last switched on.
  bool placed() const { return placed_; }
  /// How hard the view shakes now (metres; 0 when still).
  float shake() const { return shake_; }
  /// Places the camera at its resting spot behind the car now.
  void snap();

  void onEnable() override;
  void lateUpdate() override;

  static void describe(vorn::TypeBuilder<StuntChaseCamera>& t);

 private:
  struct Frame;
  Frame frameOf(const vorn::SceneObject& car);
  glm::vec3 wanted(const Frame& f) const;
  glm::vec3 lookAt(const Frame& f) const;
  glm::vec3 clear(const vorn::SceneObject& car, const glm::vec3& from, glm::vec3 to);

  bool placed_ = false;
  glm::vec3 heading_{0.f, 0.f, -1.f};
  float pitch_ = 0.f;
  float drop_ = 0.f;
  glm::vec3 pos_{0.f};
  glm::vec3 lastCar_{0.f};
  int putBacks_ = -1;
  size_t station_ = 0;
  float air_ = 0.f, fallSpeed_ = 0.f;
  float shake_ = 0.f, shakeTime_ = 0.f;
  float fov_ = 60.f;
  float blend_ = 1e9f;
  glm::vec3 blendPos_{0.f};
  glm::quat blendRot_{1.f, 0.f, 0.f, 0.f};
  float blendFov_ = 60.f;
  float fadeLeft_ = 0.f;
};
