#pragma once
// Drives a course headless: the course's collision mesh and zones in a physics world, one
// car of the roster, the reference driver at the wheel, and the zone rules the car's scripts
// follow in the game (finish, checkpoint, fall-off, downforce, air drag, boosters).
#include <functional>
#include <string>
#include <vector>

#include "courses/CourseGeometry.h"
#include "vehicle/car_physics.h"

struct CourseRun {
  bool finished = false;
  float time = 0.f;     ///< seconds to the finish trigger (or until it failed)
  int checkpoints = 0;  ///< checkpoint zones entered
  int slowMotion = 0;   ///< slow-motion zones entered
  int downforce = 0;    ///< downforce zones entered
  int airDrag = 0;      ///< air-drag zones entered
  int boosters = 0;     ///< booster zones entered
  float topKmh = 0.f;
  float highest = -1e9f;         ///< highest point the car reached (m)
  float reached = 0.f;           ///< furthest distance along the course the car got (m)
  float lowestUp = 1.f;          ///< lowest world-up share of the car's up axis while on its wheels (-1: upside down)
  int falls = 0;                 ///< falls the run came back from (respawned behind the edge)
  std::string failure;           ///< why it did not finish, with where
  std::vector<float> launchKmh;  ///< speed at each lip passed
  std::vector<float> touchdown;  ///< metres past each landing's start where the car came down
};

/// Sets the car's controls before each physics step (`step` counts from 0, 120 a second).
using CourseDriver = std::function<void(vorn::CarPhysics& car, int step)>;

/// Drives from `from` (at rest) until the finish, a fall, a roll-over, a stall or `timeLimit`,
/// along `line` (empty: the course's own line for this car, launch speeds included).
CourseRun driveCourse(const CourseGeometry& course, const vorn::CarParams& car, const CoursePose& from, float timeLimit,
                      std::vector<vorn::DrivePoint> line = {});
/// The same with someone else at the wheel. Up to `respawns` falls put the car back at rest
/// where the game's run controller would: its pose a few frames before it last left the ground.
CourseRun driveCourse(const CourseGeometry& course, const vorn::CarParams& car, const CoursePose& from, float timeLimit,
                      const CourseDriver& driver, int respawns = 0);
