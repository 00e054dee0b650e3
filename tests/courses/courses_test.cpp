// Every course of the game can be finished by the reference driver, from the start and from
// each checkpoint, without falling, within its time limit; and the set as a whole teaches,
// combines and varies what it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <set>

#include "courses/CarRoster.h"
#include "courses/CourseGeometry.h"
#include "tests/courses/course_drive.h"
#include "tests/courses/course_files.h"
#include "vehicle/vehicle_input.h"

namespace {

constexpr float kLandingMargin = 4.f;  // metres past a landing's edge the car must come down

class Courses : public ::testing::TestWithParam<int> {};

// The roster's cars, each with its own handling; the default car when the roster is broken
// (its own test reports that).
std::vector<std::pair<std::string, vorn::CarParams>> rosterCars() {
  std::string error;
  auto roster = CarRoster::load(std::string(VORN_SOURCE_DIR) + "/Assets/Cars/roster.json", error);
  std::vector<std::pair<std::string, vorn::CarParams>> cars;
  if (roster)
    for (const RosterCar& c : roster->cars()) cars.emplace_back(c.name, c.handling);
  if (cars.empty()) cars.emplace_back("default car", vorn::CarParams{});
  return cars;
}

std::string jumpReport(const CourseRun& run) {
  std::string jumps;
  for (size_t k = 0; k < run.launchKmh.size(); ++k)
    jumps += " | lip " + std::to_string(static_cast<int>(run.launchKmh[k])) + " km/h" +
             (k < run.touchdown.size() ? ", down +" + std::to_string(static_cast<int>(run.touchdown[k])) + " m" : "");
  return jumps;
}

TEST_P(Courses, ReferenceDriverFinishesFromTheStartAndEveryCheckpoint) {
  auto course = loadCourse(GetParam());
  ASSERT_TRUE(course);
  const float total = course->finishDistance();
  std::vector<CoursePose> starts = {CourseGeometry::startPose()};
  for (const CoursePose& c : course->checkpoints()) starts.push_back(c);
  for (const auto& [carName, car] : rosterCars()) {
    for (size_t i = 0; i < starts.size(); ++i) {
      const std::string from = (i == 0 ? "the start" : "checkpoint " + std::to_string(i)) + " in " + carName;
      // From a checkpoint: the share of the limit for the rest of the way, plus a standing start.
      float limit = course->plan().timeLimit;
      if (i > 0) {
        const CourseStation* at = &course->stations().front();
        for (const CourseStation& st : course->stations())
          if (glm::distance(st.center, starts[i].position) < glm::distance(at->center, starts[i].position)) at = &st;
        limit = limit * (total - at->s) / total + 8.f;
      }
      const CourseRun run = driveCourse(*course, car, starts[i], limit);
      std::printf("course %02d from %s: %s in %.1f s (limit %.0f s), top %.0f km/h%s\n", GetParam(), from.c_str(),
                  run.finished ? "finished" : "FAILED", run.time, limit, run.topKmh, jumpReport(run).c_str());
      EXPECT_TRUE(run.finished) << "from " << from << ": " << run.failure;
      for (size_t k = 0; k < run.touchdown.size(); ++k)
        EXPECT_GE(run.touchdown[k], kLandingMargin)
            << "from " << from << ", jump " << k + 1 << " of this run barely made it";
      if (i == 0) {
        EXPECT_EQ(run.checkpoints, static_cast<int>(course->checkpoints().size())) << "in " << carName;
        EXPECT_GE(run.slowMotion, 1) << "no slow-motion jump was flown in " << carName;
      }
    }
  }
}

// Every loop, corkscrew and wall ride has a booster before it, and the reference driver
// starting from a standstill at the booster's start gets all the way through it.
TEST_P(Courses, EveryLoopIsMadeFromAStandstillAtItsBooster) {
  auto course = loadCourse(GetParam());
  ASSERT_TRUE(course);
  const auto& pieces = course->plan().pieces;
  const auto& stations = course->stations();
  for (const auto& [carName, car] : rosterCars()) {
    for (size_t i = 1; i < pieces.size(); ++i) {
      const CoursePieceType t = pieces[i].type;
      if (t != CoursePieceType::Loop && t != CoursePieceType::Corkscrew && t != CoursePieceType::WallRide) continue;
      SCOPED_TRACE(std::string(CourseFile::typeName(t)) + " at piece " + std::to_string(i + 1) + " in " + carName);
      ASSERT_EQ(pieces[i - 1].type, CoursePieceType::Booster) << "no booster before it";
      const CourseStation* first = nullptr;
      float end = 0.f;
      for (const CourseStation& st : stations) {
        if (!first && st.piece == static_cast<int>(i - 1)) first = &st;
        if (st.piece == static_cast<int>(i)) end = st.s;
      }
      ASSERT_TRUE(first);
      const CoursePose from{first->center + glm::vec3(0, CourseGeometry::kRideHeight, 0), first->yaw};
      const CourseRun run = driveCourse(*course, car, from, 20.f);
      EXPECT_GT(run.reached, end + 5.f) << "stopped short: " << run.failure;
      EXPECT_EQ(run.failure.find("fell off"), std::string::npos) << run.failure;
    }
  }
}

// Every jump has a booster before its ramp, and a car standing still at the booster's start
// with nobody at the wheel still clears the gap and comes down on the landing.
TEST_P(Courses, EveryJumpIsMadeFromAStandstillAtItsBooster) {
  auto course = loadCourse(GetParam());
  ASSERT_TRUE(course);
  const auto& pieces = course->plan().pieces;
  const auto hands = [](vorn::CarPhysics& car, int) { car.setInput({}); };
  for (const auto& [carName, car] : rosterCars()) {
    for (const CourseJump& j : course->jumps()) {
      const size_t ramp = static_cast<size_t>(j.rampPiece);
      ASSERT_GT(ramp, 0u);
      ASSERT_EQ(pieces[ramp - 1].type, CoursePieceType::Booster) << "piece " << ramp + 1 << " has no booster before it";
      const CourseStation* first = nullptr;
      for (const CourseStation& st : course->stations())
        if (st.piece == static_cast<int>(ramp - 1)) {
          first = &st;
          break;
        }
      ASSERT_TRUE(first);
      const CoursePose from{first->center + glm::vec3(0, CourseGeometry::kRideHeight, 0), first->yaw};
      const CourseRun run = driveCourse(*course, car, from, 20.f, hands);
      SCOPED_TRACE("jump from piece " + std::to_string(ramp + 1) + " in " + carName);
      ASSERT_GE(run.touchdown.size(), 1u) << "fell: " << run.failure;
      EXPECT_GE(run.touchdown[0], kLandingMargin);
      EXPECT_LE(run.touchdown[0], course->stations()[j.landingEnd].s - course->stations()[j.landing].s)
          << "overshot the landing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, Courses, ::testing::Range(1, kCourseCount + 1), [](const auto& info) {
  char name[32];
  std::snprintf(name, sizeof name, "course_%02d", info.param);
  return std::string(name);
});

int countZones(const CourseGeometry& g, CourseZoneKind kind) {
  int n = 0;
  for (const CourseZone& z : g.zones()) n += z.kind == kind;
  return n;
}

TEST(CourseSet, EveryCourseHasItsZonesAndTheSetSpreadsTheAids) {
  std::set<std::vector<CoursePieceType>> shapes;
  std::vector<int> downforce, airDrag;
  int firstLoop = 0, firstDrop = 0;
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    EXPECT_EQ(countZones(*course, CourseZoneKind::Finish), 1);
    EXPECT_EQ(countZones(*course, CourseZoneKind::Exit), 1);
    EXPECT_GE(countZones(*course, CourseZoneKind::Checkpoint), 1);
    EXPECT_GE(countZones(*course, CourseZoneKind::SlowMotion), 1);
    EXPECT_GT(course->plan().timeLimit, 0.f);
    if (countZones(*course, CourseZoneKind::Downforce)) downforce.push_back(n);
    if (countZones(*course, CourseZoneKind::AirDrag)) airDrag.push_back(n);
    // High in the sky: the ground lies far below the start, and the signature moment is named.
    EXPECT_GE(course->plan().height, 50.f);
    EXPECT_GT(course->plan().signature, 0);
    bool loop = false, drop = false;
    for (const CoursePiece& p : course->plan().pieces) {
      loop = loop || p.type == CoursePieceType::Loop;
      // A tower drop: 100-300 m at 35-60 degrees, curving out to level road.
      drop = drop || (p.type == CoursePieceType::MegaRamp && p.lipAngle == 0.f && p.drop >= 100.f && p.angle >= 35.f);
      if (n <= 5 && p.type == CoursePieceType::Curve) {
        EXPECT_NE(p.rails, CourseRails::None) << "a curve without rails on a beginner's course, line " << p.line;
      }
    }
    if (loop && !firstLoop) firstLoop = n;
    if (drop && !firstDrop) firstDrop = n;
    if (n >= 4) {
      EXPECT_TRUE(loop) << "no loop";
    }
    if (n >= 6) {
      EXPECT_TRUE(drop) << "no tower drop";
    }
    // A different layout each time, not the same pieces with other numbers.
    std::vector<CoursePieceType> types;
    for (const CoursePiece& p : course->plan().pieces) types.push_back(p.type);
    EXPECT_TRUE(shapes.insert(types).second) << "the same sequence of pieces as an earlier course";
  }
  EXPECT_GE(downforce.size(), 5u);
  EXPECT_EQ(firstLoop, 4) << "loops start on course 4";
  EXPECT_EQ(firstDrop, 6) << "mega drops start on course 6";
  EXPECT_GE(airDrag.size(), 5u);
  ASSERT_FALSE(downforce.empty());
  ASSERT_FALSE(airDrag.empty());
  EXPECT_LE(downforce.front(), 3) << "no downforce zone among the teaching courses";
  EXPECT_LE(airDrag.front(), 3) << "no air-drag zone among the teaching courses";
}

// A player new to the game either holds the throttle down or takes it easy; on the teaching
// courses both finish: full speed off every ramp (slowing only for turns), or never above 110.
TEST(CourseSet, TeachingCoursesForgiveAPlayerWithoutPractice) {
  const vorn::CarParams car;
  for (int n = 1; n <= 3; ++n) {
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    std::vector<vorn::DrivePoint> flatOut = course->driveLine(car), easy = flatOut;
    for (vorn::DrivePoint& p : flatOut)
      if (p.lip || p.speedLimit > 0.f) p.speedLimit = 0.f;
    for (vorn::DrivePoint& p : easy) p.speedLimit = p.lip ? 110.f / 3.6f : 110.f / 3.6f;
    for (const auto& [name, line] : {std::pair{"flat out", flatOut}, {"at 110 km/h", easy}}) {
      const CourseRun run =
          driveCourse(*course, car, CourseGeometry::startPose(), course->plan().timeLimit * 1.5f, line);
      std::string jumps;
      for (size_t k = 0; k < run.launchKmh.size(); ++k)
        jumps +=
            " | lip " + std::to_string(static_cast<int>(run.launchKmh[k])) + " km/h" +
            (k < run.touchdown.size() ? ", down +" + std::to_string(static_cast<int>(run.touchdown[k])) + " m" : "");
      std::printf("course %02d %s: %s in %.1f s%s\n", n, name, run.finished ? "finished" : "FAILED", run.time,
                  jumps.c_str());
      EXPECT_TRUE(run.finished) << "course " << n << " driven " << name << ": " << run.failure;
    }
  }
}

// Someone at the keyboard for the first time: no nitrous, left or right pressed when the car
// is heading off the middle of the road (where it will be in half a second): tapped when a
// little off, held when far off, let go in the air. The up key stays down except where a
// beginner lets go of it: a bend ahead that looks too fast to take (the down key too when it
// looks much too fast), a few moments after a hard landing, and while the car points well off
// the road. All of it is seen a few frames late and goes through the game's own input ramps,
// once a 60 Hz frame.
class KeyboardPlayer {
 public:
  KeyboardPlayer(const CourseGeometry& course, int reactionFrames, bool holdsUp = false)
      : course_(course), reaction_(static_cast<size_t>(reactionFrames)), holdsUp_(holdsUp) {}

