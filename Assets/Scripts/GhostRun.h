#pragma once
// A recorded run driven again, once, in a private physics world built like the course's:
// the same solid pieces in the same order and a copy of the player's car body. Keeps the
// car's pose after every step, so a ghost costs a lookup a frame, and tells whether the
// run still reaches the finish it recorded.
#include <optional>
#include <string>
#include <vector>

#include "Assets/Scripts/RunRecord.h"

/// What a replay needs of the player's car body: its shapes, mass and drag, and its handling.
struct GhostCarBody {
  std::vector<vorn::ShapePart> parts;
  float mass = 1.f;
  glm::vec3 centerOfMass{0.f};
  float drag = 0.f, angularDrag = 0.f, friction = 0.6f;
  bool useGravity = true;
  vorn::CarParams params;

  static GhostCarBody of(const vorn::PhysicsBody& body, const vorn::CarParams& params);
};

class GhostRun {
 public:
  struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  };

  /// Drives `record` with a copy of `car` among the solid bodies of `world` (the game's).
  /// Nothing when it no longer finishes as recorded; `error` then says how it differs.
  static std::optional<GhostRun> simulate(const RunRecord& record, const vorn::PhysicsWorld& world,
                                          const GhostCarBody& car, std::string& error);
  /// Whether the game showed its slow-motion camera at each step (poses()[k + 1]).
  const std::vector<bool>& slowMotion() const { return slow_; }

  /// poses()[0] is the release, poses()[k] the pose after step k.
  const std::vector<Pose>& poses() const { return poses_; }
  /// The pose `steps` steps after the release (fractions blend two steps); the last one after the end.
  Pose at(double steps) const;

 private:
  std::vector<Pose> poses_;
  std::vector<bool> slow_;
};
