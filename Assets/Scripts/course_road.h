#pragma once
// Where a car is on the shown course's road, and where it may safely be put back on it. Pure
// maths over the course's stations, shared by the run controller, the chase camera, the
// scenario words and the tests.
#include <cstddef>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class CourseGeometry;

namespace course_road {

/// A point of the road between two stations, with its frame.
struct RoadPoint {
  size_t station = 0;                 ///< the nearer station
  float s = 0.f;                      ///< distance along the course
  glm::vec3 center{0.f};              ///< road surface on the centre line
  glm::vec3 forward{0.f, 0.f, -1.f};  ///< along the road, pitched with its slope
  glm::vec3 lateral{1.f, 0.f, 0.f};   ///< across the surface to the right, banking included
  float yaw = 0.f;
  float width = 12.f;
  float across = 0.f;  ///< the asked point's offset from the centre line, + right
  bool air = false;    ///< over a gap (the surface is the line from lip to landing)
  /// Surface normal.
  glm::vec3 up() const { return glm::normalize(glm::cross(lateral, forward)); }
  /// Surface height under a point `x` metres across (clamped to the road's edges).
  glm::vec3 surface(float x) const;
  /// How far `p` lies above the surface, along its up: inside a loop "above" may be downwards.
  float above(const glm::vec3& p) const { return glm::dot(p - surface(across), up()); }
};

/// The station nearest `p`: first among a few around `hint` (the car moves a little each
/// frame), over the whole course when none there is close.
size_t nearestStation(const CourseGeometry& g, const glm::vec3& p, size_t hint);
/// The road under or beside `p`, near station `hint`.
RoadPoint locate(const CourseGeometry& g, const glm::vec3& p, size_t hint);

/// How far inside its edges a car is put back, metres from the edge to the car's middle.
inline constexpr float kEdgeMargin = 2.5f;

/// A pose a car may be put back at with no speed: on the road surface a little way up, inside
/// the edges by kEdgeMargin, upright on the surface, facing along the road. It keeps where
/// along the course `wanted` lies, except off a landing's front edge (on along the landing it
/// had reached) and where a car at rest would not stay or could not go on: on a ramp or over
/// its gap, a mega ramp, a loop, a corkscrew, a wall ride or road too steep or banked. From
/// there it goes back before the piece and the booster leading into it.
struct Placement {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  size_t station = 0;
};
Placement safePlacement(const CourseGeometry& g, const glm::vec3& wanted, size_t hint);

/// Whether a car at `p` has its middle over the road of `at`, inside the edges (`margin` in).
bool insideEdges(const RoadPoint& at, float margin = 0.f);

}  // namespace course_road