  void operator()(vorn::CarPhysics& car, int step) {
    if (step % 2 == 0) frame(car);
    car.setInput(input_.value());
    car.setNitrous(false);
  }

 private:
  static constexpr float kFrame = 1.f / 60.f;
  static constexpr float kLook = 0.5f;        // seconds ahead the player judges the line
  static constexpr float kTap = 0.8f;         // metres off the middle before a key is tapped
  static constexpr float kHold = 2.5f;        // ... and before it is held down
  static constexpr int kTapEvery = 3;         // frames
  static constexpr float kBendLook = 3.f;     // seconds of road ahead read for bends
  static constexpr float kComfort = 7.f;      // m/s² of turning that still feels safe
  static constexpr float kBrakeOver = 1.25f;  // ... and the share beyond it that asks for the brake
  static constexpr float kHardFlight = 0.5f;  // seconds in the air that make a landing hard
  static constexpr float kSettle = 0.8f;      // seconds off the throttle after one
  static constexpr float kSkew = 10.f;        // degrees off the road's heading that feel wrong

  struct Seen {
    float off;  // + : right of the middle
    bool lift, brake;
  };

  // The station nearest `p`, searched from `back` stations behind `from` to `span` ahead.
  size_t nearest(const glm::vec3& p, size_t from, size_t back, size_t span) const {
    const auto& st = course_.stations();
    size_t best = from;
    float bestD = 1e30f;
    for (size_t i = from > back ? from - back : 0; i < std::min(st.size(), from + span); ++i) {
      const glm::vec3 d = st[i].center - p;
      const float dd = d.x * d.x + d.z * d.z + 0.25f * d.y * d.y;
      if (dd < bestD) bestD = dd, best = i;
    }
    return best;
  }

