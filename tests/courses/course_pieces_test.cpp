// The stunt pieces driven: a loop, a corkscrew, a wall ride and a half-pipe are made at
// their design speed and fail well below it; a booster gets a car from a standstill over
// the jump after it.
#include <gtest/gtest.h>

#include <string>

#include "courses/CourseGeometry.h"
#include "tests/courses/course_drive.h"

namespace {

std::optional<CourseGeometry> build(const std::string& pieces) {
  const std::string text = R"({"name": "Test", "timeLimit": 60, "pieces": [{"type": "straight", "length": 60},)" +
                           pieces + R"(, {"type": "straight", "length": 80}, {"type": "finish"}]})";
  std::string error;
  auto file = vorn::parseJsonText(text, "pieces.json");
  if (!file) {
    ADD_FAILURE() << file.error();
    return std::nullopt;
  }
  auto plan = CourseFile::parse(*file, error);
  if (!plan) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  auto g = CourseGeometry::build(*plan, error);
  if (!g) ADD_FAILURE() << error;
  return g;
}

struct Stunt {
  const char* what;
  std::string pieces;
  float highest;   // the car must get at least this high (m)
  float lowestUp;  // ... and its up axis at least this far round (1 upright, -1 upside down)
};

// Each stunt behind a booster, driven by the reference driver at the design speed.
TEST(CoursePieces, StuntsAreMadeAtTheirDesignSpeed) {
  const std::vector<Stunt> stunts = {
      {"loop", R"({"type": "booster"}, {"type": "loop", "radius": 12})", 22.f, -0.9f},
      {"big loop", R"({"type": "booster", "length": 40}, {"type": "loop", "radius": 20})", 38.f, -0.9f},
      {"corkscrew", R"({"type": "booster"}, {"type": "corkscrew", "length": 100, "radius": 8})", 14.f, -0.8f},
      {"left corkscrew", R"({"type": "booster"}, {"type": "corkscrew", "length": 120, "radius": 9, "angle": -360})",
       16.f, -0.8f},
      {"wall ride", R"({"type": "booster"}, {"type": "wallride", "angle": 120, "radius": 40, "bank": 80})", 0.f, 0.35f},
      {"tower drop", R"({"type": "megaramp", "drop": 300, "angle": 60, "lipAngle": 0, "radius": 80})", 0.f, 1.f},
      {"tower drop at 35", R"({"type": "megaramp", "drop": 100, "angle": 35, "lipAngle": 0, "radius": 60})", 0.f, 1.f},
      {"half-pipe", R"({"type": "halfpipe", "length": 120, "wall": 5, "width": 24})", 0.f, 1.f},
  };
  for (const Stunt& s : stunts) {
    SCOPED_TRACE(s.what);
    auto g = build(s.pieces);
    ASSERT_TRUE(g);
    const CourseRun run = driveCourse(*g, vorn::CarParams{}, CourseGeometry::startPose(), 60.f);
    std::printf("%s: %s in %.1f s, top %.0f km/h, highest %.1f m, up %.2f\n", s.what, run.finished ? "made" : "FAILED",
                run.time, run.topKmh, run.highest, run.lowestUp);
    EXPECT_TRUE(run.finished) << run.failure;
    EXPECT_GE(run.highest, s.highest);
    EXPECT_LE(run.lowestUp, s.lowestUp) << "the car never turned over as far as the piece asks";
  }
}

// A half-pipe's walls rise a quarter circle to their full height at the road's edges.
TEST(CoursePieces, AHalfPipeCurvesUpIntoItsWalls) {
  auto g = build(R"({"type": "halfpipe", "length": 120, "wall": 5, "width": 24})");
  ASSERT_TRUE(g);
  const CourseStation& mid = g->stationAt(120.f);
  ASSERT_NEAR(mid.pipe, 5.f, 1e-3f);
  for (float side : {-1.f, 1.f}) {
    EXPECT_NEAR(mid.surface(side * 12.f).y - mid.center.y, 5.f, 0.01f);
    EXPECT_NEAR(std::abs(glm::dot(mid.surface(side * 12.f) - mid.center, mid.right())), 12.f - 5.f * 1.5708f + 5.f,
                0.01f);
    EXPECT_NEAR(mid.surface(side * 2.f).y, mid.center.y, 1e-4f);  // the floor is flat
  }
}

// Too slow into a loop and the car falls from the top: the check can fail.
TEST(CoursePieces, ALoopTakenSlowlyIsNotMade) {
  auto g = build(R"({"type": "booster", "speed": 40}, {"type": "loop", "radius": 12, "speed": 40})");
  ASSERT_TRUE(g);
  const CourseRun run = driveCourse(*g, vorn::CarParams{}, CourseGeometry::startPose(), 60.f);
  EXPECT_FALSE(run.finished);
}

// A booster pushes a car from a standstill at its start up to the jump's design speed.
TEST(CoursePieces, ABoosterTakesAStandingCarOverTheJump) {
  auto g = build(R"({"type": "booster", "length": 25}, {"type": "ramp", "height": 4, "angle": 14},
                   {"type": "gap", "length": 40}, {"type": "landing", "length": 80, "drop": 2})");
  ASSERT_TRUE(g);
  ASSERT_EQ(g->jumps().size(), 1u);
  const CourseZone* boost = nullptr;
  for (const CourseZone& z : g->zones())
    if (z.kind == CourseZoneKind::Booster) boost = &z;
  ASSERT_TRUE(boost);
  EXPECT_NEAR(boost->speed, g->jumps()[0].launchSpeed, 0.01f);
  // Parked on the booster's first metres with the driver's hands off: only the push moves it.
  const CourseStation& at = g->stationAt(61.f);
  const CoursePose from{at.center + glm::vec3(0, CourseGeometry::kRideHeight, 0), at.yaw};
  const auto hold = [](vorn::CarPhysics& car, int) { car.setInput({}); };
  const CourseRun run = driveCourse(*g, vorn::CarParams{}, from, 20.f, hold);
  ASSERT_EQ(run.touchdown.size(), 1u) << run.failure;
  EXPECT_GE(run.touchdown[0], 4.f);
  EXPECT_EQ(run.boosters, 1);
  // Without the booster's push the same car stays put.
  auto flat = build(R"({"type": "straight", "length": 25}, {"type": "ramp", "height": 4, "angle": 14},
                      {"type": "gap", "length": 40}, {"type": "landing", "length": 80, "drop": 2})");
  ASSERT_TRUE(flat);
  const CourseRun still = driveCourse(*flat, vorn::CarParams{}, from, 20.f, hold);
  EXPECT_TRUE(still.touchdown.empty());
}

}  // namespace
