// Where a car is on a course's road and where it may be put back: over every station of
// every course, and at the spots where putting it back naively would trap it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Assets/Scripts/course_road.h"
#include "courses/CourseGeometry.h"
#include "tests/courses/course_files.h"

namespace {

const glm::vec3 kUp{0.f, 1.f, 0.f};

// Stations within `reach` metres of station i are all road (no gap between).
bool solidWithin(const CourseGeometry& g, size_t i, float reach) {
  const auto& st = g.stations();
  for (size_t k = 0; k < st.size(); ++k)
    if (std::abs(st[k].s - st[i].s) <= reach && st[k].air) return false;
  return true;
}

// Pieces a car at rest does not stay on: it rolls down a mega ramp, falls out of a loop or a
// corkscrew, slides down a wall ride.
bool needsSpeed(CoursePieceType t) {
  return t == CoursePieceType::MegaRamp || t == CoursePieceType::Loop || t == CoursePieceType::Corkscrew ||
         t == CoursePieceType::WallRide;
}

TEST(CourseRoad, EveryPlacementOnEveryCourseIsOnSolidRoadInsideTheEdgesAndUpright) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    const auto& st = course->stations();
    int bad = 0;
    for (size_t i = 0; i < st.size() && bad < 5; i += 3) {
      // Wanted spots from far off one edge to far off the other, a little above the road.
      for (float across : {-1.5f, -0.45f, 0.f, 0.4f, 1.2f}) {
        const glm::vec3 wanted = st[i].center + st[i].lateral() * (across * st[i].width) + kUp * 0.8f;
        const course_road::Placement p = course_road::safePlacement(*course, wanted, i);
        const course_road::RoadPoint at = course_road::locate(*course, p.position, p.station);
        const CoursePieceType type = course->plan().pieces[st[p.station].piece].type;
        const float above = glm::dot(p.position - at.surface(at.across), at.up());
        const bool ok = !at.air && solidWithin(*course, p.station, 2.9f) && !needsSpeed(type) &&
                        course_road::insideEdges(at, std::min(course_road::kEdgeMargin, 0.5f * at.width) - 0.2f) &&
                        above > 0.8f && above < 1.3f && glm::dot(p.rotation * kUp, at.up()) > 0.995f &&
                        glm::dot(p.rotation * glm::vec3(0, 0, -1), at.forward) > 0.995f;
        if (!ok && bad++ < 5)
          ADD_FAILURE() << "wanted at s " << st[i].s << " across " << across << ": put at s " << at.s << " across "
                        << at.across << " (" << CourseFile::typeName(type) << "), " << above << " m above; air "
                        << at.air << " solid " << solidWithin(*course, p.station, 2.9f) << " up "
                        << glm::dot(p.rotation * kUp, at.up()) << " fwd "
                        << glm::dot(p.rotation * glm::vec3(0, 0, -1), at.forward) << " width " << at.width;
      }
    }
  }
}

TEST(CourseRoad, APlacementKeepsItsPlaceAlongOrdinaryRoad) {
  auto course = loadCourse(1);
  ASSERT_TRUE(course);
  const CourseStation& st = course->stationAt(60.f);  // the first straight
  const glm::vec3 wanted = st.center + st.right() * 1.5f + kUp * 0.8f;
  const course_road::Placement p = course_road::safePlacement(*course, wanted, 0);
  EXPECT_LT(glm::length(glm::vec2(p.position.x - wanted.x, p.position.z - wanted.z)), 0.01f);
}

// From a lip back before the ramp's booster, where the whole strip gives the speed again.
TEST(CourseRoad, FromALipBackBeforeTheBoosterFromALandingsEdgeOnToTheLanding) {
  auto course = loadCourse(2);
  ASSERT_TRUE(course);
  ASSERT_FALSE(course->jumps().empty());
  const CourseJump& j = course->jumps().front();
  const auto& st = course->stations();
  ASSERT_EQ(course->plan().pieces[j.rampPiece - 1].type, CoursePieceType::Booster);
  const course_road::Placement lip = course_road::safePlacement(*course, st[j.lip].center + kUp, j.lip);
  EXPECT_LT(st[lip.station].piece, j.rampPiece - 1);
  const course_road::Placement edge = course_road::safePlacement(*course, st[j.landing].center + kUp, j.landing);
  EXPECT_GE(st[edge.station].s, st[j.landing].s + 2.9f);
}

// From the middle of anything a car needs speed for, back before the booster leading into it:
// the whole strip gives the speed again.
TEST(CourseRoad, FromALoopCorkscrewWallRideOrDropBackBeforeItsBooster) {
  int checked = 0;
  for (int n = 1; n <= kCourseCount; ++n) {
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    const auto& st = course->stations();
    const auto& pieces = course->plan().pieces;
    for (size_t p = 1; p < pieces.size(); ++p) {
      if (!needsSpeed(pieces[p].type)) continue;
      size_t a = st.size(), b = 0;
      for (size_t i = 0; i < st.size(); ++i)
        if (st[i].piece == static_cast<int>(p)) a = std::min(a, i), b = std::max(b, i);
      ASSERT_LT(a, b);
      const size_t mid = (a + b) / 2;
      const course_road::Placement at = course_road::safePlacement(*course, st[mid].center + st[mid].up(), mid);
      const int before = pieces[p - 1].type == CoursePieceType::Booster ? static_cast<int>(p) - 1 : static_cast<int>(p);
      EXPECT_LT(st[at.station].piece, before)
          << "course " << n << ", piece " << p + 1 << " (" << CourseFile::typeName(pieces[p].type) << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);  // loops from course 4 on, drops from 6 on
}

// The car far along from where it was last seen (a respawn, a script moving it): the search
// must not stop at the nearest station of the window it looked in.
TEST(CourseRoad, NearestStationIsFoundFarFromTheHint) {
  auto course = loadCourse(8);
  ASSERT_TRUE(course);
  const auto& st = course->stations();
  for (size_t target : {size_t{10}, st.size() / 3, st.size() / 2, st.size() - 5})
    for (size_t hint : {size_t{0}, st.size() / 4, st.size() - 1})
      EXPECT_EQ(course_road::nearestStation(*course, st[target].center + kUp * 0.8f, hint), target)
          << "target " << target << " hint " << hint;
}

}  // namespace