  // The sharpest bend (1/m, over 20 m of road) in the `dist` metres after station `from`.
  float sharpestBend(size_t from, float dist) const {
    const auto& st = course_.stations();
    float worst = 0.f;
    for (size_t j = from; j < st.size() && st[j].s < st[from].s + dist; ++j) {
      size_t k = j;
      while (k + 1 < st.size() && st[k].s < st[j].s + 20.f) ++k;
      if (k == j || st[j].air) continue;
      const float turn = st[k].yaw - st[j].yaw;
      worst = std::max(worst, std::abs(std::atan2(std::sin(turn), std::cos(turn))) / (st[k].s - st[j].s));
    }
    return worst;
  }

  void frame(const vorn::CarPhysics& car) {
    const vorn::PhysicsBody& body = *car.body();
    const glm::vec3 pos = body.position();
    const bool putBack = glm::distance(pos, last_) > 5.f;  // respawned after a fall
    last_ = pos;
    at_ = putBack ? nearest(pos, at_, at_, course_.stations().size()) : nearest(pos, at_, 5, 40);
    const bool grounded = car.grounded();
    if (!grounded) {
      air_ += kFrame;
    } else {
      if (air_ > kHardFlight) settle_ = kSettle;
      air_ = 0.f;
    }
    settle_ = std::max(0.f, settle_ - kFrame);

    // Where the car is going, its turn included, and how far that is off the road's middle.
    const float turn = body.angularVelocity().y * kLook;
    const glm::vec3 ahead = pos + glm::angleAxis(0.5f * turn, glm::vec3(0, 1, 0)) * body.velocity() * kLook;
    const CourseStation& there = course_.stations()[nearest(ahead, at_, 5, 80)];
    const CourseStation& here = course_.stations()[at_];
    // How hard the bend ahead would turn the car at this speed, and how far its nose points off the road.
    const float speed = glm::length(body.velocity());
    const float asked = speed * speed * sharpestBend(at_, std::max(40.f, speed * kBendLook));
    glm::vec3 nose = body.rotation() * glm::vec3(0, 0, -1);
    nose.y = 0.f;
    const float skew =
        glm::length(nose) > 0.1f
            ? glm::degrees(std::asin(std::min(std::abs(glm::dot(glm::normalize(nose), here.right())), 1.f)))
            : 0.f;
    const bool unsettled = settle_ > 0.f || (grounded && speed > 15.f && skew > kSkew);
    seen_.push_back(
        {glm::dot(ahead - there.center, there.right()), asked > kComfort || unsettled, asked > kComfort * kBrakeOver});
    const Seen seen = seen_.front();
    if (seen_.size() > reaction_) seen_.pop_front();

    const bool press =
        grounded && (std::abs(seen.off) > kHold || (std::abs(seen.off) > kTap && frame_ % kTapEvery == 0));
    vorn::Input keys;
    keys.setKey(vorn::kKeyW, holdsUp_ || !seen.lift);
    keys.setKey(vorn::kKeyS,
                !holdsUp_ && seen.brake && speed > 5.f && grounded && settle_ <= 0.f);  // not in the air or on landing
    keys.setKey(vorn::kKeyA, press && seen.off > 0.f);
    keys.setKey(vorn::kKeyD, press && seen.off < 0.f);
    input_.update(keys, {}, vorn::VehicleSettings{}, kFrame);
    ++frame_;
  }

