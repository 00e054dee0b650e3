// A run a new player can win, on every course of the game in the real driving scene: a fall
// puts the car back where it stays with no input, a car stuck is put back without a fall, the
// camera never looks through the course, and the teaching courses are finished by someone who
// only holds the up key and steers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Assets/Scripts/StuntChaseCamera.h"
#include "Assets/Scripts/StuntCourse.h"
#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/course_road.h"
#include "courses/CourseGeometry.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "game/fair_run_script.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "vehicle/vehicle_controller.h"

namespace {

constexpr int kLevels = 20;
constexpr double kRelease = 4.5;
const glm::vec3 kUp{0.f, 1.f, 0.f};

std::string levelName(const ::testing::TestParamInfo<int>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "level_%02d", info.param + 1);
  return name;
}

// The driving scene on one level with car 0, released by the countdown.
class FairRunBase : public ::testing::Test {
 protected:
  void begin(int level) {
    g.prefs().setInt("stuntLevel", level);
    g.prefs().setInt("currentstuntcar", 0);
    g.start(2);
    g.frames(1);
    g.simulate(kRelease + 0.1);
    ASSERT_NE(course(), nullptr) << "level " << level + 1 << " has no course";
  }
  vorn::SceneObject& car() { return g.at("/Cars/Car0"); }
  StuntVornCarSc& run() { return *car().getComponent<StuntVornCarSc>(); }
  vorn::Rigidbody& body() { return *car().getComponent<vorn::Rigidbody>(); }
  vorn::VehicleController& controller() { return *car().getComponent<vorn::VehicleController>(); }
  const CourseGeometry* course() {
    auto* c = g.rt().findFirst<StuntCourse>();
    return c ? c->geometry() : nullptr;
  }
  bool finished() { return g.at("/FinishCamera").activeInHierarchy(); }
  bool exitShown() { return g.at("/PanelCanvas/ExitPanel").activeInHierarchy(); }
  course_road::RoadPoint road() { return course_road::locate(*course(), car().transform().position(), station_); }
  /// The car standing at station `i`, `across` metres right of the middle, facing along the road.
  void place(size_t i, float across) {
    const CourseStation& st = course()->stations()[i];
    const glm::vec3 f = glm::normalize(st.forward() + kUp * st.slope), side = st.lateral();
    const glm::vec3 up = glm::normalize(glm::cross(side, f));
    car().transform().setPositionAndRotation(st.center + side * across + up * (CourseGeometry::kRideHeight + 0.1f),
                                             glm::quat_cast(glm::mat3(glm::cross(f, up), up, -f)));
    body().setVelocity(glm::vec3(0.f));
    body().setAngularVelocity(glm::vec3(0.f));
    station_ = i;
  }

  GameHarness g;
  size_t station_ = 0;
};

class FairRun : public FairRunBase, public ::testing::WithParamInterface<int> {};

// --- falls off an edge -----------------------------------------------------------------------

// Spots to slide off from: the middle of every curve, the run-up to every ramp, the middle of
// every mega ramp's descent and the end of every landing; the side without a rail.
std::vector<std::pair<size_t, float>> edgeSpots(const CourseGeometry& g) {
  std::vector<std::pair<size_t, float>> spots;
  const auto& st = g.stations();
  auto add = [&](size_t i) {
    if (st[i].air || (st[i].railLeft && st[i].railRight)) return;
    spots.push_back({i, st[i].railRight ? -1.f : 1.f});
  };
  for (size_t p = 0; p < g.plan().pieces.size(); ++p) {
    const CoursePieceType t = g.plan().pieces[p].type;
    if (t != CoursePieceType::Curve && t != CoursePieceType::MegaRamp) continue;
    size_t a = st.size(), b = 0;
    for (size_t i = 0; i < st.size(); ++i)
      if (st[i].piece == static_cast<int>(p)) a = std::min(a, i), b = std::max(b, i);
    if (a < b) add((a + b) / 2);
  }
  for (const CourseJump& j : g.jumps()) {
    // The run-up before the booster: on the strip a car left standing is already pushed away.
    size_t from = j.lip;
    while (from > 0 &&
           (st[from].piece == j.rampPiece || g.plan().pieces[st[from].piece].type == CoursePieceType::Booster))
      --from;
    size_t i = from;
    while (i > 0 && st[from].s - st[i].s < 14.f) --i;
    add(i);
    add(j.landingEnd);
  }
  return spots;
}

