#pragma once
/// The reference driver: follows a course's centre line with throttle, brake, steering and
/// nitrous; slows for turns and crests, hits each ramp lip at the launch speed the line asks
/// for and keeps its hands off while flying. Knows nothing of courses or scene objects.
#include <vector>

#include "vehicle/car_physics.h"

namespace vorn {

/// One point of the line to drive, in order, about a metre or two apart.
struct DrivePoint {
  glm::vec3 position{0.f};  ///< centre of the road surface
  float width = 10.f;       ///< road width there
  float roll = 0.f;         ///< banking, radians; positive raises the right edge
  float speedLimit = 0.f;   ///< m/s cap (0: none); at a lip, the launch speed to reach
  bool air = false;         ///< no road: a gap the car flies over
  bool lip = false;         ///< the last road point before a gap
  bool twisted = false;     ///< on a loop or corkscrew: held at `speedLimit`, no turn or crest reading
};

/// How hard the driver may push; the defaults suit the roster's cars.
struct AutopilotTuning {
  float lateralAccel = 8.f;     ///< m/s² a flat turn may ask of the tyres
  float brakeDecel = 6.f;       ///< m/s² planned for braking
  float lookAhead = 7.f;        ///< m of the steering target at rest
  float lookAheadTime = 0.42f;  ///< s of travel added to it
  float speedMargin = 0.96f;    ///< share of the top speed cruised at
};

/// What the driver does this step.
struct AutopilotCommand {
  CarInput input;
  bool nitrous = false;
};

class Autopilot {
 public:
  Autopilot(std::vector<DrivePoint> line, const CarParams& car, AutopilotTuning tuning = {});

  /// The command for a car at this pose and velocity; call once per physics step.
  AutopilotCommand drive(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
                         bool grounded);
  /// The same read from a simulated car; also applies the command to it.
  AutopilotCommand drive(CarPhysics& car);
  /// Starts tracking from the point nearest `position` (after a respawn or at a checkpoint).
  void relocate(const glm::vec3& position);

  /// Distance along the line of the point the car is at, metres.
  float distance() const;
  /// Length of the whole line.
  float length() const { return s_.empty() ? 0.f : s_.back(); }
  /// Planned speed (m/s) at each point: turns, crests, lips and the braking before them.
  const std::vector<float>& plan() const { return plan_; }
  const std::vector<DrivePoint>& line() const { return line_; }

 private:
  size_t nearest(const glm::vec3& position, size_t from, size_t to) const;
  glm::vec3 pointAt(float s) const;
  float planAhead(float s, float span) const;

  std::vector<DrivePoint> line_;
  std::vector<float> s_;     // horizontal distance along the line
  std::vector<float> plan_;  // m/s
  CarParams car_;
  AutopilotTuning tuning_;
  size_t at_ = 0;
};

}  // namespace vorn