  const CourseGeometry& course_;
  size_t reaction_;
  bool holdsUp_;  // Up held all the way: only the steering keys move
  size_t at_ = 0;
  int frame_ = 0;
  float air_ = 0.f, settle_ = 0.f;
  glm::vec3 last_{0.f};
  std::deque<Seen> seen_;
  vorn::DriverInput input_;
};

// The teaching courses are finished at the keyboard whatever the player's reaction time,
// with the falls the game forgives (three respawns; the fourth fall ends the run).
TEST(CourseSet, TeachingCoursesAreFinishedAtTheKeyboardWithoutPractice) {
  constexpr int kRespawns = 3;
  for (int n = 1; n <= 3; ++n) {
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    std::string row;
    for (int reaction : {4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) {
      // No clock runs against the player; the limit only stops a car that lost its way.
      const CourseRun run = driveCourse(*course, vorn::CarParams{}, CourseGeometry::startPose(),
                                        course->plan().timeLimit * 1.5f, KeyboardPlayer(*course, reaction), kRespawns);
      char cell[48];
      std::snprintf(cell, sizeof cell, " | %d: %s %.1f s, %d falls", reaction, run.finished ? "ok" : "FAILED", run.time,
                    run.falls);
      row += cell;
      EXPECT_TRUE(run.finished) << "course " << n << ", " << reaction << " frames late, after " << run.falls
                                << " falls: " << run.failure;
    }
    std::printf("course %02d at the keyboard%s\n", n, row.c_str());
  }
}

// The teaching courses forgive a player who never lets go of Up and only steers back to the
// middle of the road, a human's reaction late: the first bend of course 1 is taken flat out.
TEST(CourseSet, TeachingCoursesAreFinishedHoldingUpTheWholeWay) {
  for (int n = 1; n <= 3; ++n) {
    auto course = loadCourse(n);
    ASSERT_TRUE(course);
    for (int reaction : {10, 12, 15}) {
      const CourseRun run = driveCourse(*course, vorn::CarParams{}, CourseGeometry::startPose(),
                                        course->plan().timeLimit * 1.5f, KeyboardPlayer(*course, reaction, true), 0);
      std::printf("course %02d holding Up, %d frames late: %s in %.1f s, top %.0f km/h\n", n, reaction,
                  run.finished ? "ok" : "FAILED", run.time, run.topKmh);
      EXPECT_TRUE(run.finished) << "course " << n << ", " << reaction << " frames late: " << run.failure;
    }
  }
}

// The reference drive must be able to fail: the first course with its gap stretched past
// what the car can jump is not finished, and the failure says where the car fell.
TEST(CourseSet, AGapTooLongIsNotFinished) {
  std::string error;
  auto plan = CourseFile::load(coursePath(1), error);
  ASSERT_TRUE(plan) << error;
  for (CoursePiece& p : plan->pieces) {
    if (p.type == CoursePieceType::Gap) p.length = 110.f;
    if (p.type == CoursePieceType::Booster) p.type = CoursePieceType::Straight;  // no push to the impossible speed
  }
  auto course = CourseGeometry::build(*plan, error);
  ASSERT_TRUE(course) << error;
  const CourseRun run = driveCourse(*course, vorn::CarParams{}, CourseGeometry::startPose(), plan->timeLimit);
  EXPECT_FALSE(run.finished);
  EXPECT_NE(run.failure.find("fell off"), std::string::npos) << run.failure;
  EXPECT_NE(run.failure.find("gap"), std::string::npos) << run.failure;
  // At the keyboard the game puts the car back before the lip three times; the fourth fall ends it.
  const CourseRun player = driveCourse(*course, vorn::CarParams{}, CourseGeometry::startPose(), plan->timeLimit * 3.f,
                                       KeyboardPlayer(*course, 6), 3);
  EXPECT_FALSE(player.finished);
  EXPECT_EQ(player.falls, 3);
  EXPECT_NE(player.failure.find("fell off"), std::string::npos) << player.failure;
  EXPECT_NE(player.failure.find("gap"), std::string::npos) << player.failure;
}

}  // namespace
