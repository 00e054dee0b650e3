#pragma once
// A run as the car drove it: the controls of every fixed step from the release, the moves
// the game made to the car between steps (respawns, resets, the boosters' pushes), the car's
// exact state at the release and a checksum of the finish. Replaying the steps through the
// same vehicle code gives back the same run bit for bit; a record that no longer does
// (tuning changed since) is told by its checksum.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "vehicle/car_physics.h"

/// What the car was given before one fixed step.
struct RunStep {
  vorn::CarInput input;
  float downforce = 0.f;
  float drag = 0.f;
  bool nitrous = false;
  bool engineRunning = true;
  uint8_t constraints = 0;
  bool slowMotion = false;  ///< the game was in a slow-motion zone (for the replay's camera)
  bool operator==(const RunStep&) const = default;
};

/// A move the game made to the car between two steps.
struct RunEvent {
  enum class Kind : uint8_t {
    Respawn,  ///< velocity zeroed, then put at `position`/`rotation` (a fall)
    Place,    ///< put at `position`/`rotation`, velocity kept (a checkpoint reset)
    Push,     ///< a force of `position` for one step and a turn to `rotation` (the reset button)
    Boost,    ///< a booster strip's push: along the road's way `position`, up to `speed` m/s
  };
  uint32_t beforeStep = 0;  ///< index of the step it came before
  Kind kind = Kind::Respawn;
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  float speed = 0.f;  ///< Boost: the design speed
  bool operator==(const RunEvent&) const = default;
};

struct RunRecord {
  static constexpr float kStep = 1.f / 120.f;  ///< the fixed step the records are made in

  int level = 0;               ///< 0..19
  int car = 0;                 ///< roster index
  vorn::BodySnapshot start;    ///< the car's body at the release
  float startSteer = 0.f;      ///< its front wheels' angle then
  std::vector<RunStep> steps;  ///< the finish came at the end of the last one
  std::vector<RunEvent> events;
  uint64_t finish = 0;  ///< finishChecksum() of the finishing step

  /// Seconds from the release to the finish.
  double seconds() const { return static_cast<double>(steps.size()) / 120.0; }

  /// The stored form: a small header, the deflated steps and events, a CRC of it all.
  std::string encode() const;
  /// Reads a stored record; on damage returns nothing and says what is wrong.
  static std::optional<RunRecord> decode(const std::string& bytes, std::string& error);

  /// Checksum of a finish: the step count and the car's exact pose after the last step.
  static uint64_t finishChecksum(size_t steps, const glm::vec3& position, const glm::quat& rotation);
};
