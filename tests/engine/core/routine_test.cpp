// Waiting routines (FrameStep::TimersAndRoutines and EndOfFrameRoutines) and game time.
#include <gmock/gmock.h>

#include "engine/core/routine.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;

class Host : public Component {};

class Routines : public RuntimeTest {
 protected:
  SceneObject& obj = rt.createObject("Host");
  Host& host = obj.addComponent<Host>();
  /// Frame numbers at which a routine reached each of its steps.
  std::vector<uint64_t> seen;
  void mark() { seen.push_back(rt.time().frameCount); }
};

TEST_F(Routines, WaitSecondsResumesOnTheFirstFrameAfterTheWaitHasElapsed) {
  struct Case {
    float seconds;
    uint64_t frame;  // started before frame 1, at time 0
  };
  const Case cases[] = {
      {0.f, 1},                    // a zero wait still yields to the next frame
      {0.01f, 1},                  // less than one frame
      {1.f / 60.f, 1}, {0.1f, 6},  // 6 frames of 1/60 are 0.1 s
      {0.105f, 7},                 // just past 6 frames
      {1.f, 60},
  };
  for (const Case& c : cases) {
    Runtime local;
    SceneObject& o = local.createObject("O");
    Host& h = o.addComponent<Host>();
    uint64_t at = 0;
    auto body = [](Runtime& r, float s, uint64_t& out) -> Routine {
      co_await waitSeconds(s);
      out = r.time().frameCount;
    };
    h.startRoutine(body(local, c.seconds, at));
    for (int i = 0; i < 80 && at == 0; ++i) local.frame(kFrame);
    EXPECT_EQ(at, c.frame) << "wait of " << c.seconds << " s";
  }
}

TEST_F(Routines, RunToTheFirstWaitAtOnceThenFollowTheirWaits) {
  auto body = [this]() -> Routine {
    mark();  // frame 0: runs inside startRoutine
    co_await nextFrame();
    mark();
    co_await waitEndOfFrame();
    mark();  // same frame as the one before
    co_await waitEndOfFrame();
    mark();  // the next frame's end
    co_await waitSeconds(0.05f);
    mark();
  };
  const RoutineHandle h = host.startRoutine(body());
  EXPECT_TRUE(h);
  EXPECT_THAT(seen, ElementsAre(0u));
  frames(10);
  EXPECT_THAT(seen, ElementsAre(0u, 1u, 1u, 2u, 5u));
  EXPECT_FALSE(rt.routineRunning(h));
  EXPECT_EQ(rt.runningRoutines(), 0u);
}

// The loading counter waits 17 ends of frame between steps; each wait is exactly one frame.
TEST_F(Routines, EndOfFrameWaitsCountOneFrameEach) {
  int steps = 0;
  auto body = [&]() -> Routine {
    for (int i = 0; i < 17; ++i) co_await waitEndOfFrame();
    ++steps;
  };
  // Started from an update, so the first end of frame is the same frame's.
  Probe& p = probe(obj, "p");
  p.onUpdate = [&] {
    if (rt.time().frameCount == 3) host.startRoutine(body());
  };
  frames(18);
  EXPECT_EQ(steps, 0);
  frames(1);  // frame 19 = 3 + 17 - 1
  EXPECT_EQ(steps, 1);
}

TEST_F(Routines, EndOfFrameComesAfterLateUpdateAndNextFrameAfterUpdate) {
  Probe& p = probe(obj, "p");
  auto body = [&]() -> Routine {
    co_await nextFrame();
    journal.push_back("routine.nextFrame");
    co_await waitEndOfFrame();
    journal.push_back("routine.endOfFrame");
  };
  frames(1);
  host.startRoutine(body());
  take();
  frames(1);
  EXPECT_THAT(take(), ElementsAre("p.update", "routine.nextFrame", "p.lateUpdate", "routine.endOfFrame"));
  (void)p;
}

TEST_F(Routines, ReWaitingInTheSamePassDoesNotSpin) {
  int zeroWaits = 0, endWaits = 0;
  auto zero = [&]() -> Routine {
    for (;;) {
      ++zeroWaits;
      co_await waitSeconds(0.f);
    }
  };
  auto ends = [&]() -> Routine {
    for (;;) {
      ++endWaits;
      co_await waitEndOfFrame();
    }
  };
  host.startRoutine(zero());
  host.startRoutine(ends());
  frames(5);
  EXPECT_EQ(zeroWaits, 1 + 5);
  EXPECT_EQ(endWaits, 1 + 5);
}

TEST_F(Routines, StopByHandleStopsOnlyThatOne) {
  int a = 0, b = 0;
  auto loop = [](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await nextFrame();
    }
  };
  const RoutineHandle ha = host.startRoutine(loop(a));
  const RoutineHandle hb = host.startRoutine(loop(b));
  frames(2);
  host.stopRoutine(ha);
  EXPECT_FALSE(rt.routineRunning(ha));
  EXPECT_TRUE(rt.routineRunning(hb));
  frames(3);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 6);
  host.stopRoutine(ha);               // twice is harmless
  host.stopRoutine(RoutineHandle{});  // and so is an empty handle
  host.stopAllRoutines();
  frames(1);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(rt.runningRoutines(), 0u);
}

