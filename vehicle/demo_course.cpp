#include "vehicle/demo_course.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace vorn {

float CourseSegment::heightAt(float s) const {
  const float u = s - s0;
  return h0 + slope0 * u + (slope1 - slope0) / (2.f * (s1 - s0)) * u * u;
}

float DemoCourse::heightAt(float s) const {
  for (const CourseSegment& g : segments)
    if (s >= g.s0 && s <= g.s1) return g.heightAt(s);
  return -1000.f;
}

DemoCourse makeDemoCourse(float step, int across) {
  DemoCourse c;
  // Straight; ramp curving up to 15° (radius about 150 m) to 5.36 m; 50 m gap; landing hill
  // 1.5 m under the flight path of a 150 km/h car, easing out to the flat; run-out.
  const float lip = std::tan(glm::radians(15.f));
  c.segments = {{0.f, 95.f, 0.f, 0.f, 0.f}, {95.f, 135.f, 0.f, 0.f, lip}, {185.f, 220.f, 9.8f, -0.03f, -0.238f}};
  const CourseSegment& hill = c.segments.back();
  const float ease = 2.f * hill.endHeight() / 0.238f;
  c.segments.push_back({220.f, 220.f + ease, hill.endHeight(), -0.238f, 0.f});
  c.segments.push_back({220.f + ease, 520.f, 0.f, 0.f, 0.f});
  c.rampLip = 135.f;
  c.landingStart = 185.f;
  c.end = 520.f;
  step = step > 0.05f ? step : 0.05f;
  across = across > 0 ? across : 1;
  for (const CourseSegment& g : c.segments) {
    const int rows = std::max(1, static_cast<int>(std::lround((g.s1 - g.s0) / step)));
    const uint32_t base = static_cast<uint32_t>(c.mesh.vertices.size());
    for (int r = 0; r <= rows; ++r) {
      const float s = g.s0 + (g.s1 - g.s0) * r / rows;
      const float h = g.heightAt(s);
      for (int k = 0; k <= across; ++k) c.mesh.vertices.push_back({-c.width / 2 + c.width * k / across, h, -s});
    }
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < across; ++k) {
        const uint32_t i = base + r * (across + 1) + k, j = i + across + 1;
        // Counter-clockwise seen from above, so faces point up.
        c.mesh.indices.insert(c.mesh.indices.end(), {i, i + 1, j, i + 1, j + 1, j});
      }
  }
  c.start = {0.f, 0.f, -10.f};
  c.finishCenter = {0.f, 2.f, -480.f};
  c.finishHalfExtents = {c.width / 2, 3.f, 2.f};
  c.pitCenter = {0.f, -25.f, -160.f};
  c.pitHalfExtents = {60.f, 5.f, 60.f};
  return c;
}

}  // namespace vorn