TEST_P(FairRun, OffTheEdgeWithNoInputRespawnsOnceAndStaysOnTheRoad) {
  begin(GetParam());
  const CourseGeometry& g0 = *course();
  const auto spots = edgeSpots(g0);
  ASSERT_FALSE(spots.empty());
  for (const auto& [station, side] : spots) {
    const CourseStation& st = g0.stations()[station];
    const std::string where = "s " + std::to_string(static_cast<int>(st.s)) + " m (piece " +
                              std::to_string(st.piece + 1) + " " +
                              CourseFile::typeName(g0.plan().pieces[st.piece].type) + ")";
    SCOPED_TRACE(where);
    run().respawnCount = 0;
    controller().setScriptedInput(vorn::CarInput{});
    place(station, side * (0.5f * st.width - 1.5f));
    g.frames(24);  // the trailing respawn point settles on the road here
    body().setVelocity(body().velocity() + st.lateral() * (side * 9.f));
    // Off it goes; the fall is caught within half a second of dropping below the road.
    float since = -1.f;
    for (int frame = 0; frame < 240 && run().respawnCount == 0; ++frame) {
      const course_road::RoadPoint r = road();
      if (since < 0.f && car().transform().position().y < r.surface(r.across).y) since = 0.f;
      g.frames(1);
      if (since >= 0.f) since += g.rt().time().deltaTime;
    }
    ASSERT_EQ(run().respawnCount, 1) << "never fell off";
    EXPECT_LE(since, 0.5f) << "the fall was caught late";
    // Put back upright on the road, still, facing along it.
    const course_road::RoadPoint r = road();
    // In the middle of a road narrower than two margins (the 4.5 m bridges).
    EXPECT_TRUE(course_road::insideEdges(r, std::min(course_road::kEdgeMargin, 0.5f * r.width) - 0.25f))
        << "across " << r.across << " of " << r.width << " m";
    EXPECT_GT(glm::dot(car().transform().rotation() * kUp, r.up()), 0.99f);
    EXPECT_GT(glm::dot(car().transform().forward(), r.forward), 0.98f);
    EXPECT_EQ(body().velocity(), glm::vec3(0.f));
    EXPECT_EQ(body().angularVelocity(), glm::vec3(0.f));
    g.simulate(5.0);
    EXPECT_EQ(run().respawnCount, 1) << "fell again with no input";
    EXPECT_FALSE(exitShown());
    g.script("expect car on road");
  }
}

// --- trapped at a jump ---------------------------------------------------------------------------

// The reference driver over each jump in turn, stopped dead above the gap: the car falls in,
// comes back before the ramp at rest, and full throttle must carry it over and on to the
// finish. The car is put back before the ramp's booster, whose whole strip gives it the
// jump's speed again; put back on the ramp itself it would have too little run left.
class FairRunTrap : public FairRun {};

TEST_P(FairRunTrap, StoppedDeadOverEachGapThenFullThrottleStillFinishes) {
  begin(GetParam());
  const size_t jumps = course()->jumps().size();
  ASSERT_GT(jumps, 0u);
  for (size_t k = 0; k < jumps; ++k) {
    SCOPED_TRACE("jump " + std::to_string(k + 1));
    if (k > 0) begin(GetParam());
    const CourseJump j = course()->jumps()[k];
    const float lipS = course()->stations()[j.lip].s, landS = course()->stations()[j.landing].s;
    g.script("drive autopilot");
    bool over = false;
    for (int f = 0; f < 60 * 150 && !over; ++f) {
      g.frames(1);
      station_ = road().station;
      over = road().s > lipS + 1.f && !controller().grounded();
    }
    ASSERT_TRUE(over) << "the reference driver never flew jump " << k + 1;
    body().setVelocity(glm::vec3(0.f));
    g.script("drive throttle 1 steer 0 brake 0");
    g.script("until field StuntVornCarSc.respawnCount == 1 within 6");
    bool past = false;
    for (int f = 0; f < 60 * 30 && !past && !exitShown(); ++f) {
      g.frames(1);
      station_ = road().station;
      past = controller().grounded() && road().s > landS + 15.f;
    }
    EXPECT_TRUE(past) << "full throttle from the respawn did not carry the car over jump " << k + 1 << " (falls "
                      << run().respawnCount << ")";
    g.script("drive autopilot");
    for (int f = 0; f < 60 * 150 && !finished() && !exitShown(); ++f) g.frames(1);
    EXPECT_TRUE(finished()) << "not finished after the trap at jump " << k + 1;
    EXPECT_FALSE(exitShown());
  }
}