TEST_F(Routines, DeactivatingTheObjectStopsItsRoutinesForGood) {
  SceneObject& child = rt.createObject("Child", &obj);
  Host& onChild = child.addComponent<Host>();
  int n = 0, m = 0;
  auto loop = [](int& k) -> Routine {
    for (;;) {
      ++k;
      co_await nextFrame();
    }
  };
  host.startRoutine(loop(n));
  onChild.startRoutine(loop(m));
  frames(2);
  obj.setActive(false);  // the child's goes too
  frames(2);
  obj.setActive(true);
  frames(2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(rt.runningRoutines(), 0u);

  // Started on an inactive object, a routine does not run at all.
  obj.setActive(false);
  int never = 0;
  EXPECT_FALSE(host.startRoutine(loop(never)));
  EXPECT_EQ(never, 0);
}

TEST_F(Routines, DestroyingTheOwnerStopsItsRoutines) {
  int n = 0;
  auto loop = [](int& k) -> Routine {
    for (;;) {
      ++k;
      co_await nextFrame();
    }
  };
  SceneObject& other = rt.createObject("Other");
  Host& owner = other.addComponent<Host>();
  owner.startRoutine(loop(n));
  frames(1);
  owner.destroy();
  frames(3);
  EXPECT_EQ(n, 3);  // the frame of the destroy still ran it
  EXPECT_EQ(rt.runningRoutines(), 0u);
}

TEST_F(Routines, RoutineThatDeactivatesItsOwnObjectEndsSafely) {
  int after = 0;
  auto body = [&]() -> Routine {
    co_await nextFrame();
    obj.setActive(false);
    ++after;  // the rest of this step still runs
    co_await nextFrame();
    ++after;
  };
  host.startRoutine(body());
  frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(rt.runningRoutines(), 0u);
}

TEST_F(Routines, ThrowingRoutineIsLoggedAndEnds) {
  auto body = []() -> Routine {
    co_await nextFrame();
    throw std::runtime_error("bad step");
  };
  const RoutineHandle h = host.startRoutine(body());
  frames(2);
  EXPECT_FALSE(rt.routineRunning(h));
  EXPECT_THAT(errors(), ElementsAre(::testing::HasSubstr("bad step")));
}

// --- time scale --------------------------------------------------------------------------

TEST_F(Routines, TimeScaleZeroStopsScaledWaitsAndFixedStepsButNotUnscaledWaits) {
  Probe& p = probe(obj, "p");
  int scaled = 0, unscaled = 0;
  auto waitScaled = [&]() -> Routine {
    co_await waitSeconds(0.5f);
    ++scaled;
  };
  auto waitUnscaled = [&]() -> Routine {
    co_await waitSecondsUnscaled(0.5f);
    ++unscaled;
  };
  frames(1);
  const int fixedBefore = p.fixedUpdates;
  rt.setTimeScale(0.f);
  host.startRoutine(waitScaled());
  host.startRoutine(waitUnscaled());
  frames(60);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(unscaled, 1);
  EXPECT_EQ(p.fixedUpdates, fixedBefore);
  EXPECT_EQ(p.updates, 61);  // per-frame updates run on
  EXPECT_EQ(rt.time().deltaTime, 0.f);
  EXPECT_FLOAT_EQ(rt.time().unscaledDeltaTime, kFrame);

  rt.setTimeScale(1.f);
  frames(30);
  EXPECT_EQ(scaled, 1);
}

TEST_F(Routines, FixedStepsFollowScaledTime) {
  struct Case {
    float timeScale;
    float fixedStep;
    int frames;
    int expectedSteps;
  };
  const Case cases[] = {
      {1.f, 1.f / 120.f, 1, 2},    {1.f, 1.f / 120.f, 600, 1200},  // no drift over ten seconds
      {0.5f, 1.f / 120.f, 60, 60}, {1.f, 1.f / 30.f, 60, 30},      // every other frame
      {0.f, 1.f / 120.f, 60, 0},   {3.f, 1.f / 120.f, 10, 60},
  };
  for (const Case& c : cases) {
    Runtime local;
    Probe& q = local.createObject("O").addComponent<Probe>(nullptr, "q");
    local.time().fixedDeltaTime = c.fixedStep;
    local.setTimeScale(c.timeScale);
    local.frame(kFrame);  // the start happens before this frame's fixed steps
    for (int i = 1; i < c.frames; ++i) local.frame(kFrame);
    EXPECT_EQ(q.fixedUpdates, c.expectedSteps) << "scale " << c.timeScale << ", step " << c.fixedStep;
  }
}

TEST_F(Routines, LongFramesAreClippedAndNegativeScaleIsZero) {
  rt.frame(5.f);
  EXPECT_FLOAT_EQ(rt.time().unscaledDeltaTime, rt.time().maxDeltaTime);
  rt.setTimeScale(-2.f);
  EXPECT_EQ(rt.timeScale(), 0.f);
}

}  // namespace
}  // namespace vorn::test
