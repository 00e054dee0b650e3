#pragma once
// A recorded run driven again, once, in a private physics world built like the course's:
// the same solid pieces in the same order and a copy of the player's car body. Keeps the
// car's pose after every step, so a ghost costs a lookup a frame, and tells whether the
// run still reaches the finish it recorded.
#include <optional>
#include <string>
#include <vector>

#include "Assets/Scripts/RunRecord.h"

class GhostRun {
 public:
  struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  };

  /// Drives `record` with `car` (a body of the game's world, for its shapes, mass and drag)
  /// among the solid bodies of `world`. Nothing when it no longer finishes as recorded;
  /// `error` then says how it differs.
  static std::optional<GhostRun> simulate(const RunRecord& record, const vorn::PhysicsWorld& world,
                                          const vorn::PhysicsBody& car, const vorn::CarParams& params,
                                          std::string& error);

  /// poses()[0] is the release, poses()[k] the pose after step k.
  const std::vector<Pose>& poses() const { return poses_; }
  /// The pose `steps` steps after the release (fractions blend two steps); the last one after the end.
  Pose at(double steps) const;

 private:
  std::vector<Pose> poses_;
};