// A missed landing is a fall at once, not once the car reaches the fall-off volume far below:
// stopped dead over each gap, the car is back within half a second of dropping below the road.
TEST_P(FairRun, StoppedDeadOverAGapTheFallIsCaughtWithinHalfASecond) {
  begin(GetParam());
  g.script("drive autopilot");
  for (size_t k = 0; k < course()->jumps().size(); ++k) {
    SCOPED_TRACE("jump " + std::to_string(k + 1));
    const CourseJump j = course()->jumps()[k];
    const float lipS = course()->stations()[j.lip].s;
    bool over = false;
    for (int f = 0; f < 60 * 150 && !over && !finished(); ++f) {
      g.frames(1);
      station_ = road().station;
      over = road().s > lipS + 1.f && road().s < lipS + 20.f && !controller().grounded();
    }
    if (!over) continue;  // this run's line took the jump from further on
    const int before = run().respawnCount;
    body().setVelocity(glm::vec3(0.f));
    // Game time: over a slow-motion gap the fall itself runs slower too.
    float since = -1.f;
    for (int frame = 0; frame < 600 && run().respawnCount == before; ++frame) {
      const course_road::RoadPoint r = road();
      if (since < 0.f && car().transform().position().y < r.surface(r.across).y) since = 0.f;
      g.frames(1);
      if (since >= 0.f) since += g.rt().time().deltaTime;
    }
    ASSERT_EQ(run().respawnCount, before + 1) << "the fall was never counted";
    ASSERT_GE(since, 0.f);
    EXPECT_LE(since, 0.5f) << "caught late after dropping below the road";
    if (run().respawnCount >= 3) break;  // a fourth fall would end the run
    // Put back behind the lip, where the reference driver takes the jump again.
  }
}

// --- the camera ---------------------------------------------------------------------------------

TEST_P(FairRun, CameraSeesTheCarClearAtEveryFrameOfTheReferenceRun) {
  begin(GetParam());
  g.script("drive autopilot");
  int frames = 0, bad = 0;
  std::string first;
  for (; frames < 60 * 200 && !finished() && !exitShown(); ++frames) {
    g.frames(1);
    if (finished()) break;
    const vorn::Outcome o = fair_run_script::expectCameraClear(g.rt());
    if (!o.ok) {
      if (bad++ < 3) first += "\n  frame " + std::to_string(frames) + ": " + o.got + o.error;
    }
  }
  EXPECT_TRUE(finished()) << "the reference driver did not finish";
  EXPECT_EQ(run().putBacks(), 0) << "the reference driver was put back on the road (a fall or a stall)";
  EXPECT_EQ(bad, 0) << bad << " of " << frames << " frames failed:" << first;
}

INSTANTIATE_TEST_SUITE_P(Levels, FairRun, ::testing::Range(0, kLevels), levelName);

INSTANTIATE_TEST_SUITE_P(Levels, FairRunTrap, ::testing::Range(0, kLevels), levelName);

// --- single cases -------------------------------------------------------------------------------

class FairRunCase : public FairRunBase {};

TEST_F(FairRunCase, StuckWithThePedalDownIsPutBackWithoutCountingAFall) {
  begin(0);
  controller().setEngineRunning(false);  // the pedal does nothing: the car sits still
  vorn::CarInput in;
  in.throttle = 1.f;
  controller().setScriptedInput(in);
  g.simulate(2.9);
  EXPECT_EQ(run().putBacks(), 0);
  g.simulate(0.2);
  EXPECT_EQ(run().putBacks(), 1);
  EXPECT_EQ(run().respawnCount, 0);
  // With no pedal a car standing still is only parked.
  controller().setScriptedInput(vorn::CarInput{});
  g.simulate(5.0);
  EXPECT_EQ(run().putBacks(), 1);
}

