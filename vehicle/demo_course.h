#pragma once
/// A headless test course: a straight, a curved ramp, a gap, a landing hill that follows the
/// flight of a car leaving the ramp at about 150 km/h, then a run-out with the finish. Forward is -z;
/// distances along the course are metres from z = 0. Full throttle from the start brings the
/// default car to the ramp at about that speed.
#include <vector>

#include "engine/physics/physics_world.h"

namespace vorn {

/// A stretch whose slope (rise per metre) changes evenly from `slope0` to `slope1`.
struct CourseSegment {
  float s0, s1;  ///< along the course (towards -z)
  float h0;      ///< surface height at s0
  float slope0, slope1;
  float heightAt(float s) const;
  float endHeight() const { return heightAt(s1); }
};

struct DemoCourse {
  std::vector<CourseSegment> segments;
  float width = 14.f;
  TriangleMeshData mesh;
  glm::vec3 start{0.f};         ///< car start, on the road, facing -z
  glm::vec3 finishCenter{0.f};  ///< finish zone ("complete")
  glm::vec3 finishHalfExtents{0.f};
  glm::vec3 pitCenter{0.f};  ///< zone under the gap ("exit")
  glm::vec3 pitHalfExtents{0.f};
  float rampLip = 0.f;       ///< s where the ramp ends
  float landingStart = 0.f;  ///< s where the landing slope begins
  float end = 0.f;           ///< s of the course's far end

  /// Surface height at distance s, or a very low value over the gap.
  float heightAt(float s) const;
};

/// Builds the course mesh with about `step` metres per row and `across` cells per row;
/// the defaults give about 20,700 triangles.
DemoCourse makeDemoCourse(float step = 1.f, int across = 22);

}  // namespace vorn
