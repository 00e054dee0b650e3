/*
 * Checks single tweens from building to removal: when the start is read, how loops, rotations,
 * jumps, shakes and punches shape the value, and what a handle does after its tween ends. A tween
 * built by the manager writes its target during update calls, so tests set a variable, advance
 * frames and compare. Tests that need several independent runs make a local TweenManager instead
 * of the fixture's, so that no tween, default or seed carries over. End values are often compared
 * exactly, because the last frame has to land on the target and not merely near it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/tween/tween_fixture.h"

namespace vorn::tween {
namespace {

using TweenManagerTest = TweenFixture;

// Halfway from 4 to 10 is 7; a start stored while building would give 5.
TEST_F(TweenManagerTest, StartValueIsReadWhenTheTweenBeginsNotWhenBuilt) {
  float x = 0.f;
  manager.to(ptr(&x), 10.f, 1.f).setEase(Ease::Linear);
  x = 4.f;  // moved after building, before the first update
  step(30);
  EXPECT_NEAR(x, 7.f, 1e-4f);  // halfway from 4, not from 0
  step(30);
  EXPECT_EQ(x, 10.f);
}

// 30 frames of delay, then 30 of movement. x may be changed freely during the delay; after 15
// moving frames it is 2 + 8 * 0.5 = 6.
TEST_F(TweenManagerTest, DelayedTweenReadsItsStartAfterTheDelay) {
  float x = 0.f;
  Tween t = manager.to(ptr(&x), 10.f, 0.5f).setEase(Ease::Linear).setDelay(0.5f);
  step(15);
  EXPECT_EQ(x, 0.f);
  x = 2.f;
  step(15);  // the delay ends exactly here; the tween begins from 2
  EXPECT_NEAR(x, 2.f, 1e-4f);
  step(15);
  EXPECT_NEAR(x, 6.f, 1e-4f);
  step(15);
  EXPECT_EQ(x, 10.f);
  EXPECT_FALSE(t.isActive());
}

// No frame is lost at either end: the first update already moves x by 1/60, and the sixtieth
// finishes although sixty float additions of 1/60 need not sum to exactly 1. An end that came a
// frame late would fail the exact check.
TEST_F(TweenManagerTest, FirstUpdateAdvancesAndTheEndLandsOnTheExactFrame) {
  float x = 0.f;
  int completions = 0;
  Tween t = manager.to(ptr(&x), 1.f, 1.f).setEase(Ease::Linear).onComplete([&] { ++completions; });
  step(1);
  EXPECT_NEAR(x, 1.f / 60.f, 1e-6f);
  step(58);
  EXPECT_LT(x, 1.f);
  EXPECT_TRUE(t.isActive());
  step(1);
  EXPECT_EQ(x, 1.f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t.isActive());  // finished tweens are dropped
  EXPECT_EQ(manager.activeCount(), 0u);
}

TEST_F(TweenManagerTest, DefaultEaseIsOutQuad) {
  float x = 0.f;
  manager.to(ptr(&x), 1.f, 1.f);
  simulate(0.5);
  EXPECT_NEAR(x, 0.75f, 1e-4f);
}

TEST_F(TweenManagerTest, VectorColourAndRelativeTargets) {
  glm::vec3 scale(1.f);
  glm::vec4 colour(1.f, 1.f, 1.f, 1.f);
  glm::vec2 anchored(10.f, 20.f);
  manager.to(ptr(&scale), glm::vec3(2.f, 0.5f, 1.f), 1.f);
  manager.to(ptr(&colour), glm::vec4(1.f, 0.f, 0.f, 0.5f), 1.f);
  // A relative target is added to the start value: (10, 20) + (5, -5) = (15, 15).
  manager.to(ptr(&anchored), glm::vec2(5.f, -5.f), 1.f).setRelative();
  simulate(1.0);
  EXPECT_EQ(scale, glm::vec3(2.f, 0.5f, 1.f));
  EXPECT_EQ(colour, glm::vec4(1.f, 0.f, 0.f, 0.5f));
  EXPECT_EQ(anchored, glm::vec2(15.f, 15.f));
}

// Two tweens share one vector, so each write has to keep the components as they are now. Writing
// back a vector remembered from the start would undo the other tween's progress.
TEST_F(TweenManagerTest, AxisAccessorDrivesOneComponentAndKeepsTheOthers) {
  glm::vec3 scale(0.f, 1.f, 1.f);
  manager.to(axis(ptr(&scale), 0), 1.f, 1.f);
  manager.to(axis(ptr(&scale), 2), 3.f, 1.f);  // both components move together
  simulate(1.0);
  EXPECT_EQ(scale, glm::vec3(1.f, 1.f, 3.f));
}

// The getter is not called while building and is called once at the start. Later frames work from
// that stored value, so outside changes to the target during a tween are not read back.
TEST_F(TweenManagerTest, GetterSetterPairs) {
  float stored = 0.f;
  int reads = 0;
  manager.to(accessor<float>(
                 [&] {
                   ++reads;
                   return stored;
                 },
                 [&](float v) { stored = v; }),
             5.f, 0.5f);
  EXPECT_EQ(reads, 0);
  simulate(0.5);
  EXPECT_EQ(stored, 5.f);
  EXPECT_EQ(reads, 1);  // only when it began
}

TEST_F(TweenManagerTest, LoopModes) {
  // Linear 1 s tween from 0 to 10; value after the given time.
  struct Row {
    const char* what;
    int loops;
    LoopType type;
    double at;
    float expected;
    bool active;
  };
  // Incremental shifts each loop by the full change: 2.5 loops give 20 + 5 = 25. Yoyo at 7.5 is
  // halfway through its eighth loop, which runs backwards, hence 5. Counts 0 and 1 both mean one
  // play, and a finite count is inactive on the very frame it ends.
  const Row rows[] = {
      {"restart: second loop starts again from 0", 2, LoopType::Restart, 1.25, 2.5f, true},
      {"restart: ends at the end", 2, LoopType::Restart, 2.0, 10.f, false},
      {"yoyo: second loop runs backwards", 2, LoopType::Yoyo, 1.25, 7.5f, true},
      {"yoyo: even count ends at the start", 2, LoopType::Yoyo, 2.0, 0.f, false},
      {"yoyo: odd count ends at the end", 3, LoopType::Yoyo, 3.0, 10.f, false},
      {"incremental: each loop adds the change", 3, LoopType::Incremental, 2.5, 25.f, true},
      {"incremental: ends three changes on", 3, LoopType::Incremental, 3.0, 30.f, false},
      {"count 0 is a single play", 0, LoopType::Yoyo, 1.0, 10.f, false},
      {"count 1 is a single play", 1, LoopType::Yoyo, 1.0, 10.f, false},
      {"forever keeps going", -1, LoopType::Yoyo, 7.5, 5.f, true},
      {"forever incremental", -1, LoopType::Incremental, 4.5, 45.f, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new manager for each row keeps an endless tween from running on into the next one.
    TweenManager m;
    float x = 0.f;
    Tween t = m.to(ptr(&x), 10.f, 1.f).setEase(Ease::Linear).setLoops(r.loops, r.type);
    for (int i = 0; i < int(std::lround(r.at * 60)); ++i) m.update(kFrame, kFrame);
    EXPECT_NEAR(x, r.expected, 1e-3f);
    EXPECT_EQ(t.isActive(), r.active);
  }
}

// A count without a type leaves an explicitly chosen type alone, and otherwise falls back on the
// manager's default at that time.
TEST_F(TweenManagerTest, CountOnlyLoopsKeepTheLoopType) {
  float x = 0.f;
  Tween t = manager.to(ptr(&x), 1.f, 0.5f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
  t.setLoops(-1);  // forever, still Yoyo
  simulate(0.75);
  EXPECT_NEAR(x, 0.5f, 1e-4f);
  simulate(0.5);  // 1.25 s: third loop, forwards again
  EXPECT_NEAR(x, 0.5f, 1e-4f);
  EXPECT_TRUE(t.isActive());

  manager.defaults().loopType = LoopType::Incremental;  // a count alone takes the default
  float y = 0.f;
  manager.to(ptr(&y), 1.f, 0.5f).setEase(Ease::Linear).setLoops(2);
  simulate(1.0);
  // Two incremental loops of 1 add up to 2; Restart would end at 1 and Yoyo at 0.
  EXPECT_NEAR(y, 2.f, 1e-4f);
}

TEST_F(TweenManagerTest, LoopCallbacksAndLeftoverTimeAcrossLoops) {
  float x = 0.f;
  int loops = 0;
  Tween t = manager.to(ptr(&x), 1.f, 0.1f).setEase(Ease::Linear).setLoops(3).onLoop([&] { ++loops; });
  manager.update(0.25f, 0.25f);  // two loops end inside this one update
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(t.completedLoops(), 2);
  EXPECT_NEAR(x, 0.5f, 1e-4f);  // the leftover 0.05 s went into the third loop
}

TEST_F(TweenManagerTest, ShortestWayAndFullAngleRotations) {
  struct Row {
    const char* what;
    glm::vec3 from;
    glm::vec3 to;
    RotateMode mode;
    glm::vec3 halfway;
  };
  // FullAngle interpolates the angle numbers, so 350 to 10 passes (350 + 10) / 2 = 180. Shortest
  // goes by orientation, crosses 0 and treats 360 as no turn. Halfway is the telling moment,
  // because both modes finish in the same orientation.
  const Row rows[] = {
      {"shortest: 360 from 0 is no turn", {0, 0, 0}, {0, 0, 360}, RotateMode::Shortest, {0, 0, 0}},
      {"full: 360 from 0 is a whole turn", {0, 0, 0}, {0, 0, 360}, RotateMode::FullAngle, {0, 0, 180}},
      {"full: -360 turns the other way", {0, 0, 0}, {0, 0, -360}, RotateMode::FullAngle, {0, 0, 180}},
      {"shortest: -360 preset to 0 is no turn", {0, 0, -360}, {0, 0, 0}, RotateMode::Shortest, {0, 0, 0}},
      {"shortest: across 0 the short way", {0, 0, 350}, {0, 0, 10}, RotateMode::Shortest, {0, 0, 0}},
      {"full: across 0 the long way", {0, 0, 350}, {0, 0, 10}, RotateMode::FullAngle, {0, 0, 180}},
      {"shortest: half a turn about y", {0, 0, 0}, {0, 180, 0}, RotateMode::Shortest, {0, 90, 0}},
      {"full: quarter turn down", {0, 0, 0}, {0, 0, -90}, RotateMode::FullAngle, {0, 0, -45}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TweenManager m;
    glm::quat q = eulerToQuat(r.from);
    m.rotate(ptr(&q), r.to, 1.f, r.mode).setEase(Ease::Linear);
    for (int i = 0; i < 30; ++i) m.update(kFrame, kFrame);
    // Compared as orientations: -180 and 180, or 0 and 360, count as equal.
    EXPECT_LT(angleBetween(q, eulerToQuat(r.halfway)), 0.05f);
    for (int i = 0; i < 30; ++i) m.update(kFrame, kFrame);
    EXPECT_LT(angleBetween(q, eulerToQuat(r.to)), 0.05f);
  }
}

// A whole turn starts and ends in the same orientation, so the quarters are what show that it
// happens, and in the rising direction.
TEST_F(TweenManagerTest, FullAngleTurnShowsEveryQuarter) {
  glm::quat q(1, 0, 0, 0);
  manager.rotate(ptr(&q), {0, 0, 360}, 1.f, RotateMode::FullAngle).setEase(Ease::Linear);
  for (float expected : {90.f, 180.f, 270.f}) {
    simulate(0.25);
    EXPECT_NEAR(quatToEuler(q).z, expected, 0.05f);
  }
}

TEST_F(TweenManagerTest, IncrementalFullAngleRotationKeepsTurningTheSameWay) {
  glm::quat q(1, 0, 0, 0);
  manager.rotate(ptr(&q), {0, 0, 360}, 1.f, RotateMode::FullAngle)
      .setEase(Ease::Linear)
      .setLoops(-1, LoopType::Incremental);
  simulate(1.25);
  EXPECT_NEAR(quatToEuler(q).z, 90.f, 0.05f);
  // 2.75 turns are 990 degrees, which reads back as 270.
  simulate(1.5);  // 2.75 turns in all
  EXPECT_NEAR(quatToEuler(q).z, 270.f, 0.05f);
}

// A menu left open for a day: the whole turns of past loops must not eat the precision of
// the angle (a float sum of 36,000,000 degrees and a fraction of a turn is off by degrees).
TEST_F(TweenManagerTest, IncrementalFullAngleRotationStaysExactAfterManyLoops) {
  glm::quat q(1, 0, 0, 0);
  // Steps of 1/64 s add up exactly, so only the angle's own precision shows.
  manager.rotate(ptr(&q), {0, 0, 360}, 7.f / 64.f, RotateMode::FullAngle)
      .setEase(Ease::Linear)
      .setLoops(-1, LoopType::Incremental);
  // Seven steps make a loop, so this stops three steps after 100000 whole loops: 3/7 of a turn,
  // about 154.3 degrees.
  for (int i = 0; i < 7 * 100000 + 3; ++i) manager.update(1.f / 64.f, 1.f / 64.f);
  EXPECT_LT(angleBetween(q, eulerToQuat({0, 0, 360.f * 3.f / 7.f})), 0.01f);
}

// Both tweens turn q at the same time, so each has to add its own change since the last frame;
// writing an absolute rotation would wipe out the other. At 0.5 s OutQuad has given 30 * 0.75 =
// 22.5 and the yoyo is at its peak of 60, so z is 127.5.
TEST_F(TweenManagerTest, AdditiveRotationsCombine) {
  glm::quat q = eulerToQuat({0, 0, 45});
  manager.rotateBy(ptr(&q), {0, 0, 30}, 1.f);
  manager.rotateBy(ptr(&q), {0, 0, 60}, 0.5f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
  simulate(0.5);
  EXPECT_NEAR(quatToEuler(q).z, 45.f + 30.f * 0.75f + 60.f, 0.05f);
  simulate(0.5);
  EXPECT_NEAR(quatToEuler(q).z, 75.f, 0.05f);  // the yoyo took its turn back
}

// Two hops in 1 s last 0.5 s each. The height follows the hop while x follows the whole path, so
// the first top at 0.25 s is at x = 2.5.
TEST_F(TweenManagerTest, JumpHopsAndLandsExactly) {
  glm::vec3 p(0.f);
  manager.jump(ptr(&p), {10.f, 0.f, 0.f}, 5.f, 2, 1.f).setEase(Ease::Linear);
  simulate(0.25);  // top of the first hop
  EXPECT_NEAR(p.x, 2.5f, 1e-3f);
  EXPECT_NEAR(p.y, 5.f, 1e-3f);
  simulate(0.25);  // between hops: on the ground
  EXPECT_NEAR(p.y, 0.f, 1e-3f);
  simulate(0.5);
  EXPECT_EQ(p, glm::vec3(10.f, 0.f, 0.f));
}

TEST_F(TweenManagerTest, JumpOnTheSpotWithOutQuadOverTheWholeJump) {
  glm::vec3 p(3.f, 1.f, 0.f);
  manager.jump(ptr(&p), p, 2.f, 1, 1.f).setEase(Ease::OutQuad);
  float highest = 0.f;
  int frameOfTop = 0;
  for (int f = 1; f <= 60; ++f) {
    step();
    if (p.y > highest) {
      highest = p.y;
      frameOfTop = f;
    }
  }
  // OutQuad reaches half at 1 - sqrt(0.5), about 0.293 s, between frames 17 and 18. No frame hits
  // the top exactly, hence the tolerance below 1 + 2 = 3.
  EXPECT_NEAR(highest, 3.f, 5e-3f);
  EXPECT_LT(frameOfTop, 30);  // the ease brings the top early
  EXPECT_EQ(p, glm::vec3(3.f, 1.f, 0.f));
}

TEST_F(TweenManagerTest, PositionShakeStaysInStrengthAndEndsWhereItBegan) {
  glm::vec3 p(5.f, 5.f, 5.f);
  manager.shakePosition(ptr(&p), 1.f, {10.f, 10.f, 0.f}, 20, 90.f);
  bool moved = false;
  // 59 frames, one short of the end, so that the exact return is checked separately on the last
  // step.
  for (int f = 0; f < 59; ++f) {
    step();
    // Without this a shake that did nothing would pass the limits below.
    moved |= glm::length(p - glm::vec3(5.f)) > 1.f;
    EXPECT_LE(std::abs(p.x - 5.f), 10.f + 1e-3f);
    EXPECT_LE(std::abs(p.y - 5.f), 10.f + 1e-3f);
    EXPECT_EQ(p.z, 5.f);  // no strength on z
  }
  EXPECT_TRUE(moved);
  step();
  EXPECT_EQ(p, glm::vec3(5.f));
}

// 17 frames stop in the middle of the shake on purpose: at the end p is back at its start for any
// seed and the comparison would say nothing.
TEST_F(TweenManagerTest, ShakesAreDeterministicPerSeed) {
  auto run = [](uint32_t seed) {
    TweenManager m;
    glm::vec3 p(0.f);
    m.shakePosition(ptr(&p), 1.f, glm::vec3(1.f), 10, 90.f).setSeed(seed);
    for (int i = 0; i < 17; ++i) m.update(kFrame, kFrame);
    return p;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));

  // No seed is set on the tween here, so its randomness has to come from the manager's seed.
  auto fromManagerSeed = [](uint64_t seed) {
    TweenManager m;
    m.setSeed(seed);
    glm::quat q(1, 0, 0, 0);
    m.shakeRotation(ptr(&q), 1.f, glm::vec3(0.f, 0.f, 30.f));
    for (int i = 0; i < 17; ++i) m.update(kFrame, kFrame);
    return q;
  };
  EXPECT_EQ(fromManagerSeed(3), fromManagerSeed(3));
}

TEST_F(TweenManagerTest, RotationShakeReturnsToItsStartOrientation) {
  glm::quat q = eulerToQuat({0, 0, 20});
  const glm::quat start = q;
  manager.shakeRotation(ptr(&q), 1.f, glm::vec3(3.f), 10, 90.f);
  float widest = 0.f;
  for (int f = 0; f < 60; ++f) {
    step();
    widest = std::max(widest, angleBetween(q, start));
  }
  EXPECT_GT(widest, 0.5f);
  EXPECT_LT(angleBetween(q, start), 1e-3f);
}

TEST_F(TweenManagerTest, PunchSpringsBackToItsStart) {
  glm::vec3 s(1.f);
  manager.punch(ptr(&s), {0.2f, -0.2f, 0.f}, 1.f, 10, 1.f);
  float widest = 0.f;
  for (int f = 0; f < 60; ++f) {
    step();
    widest = std::max(widest, s.x - 1.f);
    // x and y are punched by 0.2 and -0.2, so their offsets must stay equal and opposite through
    // the whole swing; z has no punch and must not change at all.
    EXPECT_NEAR(s.x - 1.f, -(s.y - 1.f), 1e-5f);  // follows the punch vector's line
    EXPECT_EQ(s.z, 1.f);
  }
  EXPECT_NEAR(widest, 0.2f, 0.02f);
  EXPECT_EQ(s, glm::vec3(1.f));
}

// A plain kill runs onKill but not onComplete, and does so once: later kills, even one that asks
// for completion, find nothing to end.
TEST_F(TweenManagerTest, KillLeavesValuesWhereTheyAreAndIsSafeToRepeat) {
  float x = 0.f;
  int completed = 0, killed = 0;
  Tween t =
      manager.to(ptr(&x), 1.f, 1.f).setEase(Ease::Linear).onComplete([&] { ++completed; }).onKill([&] { ++killed; });
  simulate(0.5);
  t.kill();
  EXPECT_FALSE(t.isActive());
  const float where = x;
  simulate(1.0);
  EXPECT_EQ(x, where);
  EXPECT_NEAR(where, 0.5f, 1e-4f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(killed, 1);
  t.kill();
  t.kill(true);
  EXPECT_EQ(killed, 1);

  // A finished tween's handle stays harmless, even after its slot is reused.
  Tween done = manager.to(ptr(&x), 2.f, 0.1f);
  simulate(0.2);
  float y = 0.f;
  Tween reuse = manager.to(ptr(&y), 1.f, 1.f);
  done.kill();
  done.setEase(Ease::Linear).setLoops(5);
  EXPECT_TRUE(reuse.isActive());
  // A default-made handle belongs to no manager and must accept the same calls.
  EXPECT_FALSE(Tween().isActive());
  Tween().kill();
}

// Killed before it begins, a tween has not even read its start, so there is nothing to write back.
TEST_F(TweenManagerTest, KillBeforeTheFirstUpdateNeverTouchesTheTarget) {
  Watched w{3.f};
  manager.to(WatchedAccessor{&w}, 1.f, 1.f).kill();
  step(5);
  EXPECT_EQ(w.writes, 0);
  EXPECT_EQ(w.value, 3.f);
}

// Completing means the value after the remaining loops, not the end of the current one. An odd
// yoyo count ends at 4; two loops would end at 0. onComplete still runs.
TEST_F(TweenManagerTest, KillWithCompleteJumpsToTheEnd) {
  float x = 0.f;
  int completed = 0;
  Tween t = manager.to(ptr(&x), 4.f, 1.f).setLoops(3, LoopType::Yoyo).onComplete([&] { ++completed; });
  simulate(0.3);
  t.kill(true);
  EXPECT_EQ(x, 4.f);  // three yoyo loops end at the far end
  EXPECT_EQ(completed, 1);
}

// Liveness is checked before writing, in an update as well as at the start. Losing the target ends
// the tween through onKill, so owners hear of it just as they do for an explicit kill.
TEST_F(TweenManagerTest, DestroyedTargetIsDroppedWithoutBeingTouched) {
  Watched w;
  int killed = 0;
  Tween t = manager.to(WatchedAccessor{&w}, 1.f, 1.f).onKill([&] { ++killed; });
  simulate(0.5);
  const int writes = w.writes;
  w.alive = false;
  step();
  EXPECT_EQ(w.writes, writes);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(killed, 1);

  Watched never;
  never.alive = false;
  Tween u = manager.to(WatchedAccessor{&never}, 1.f, 1.f);
  step();
  EXPECT_FALSE(u.isActive());
  EXPECT_EQ(never.writes, 0);
}

TEST_F(TweenManagerTest, ScaledTweensStopAtTimeScaleZeroUnscaledOnesRunOn) {
  float scaled = 0.f, unscaled = 0.f;
  manager.to(ptr(&scaled), 1.f, 0.5f);
  manager.to(ptr(&unscaled), 1.f, 0.5f).setUpdateType(UpdateType::Unscaled);
  for (int i = 0; i < 30; ++i) manager.update(0.f, kFrame);  // paused game
  EXPECT_EQ(scaled, 0.f);
  EXPECT_EQ(unscaled, 1.f);
  // 30 frames at half speed are 0.25 s of scaled time, half of the tween, and OutQuad gives 0.75
  // there. The paused frames before must have added nothing.
  for (int i = 0; i < 30; ++i) manager.update(kFrame * 0.5f, kFrame);  // half speed
  EXPECT_NEAR(scaled, 0.75f, 1e-4f);

  manager.defaults().updateType = UpdateType::Unscaled;
  float dflt = 0.f;
  manager.to(ptr(&dflt), 1.f, 0.5f);
  for (int i = 0; i < 30; ++i) manager.update(0.f, kFrame);
  EXPECT_EQ(dflt, 1.f);
}

// The first tween lasts one frame, so its callback builds the follower inside an update. The
// follower must not move in that same update; in the next one it covers 1/6 of the way to 6, which
// is 1.
TEST_F(TweenManagerTest, TweensBuiltInsideCallbacksBeginAtTheNextUpdate) {
  float y = 0.f;
  int made = 0;
  std::vector<Tween> followers;
  manager.to(ptr(&y), 0.f, 1.f / 60.f).onComplete([&] {
    ++made;
    followers.push_back(manager.to(ptr(&y), 6.f, 0.1f).setEase(Ease::Linear));
  });
  step();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(y, 0.f);
  EXPECT_TRUE(followers[0].isActive());
  step();
  EXPECT_NEAR(y, 1.f, 1e-4f);
}

// Each round starts once the previous 3000 tweens are gone, and every value must reach its own
// target, so reused slots may not keep old targets or state. xs is not resized, which keeps the
// pointers into it valid.
TEST_F(TweenManagerTest, ManyTweensReuseTheirSlots) {
  std::vector<float> xs(3000, 0.f);
  for (int round = 0; round < 3; ++round) {
    for (float& x : xs) manager.to(ptr(&x), float(round + 1), 0.1f);
    EXPECT_EQ(manager.activeCount(), xs.size());
    simulate(0.1);
    EXPECT_EQ(manager.activeCount(), 0u);
    for (float x : xs) ASSERT_EQ(x, float(round + 1));
  }
  // Nothing is active at this point; the call has to cope with an empty manager.
  manager.killAll();
}

// b is driven through a sequence, so stopping has to reach children as well as free tweens, and
// leaves both values where they are.
TEST_F(TweenManagerTest, KillAllStopsEverything) {
  float a = 0.f, b = 0.f;
  manager.to(ptr(&a), 1.f, 1.f);
  manager.sequence().append(manager.to(ptr(&b), 1.f, 1.f));
  simulate(0.5);
  manager.killAll();
  const float a0 = a, b0 = b;
  simulate(1.0);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  EXPECT_EQ(manager.activeCount(), 0u);
}

TEST(Rotation, EulerRoundTripAndOrder) {
  for (const glm::vec3& e : {glm::vec3(10, 20, 30), glm::vec3(0, 180, 0), glm::vec3(350, 5, 270)}) {
    // Compared as orientations because different Euler triples can describe the same rotation, so
    // the angles read back need not equal e.
    EXPECT_LT(angleBetween(eulerToQuat(quatToEuler(eulerToQuat(e))), eulerToQuat(e)), 1e-3f);
  }
  // z is applied first, then x, then y.
  const glm::vec3 v = eulerToQuat({0, 90, 90}) * glm::vec3(1, 0, 0);
  EXPECT_NEAR(glm::distance(v, glm::vec3(0, 1, 0)), 0.f, 1e-5f);
  // Angles are read back from 0 up to 360, so -10 comes out as 350; the quarter-turn checks that
  // expect 270 depend on this.
  EXPECT_NEAR(quatToEuler(glm::angleAxis(glm::radians(-10.f), glm::vec3(0, 0, 1))).z, 350.f, 1e-3f);
}

}  // namespace
}  // namespace vorn::tween