TEST_F(FairRunCase, OnItsRoofAndNotMovingItIsPutBackUprightAfterTwoSeconds) {
  begin(0);
  const glm::vec3 at = car().transform().position();
  car().transform().setPositionAndRotation(at + kUp * 0.6f, glm::angleAxis(glm::radians(180.f), glm::vec3(0, 0, 1)));
  body().setVelocity(glm::vec3(0.f));
  controller().setScriptedInput(vorn::CarInput{});
  // It drops onto its roof and rocks to a stop; two seconds after it stops moving it is put back.
  g.simulate(0.3);
  int still = 0;
  while (glm::length(body().velocity()) * 3.6f >= StuntVornCarSc::kStuckKmh && still < 300) {
    g.frames(1);
    ++still;
  }
  ASSERT_LT(still, 300) << "never came to rest";
  g.simulate(1.9);
  EXPECT_EQ(run().putBacks(), 0);
  g.simulate(0.15);
  EXPECT_EQ(run().putBacks(), 1);
  EXPECT_EQ(run().respawnCount, 0);
  EXPECT_GT((car().transform().rotation() * kUp).y, 0.99f);
  g.simulate(1.0);
  g.script("expect car on road");
}

TEST_F(FairRunCase, AFallOnAMegaRampDescentComesBackAtItsTopAndStays) {
  begin(7);  // level 8: the first mega ramp
  const CourseGeometry& c = *course();
  size_t top = 0, mid = 0;
  for (size_t i = 1; i < c.stations().size(); ++i)
    if (c.plan().pieces[c.stations()[i].piece].type == CoursePieceType::MegaRamp) {
      if (!top) top = i;
      mid = i;
    }
  ASSERT_GT(top, 0u);
  mid = top + (mid - top) / 4;  // well down the descent
  controller().setScriptedInput(vorn::CarInput{});
  place(mid, 0.f);
  g.frames(20);
  run().Respawncar();
  EXPECT_LE(road().s, c.stations()[top].s + 0.5f);
  g.simulate(5.0);
  EXPECT_EQ(run().respawnCount, 1);
  g.script("expect car on road");
}

TEST_F(FairRunCase, ARespawnFadesInWithTheCameraBehindTheCar) {
  begin(0);
  g.script("drive throttle 1");
  g.simulate(2.0);
  g.script("drive off\nteleport exit");
  g.frames(2);
  ASSERT_EQ(run().respawnCount, 1);
  auto* fade = g.at("/GameplayCanvas/Fade").getComponent<vorn::Image>();
  ASSERT_NE(fade, nullptr);
  EXPECT_GT(fade->color.a, 0.5f);
  const glm::vec3 cam = g.at("/MainCamera").transform().position(), p = car().transform().position();
  EXPECT_GT(glm::dot(glm::normalize(p - cam), car().transform().forward()), 0.8f) << "the camera is not behind the car";
  EXPECT_LT(glm::distance(cam, p), 10.f);
  g.simulate(0.6);
  EXPECT_EQ(fade->color.a, 0.f);
}

TEST_F(FairRunCase, SlowMotionViewBlendsInAndOutInsteadOfCutting) {
  begin(0);
  g.script("drive autopilot");
  g.script("until timescale == 0.3 within 20");
  // The first frame of the side view starts where the chase view was.
  const glm::vec3 chase = g.at("/MainCamera").transform().position();
  const glm::vec3 side = g.at("/ColliderCamera").transform().position();
  EXPECT_LT(glm::distance(chase, side), 2.f);
  g.simulate(0.8);
  EXPECT_GT(glm::distance(g.at("/ColliderCamera").transform().position(),
                          car().transform().position() - car().transform().forward() * 7.f),
            3.f)
      << "never moved to the side view";
  g.script("until timescale == 1 within 10");
  const glm::vec3 back = g.at("/MainCamera").transform().position();
  EXPECT_LT(glm::distance(back, g.at("/ColliderCamera").transform().position()), 2.f);
}

TEST_F(FairRunCase, TheCourseNameShowsThroughTheCountdownAndGoesAtTheRelease) {
  g.prefs().setInt("stuntLevel", 7);
  g.start(2);
  g.simulate(2.0);
  g.script("expect active /GameplayCanvas/CourseName\nexpect text /GameplayCanvas/CourseName == \"Mega Drop\"");
  g.simulate(2.6);
  g.script("expect inactive /GameplayCanvas/CourseName\nexpect constraints none");
}

TEST_F(FairRunCase, TheViewWidensWithSpeedAndMoreWithNitrous) {
  begin(0);
  auto& cam = *g.at("/MainCamera").getComponent<vorn::Camera>();
  EXPECT_NEAR(cam.fieldOfView, 60.f, 0.5f);
  g.script("drive throttle 1");
  g.simulate(5.0);
  g.script("expect car speed > 100");
  const float fast = cam.fieldOfView;
  EXPECT_GT(fast, 66.f);
  g.script("drive throttle 1 nitro 1");
  g.simulate(1.5);
  EXPECT_GT(cam.fieldOfView, fast + 5.f);
}

TEST_F(FairRunCase, AHardLandingShakesTheViewBrieflyAndASoftOneDoesNot) {
  begin(0);
  StuntChaseCamera* chase = nullptr;
  for (auto* c : g.at("/MainCamera").getComponents<StuntChaseCamera>())
    if (c->target.get() == &car()) chase = c;
  ASSERT_NE(chase, nullptr);
  controller().setScriptedInput(vorn::CarInput{});
  g.simulate(1.0);
  EXPECT_EQ(chase->shake(), 0.f);  // the drop from the start spot onto the road is soft
  // From 9 m up the car hits the road at about 13 m/s.
  car().transform().setPosition(car().transform().position() + kUp * 9.f);
  float most = 0.f;
  for (int f = 0; f < 150; ++f) {  // about 1.4 s of fall, then the landing
    g.frames(1);
    most = std::max(most, chase->shake());
  }
  EXPECT_GT(most, 0.2f);
  EXPECT_EQ(chase->shake(), 0.f);  // over after a moment
}

TEST_F(FairRunCase, TheViewLooksDownIntoAMegaRampBeforeTheCarTipsOver) {
  begin(7);  // level 8: a straight to the mega ramp's top, then the drop (along -z)
  const CourseGeometry& c = *course();
  size_t top = 0;
  while (c.plan().pieces[c.stations()[top].piece].type != CoursePieceType::MegaRamp) ++top;
  g.script("drive autopilot");
  const float topZ = c.stations()[top].center.z;
  float flat = 0.f, edge = 0.f;
  for (int f = 0; f < 60 * 60; ++f) {
    g.frames(1);
    const float z = car().transform().position().z;
    const float pitch = g.at("/MainCamera").transform().forward().y;
    if (z > topZ + 60.f) flat = pitch;  // still on the run-up
    if (z <= topZ + 2.f) {
      edge = pitch;
      break;
    }
  }
  EXPECT_LT(edge, flat - 0.05f) << "the view did not tip down towards the drop";
}

// --- a beginner at the keyboard -----------------------------------------------------------------

struct BeginnerCase {
  int level;
  int delay;
};

class FairRunBeginner : public FairRunBase, public ::testing::WithParamInterface<BeginnerCase> {};

TEST_P(FairRunBeginner, UpHeldAndSteeringToTheMiddleFinishes) {
  const BeginnerCase c = GetParam();
  begin(c.level);
  g.script("drive beginner " + std::to_string(c.delay));
  for (int f = 0; f < 60 * 150 && !finished() && !exitShown(); ++f) g.frames(1);
  EXPECT_TRUE(finished()) << "level " << c.level + 1 << ", " << c.delay << " frames late: falls " << run().respawnCount
                          << ", exit panel " << (exitShown() ? "shown" : "not shown");
}

std::string beginnerName(const ::testing::TestParamInfo<BeginnerCase>& info) {
  return "level_" + std::to_string(info.param.level + 1) + "_delay_" + std::to_string(info.param.delay);
}

INSTANTIATE_TEST_SUITE_P(Teaching, FairRunBeginner,
                         ::testing::Values(BeginnerCase{0, 10}, BeginnerCase{0, 12}, BeginnerCase{0, 15},
                                           BeginnerCase{1, 10}, BeginnerCase{1, 12}, BeginnerCase{1, 15},
                                           BeginnerCase{2, 10}, BeginnerCase{2, 12}, BeginnerCase{2, 15}),
                         beginnerName);

}  // namespace
