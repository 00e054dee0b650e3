/*
 * Checks how a sequence lays tweens, callbacks, gaps and other sequences on one timeline and plays
 * them from the manager's updates. Each test builds children with the manager, hands them to the
 * sequence, advances time in 1/60 s frames and compares the plain variables that the tweens write
 * through pointers. Those variables must therefore outlive the steps. GoogleTest makes a new
 * fixture for each test, so the manager starts empty every time. Most tweens are Linear so that
 * the expected value is a simple fraction of the span; a tween without an ease follows OutQuad.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tween/tween_fixture.h"

namespace vorn::tween {
namespace {

using SequenceTest = TweenFixture;

// The second tween must take 0.5, where the first ended, as its start: a quarter of the way by
// InQuad gives 0.625. Had it kept the 2 that s held while the sequence was built, the value there
// would be 1.75.
TEST_F(SequenceTest, AppendedTweensFollowEachOtherAndReadTheirStartWhenTheyBegin) {
  float s = 2.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&s), 0.5f, 0.5f).setEase(Ease::OutQuad))
      .append(manager.to(ptr(&s), 1.f, 0.5f).setEase(Ease::InQuad));
  EXPECT_FLOAT_EQ(q.duration(), 1.f);
  simulate(0.25);
  EXPECT_NEAR(s, 2.f - 1.5f * 0.75f, 1e-4f);
  simulate(0.25);
  EXPECT_NEAR(s, 0.5f, 1e-5f);
  simulate(0.25);
  EXPECT_NEAR(s, 0.5f + 0.5f * 0.25f, 1e-4f);  // second tween began from the first one's end
  simulate(0.25);
  EXPECT_EQ(s, 1.f);
  EXPECT_FALSE(q.isActive());
}

TEST_F(SequenceTest, LeftoverTimeOfAFinishedTweenCarriesIntoTheNext) {
  float a = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&a), 1.f, 0.1f).setEase(Ease::Linear))
      .append(manager.to(ptr(&a), 3.f, 0.1f).setEase(Ease::Linear));
  // One update spans the boundary: 0.1 s finishes the first tween and the remaining 0.05 s is half
  // of the second, so a = 1 + 2 * 0.5. Dropping the remainder would leave a at 1.
  manager.update(0.15f, 0.15f);
  EXPECT_NEAR(a, 2.f, 1e-4f);  // 0.05 s into the second tween, which began from exactly 1
}

// 0.1 has no exact float form, so summed start times could slip past a frame edge. A slip of one
// frame would show as 5/6 in v[k] or 1/6 in v[k + 1], far outside these limits.
TEST_F(SequenceTest, LongRunsOfShortStepsStayOnTheFrameGrid) {
  // Forty 0.1 s steps (six frames each): every step ends on its own frame, none drifts.
  std::vector<float> v(40, 0.f);
  Sequence q = manager.sequence();
  for (float& x : v) q.append(manager.to(ptr(&x), 1.f, 0.1f).setEase(Ease::Linear));
  for (size_t k = 0; k < v.size(); ++k) {
    step(6);
    ASSERT_EQ(v[k], 1.f) << "step " << k;
    // The last step has no successor to look at.
    if (k + 1 < v.size()) {
      ASSERT_LT(v[k + 1], 1e-5f) << "step " << k + 1;
    }
  }
  EXPECT_FALSE(q.isActive());
}

// The second join lines up with c, which itself began with b, so d also starts at 0.2. The length
// is the latest end, 0.2 + 1.0, not the end of the last child added (0.6). At 0.3 s each joined
// tween is 0.1 s in: b 0.1/0.2, c 0.1/1, d 0.1/0.4.
TEST_F(SequenceTest, JoinStartsWithTheLastAppendedOrJoined) {
  float a = 0.f, b = 0.f, c = 0.f, d = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&a), 1.f, 0.2f).setEase(Ease::Linear))
      .append(manager.to(ptr(&b), 1.f, 0.2f).setEase(Ease::Linear))
      .join(manager.to(ptr(&c), 1.f, 1.f).setEase(Ease::Linear))    // starts at 0.2, with b
      .join(manager.to(ptr(&d), 1.f, 0.4f).setEase(Ease::Linear));  // also at 0.2
  EXPECT_FLOAT_EQ(q.duration(), 1.2f);                              // the joined one outlasts the rest
  simulate(0.2);
  EXPECT_EQ(a, 1.f);
  EXPECT_NEAR(b, 0.f, 1e-5f);
  EXPECT_NEAR(c, 0.f, 1e-5f);
  simulate(0.1);
  EXPECT_NEAR(b, 0.5f, 1e-4f);
  EXPECT_NEAR(c, 0.1f, 1e-4f);
  EXPECT_NEAR(d, 0.25f, 1e-4f);
  simulate(0.9);
  EXPECT_EQ(c, 1.f);
  EXPECT_FALSE(q.isActive());
}

// With nothing to join, a runs from 0 to 0.5. The inserted b runs from 0.25 to 0.75 and so
// stretches the total; at 0.5 s it is 0.25/0.5 through.
TEST_F(SequenceTest, JoinOnAnEmptySequenceStartsAtZeroAndInsertPlacesAnywhere) {
  float a = 0.f, b = 0.f;
  Sequence q = manager.sequence();
  q.join(manager.to(ptr(&a), 1.f, 0.5f).setEase(Ease::Linear))
      .insert(0.25f, manager.to(ptr(&b), 1.f, 0.5f).setEase(Ease::Linear));
  EXPECT_FLOAT_EQ(q.duration(), 0.75f);
  simulate(0.5);
  EXPECT_EQ(a, 1.f);
  EXPECT_NEAR(b, 0.5f, 1e-4f);
}

TEST_F(SequenceTest, CallbacksAndIntervalsTypeOneCharacterPerStep) {
  const std::string text = "abc";
  std::string shown;
  std::vector<int> frames;
  int frame = 0;
  Sequence q = manager.sequence();
  const float stepTime = 1.f / 3.f;
  for (int i = 0; i < 3; ++i) {
    // i is captured by value because the callbacks run after this loop has ended; the rest is by
    // reference, so frame reads as the update in progress.
    q.appendCallback([&, i] {
      shown = text.substr(0, size_t(i) + 1);
      frames.push_back(frame);
    });
    q.appendInterval(stepTime);
  }
  // Callbacks take no time, so the length is the three intervals alone.
  EXPECT_FLOAT_EQ(q.duration(), 1.f);
  for (frame = 1; frame <= 60; ++frame) step();
  EXPECT_EQ(frames, (std::vector<int>{1, 20, 40}));  // at 0, 1/3 and 2/3 s
  EXPECT_EQ(shown, "abc");
  EXPECT_FALSE(q.isActive());
}

TEST_F(SequenceTest, RepeatedTypingStartsEachPassAfresh) {
  std::string shown = "";
  std::vector<std::string> atPassStart;
  Sequence q = manager.sequence();
  for (int i = 0; i < 2; ++i) {
    q.appendCallback([&shown, i] { shown = std::string("ab").substr(0, size_t(i) + 1); });
    q.appendInterval(0.5f);
  }
  q.setLoops(-1, LoopType::Restart);
  for (int f = 1; f <= 180; ++f) {
    step();
    // A pass lasts 1 s, so frames 1, 61 and 121 are each one frame into a pass. The first callback
    // must have run again by then, cutting "ab" back to "a".
    if (f % 60 == 1) atPassStart.push_back(shown);
    EXPECT_LE(shown.size(), 2u);
  }
  EXPECT_EQ(atPassStart, (std::vector<std::string>{"a", "a", "a"}));
  EXPECT_TRUE(q.isActive());
}

TEST_F(SequenceTest, RestartRewindsEveryChildToTheStartValuesOfTheFirstPass) {
  float alpha = 0.f, x = -100.f;  // as a preset left them
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&alpha), 1.f, 1.f).setEase(Ease::Linear))
      .join(manager.to(ptr(&x), 0.f, 1.f).setEase(Ease::Linear));
  q.setLoops(-1, LoopType::Restart);
  step(59);
  EXPECT_NEAR(alpha, 59.f / 60.f, 1e-4f);
  // x has covered 59/60 of the way from -100 to 0. If the next pass took its start from the
  // current values instead, both tweens would have no distance left to cover.
  EXPECT_NEAR(x, -100.f / 60.f, 1e-3f);
  step();  // the pass ends and the next begins in the same update, back at the preset
  EXPECT_NEAR(alpha, 0.f, 1e-4f);
  EXPECT_NEAR(x, -100.f, 1e-3f);
  step(30);
  EXPECT_NEAR(alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(x, -50.f, 1e-3f);
}

// Two children write s and have different starts, 3 and 0.5. The rewind has to end on the one from
// the earliest child, whatever order the children are put back in.
TEST_F(SequenceTest, RestartOfTweensOnOneValueRewindsToTheFirstStart) {
  float s = 3.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&s), 0.5f, 0.5f).setEase(Ease::Linear))
      .append(manager.to(ptr(&s), 1.f, 0.5f).setEase(Ease::Linear));
  q.setLoops(2, LoopType::Restart);
  // 61 frames: a full 1 s pass and one frame, which is 1/30 of the first tween's 0.5 s and moves s
  // by 2.5/30.
  simulate(1.0 + 1.0 / 60.0);
  // One frame into the second pass: just after 3, not after the second tween's start 0.5.
  EXPECT_NEAR(s, 3.f - 2.5f / 30.f, 1e-3f);
}

// The whole timeline is mirrored, not each child in place: 1.25 s maps to position 0.75, inside
// b's span, so b goes back before a does.
TEST_F(SequenceTest, YoyoSequencePlaysItsTimelineBackwards) {
  float a = 0.f, b = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&a), 1.f, 0.5f).setEase(Ease::Linear))
      .append(manager.to(ptr(&b), 1.f, 0.5f).setEase(Ease::Linear));
  q.setLoops(2, LoopType::Yoyo);
  simulate(1.25);  // backwards: b is halfway back, a untouched
  EXPECT_NEAR(b, 0.5f, 1e-4f);
  EXPECT_EQ(a, 1.f);
  simulate(0.75);
  EXPECT_EQ(a, 0.f);
  EXPECT_EQ(b, 0.f);
  EXPECT_FALSE(q.isActive());
}

// Two loops of 0.5 s take up 1 s of the timeline, so the follower starts at 1.0 and the total is
// 1.5. The even yoyo count brings s back to exactly 1.
TEST_F(SequenceTest, ChildLoopsFillTheirWholeSpan) {
  float s = 1.f, after = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&s), 1.2f, 0.5f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo))
      .append(manager.to(ptr(&after), 1.f, 0.5f));
  EXPECT_FLOAT_EQ(q.duration(), 1.5f);
  simulate(0.5);
  EXPECT_NEAR(s, 1.2f, 1e-5f);
  simulate(0.5);
  EXPECT_EQ(s, 1.f);
  EXPECT_NEAR(after, 0.f, 1e-5f);
  simulate(0.5);
  EXPECT_EQ(after, 1.f);
}

// The inner callback lies exactly on the border between inner and b. It must run once when that
// point is reached and not again as b plays on from the same time.
TEST_F(SequenceTest, NestedSequencesKeepExactTiming) {
  float a = 0.f, b = 0.f;
  int calls = 0;
  Sequence inner = manager.sequence();
  inner.append(manager.to(ptr(&a), 1.f, 0.5f).setEase(Ease::Linear)).appendCallback([&] { ++calls; });
  Sequence outer = manager.sequence();
  outer.append(inner).append(manager.to(ptr(&b), 1.f, 0.5f).setEase(Ease::Linear));
  EXPECT_FLOAT_EQ(outer.duration(), 1.f);
  simulate(0.5);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(calls, 1);
  simulate(0.25);
  EXPECT_NEAR(b, 0.5f, 1e-4f);
  simulate(0.25);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(outer.isActive());
  EXPECT_FALSE(inner.isActive());
}

TEST_F(SequenceTest, JoinedShakeStartsWithTheSecondScaleAndTheWholeLasts12Tenths) {
  glm::vec3 scale(1.f);
  glm::quat rot(1, 0, 0, 0);
  const float d = 1.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&scale), glm::vec3(1.1f), d / 5))
      .append(manager.to(ptr(&scale), glm::vec3(1.f), d / 5))
      .join(manager.shakeRotation(ptr(&rot), d, glm::vec3(3.f), 10, 90.f));
  EXPECT_FLOAT_EQ(q.duration(), 1.2f);
  step(11);
  EXPECT_EQ(rot, glm::quat(1, 0, 0, 0));  // not begun before d / 5
  step();
  EXPECT_NEAR(scale.x, 1.1f, 1e-5f);
  step(3);
  EXPECT_GT(angleBetween(rot, glm::quat(1, 0, 0, 0)), 0.01f);
  // 12 + 3 + 57 frames make 72, the full 1.2 s.
  simulate(1.0 - 3.0 / 60.0);
  EXPECT_LT(angleBetween(rot, glm::quat(1, 0, 0, 0)), 1e-3f);
  EXPECT_EQ(scale, glm::vec3(1.f));
  EXPECT_FALSE(q.isActive());
}

// A pass of no length uses up no time, so looping until the delta is spent would not end. One pass
// per update is the rule that keeps a forever loop finite.
TEST_F(SequenceTest, ZeroLengthLoopingSequenceRunsItsCallbackOncePerUpdate) {
  for (LoopType type : {LoopType::Incremental, LoopType::Restart}) {
    TweenManager m;
    int runs = 0;
    Sequence q = m.sequence();
    q.appendCallback([&] { ++runs; });
    q.setLoops(-1, type);
    EXPECT_EQ(runs, 0);
    for (int i = 0; i < 10; ++i) m.update(kFrame, kFrame);
    EXPECT_EQ(runs, 10);
    m.update(0.f, 0.f);  // even a zero delta is one pass
    EXPECT_EQ(runs, 11);
    q.kill();
    m.update(kFrame, kFrame);
    EXPECT_EQ(runs, 11);
  }
}

TEST_F(SequenceTest, CallbackMakingOverlappingUntrackedTweensEachFrame) {
  // A frame routine starting a short tween every frame towards a moving goal.
  float y = 0.f;
  float elapsed = 0.f;
  Sequence q = manager.sequence();
  q.appendCallback([&] {
    // These tweens are made by the manager and not appended, so they are independent of q. Each
    // lives six frames, which bounds how many overlap.
    manager.to(ptr(&y), 10.f * std::sin(elapsed * 2.f), 0.1f);
    elapsed += kFrame;
  });
  q.setLoops(-1, LoopType::Incremental);
  simulate(1.0);
  EXPECT_GT(y, 5.f);
  EXPECT_LE(manager.activeCount(), 8u);  // the sequence and at most 0.1 s worth of tweens
  q.kill();
  // Killing q leaves the last free tweens running; 0.2 s is enough for them to finish.
  simulate(0.2);
  EXPECT_EQ(manager.activeCount(), 0u);
}

TEST_F(SequenceTest, EmptySequenceIsDiscardedAtOnce) {
  Sequence q = manager.sequence();
  step();
  EXPECT_FALSE(q.isActive());
  EXPECT_EQ(manager.activeCount(), 0u);
}

// A child's own handle cannot end it while the sequence owns it, but ending the sequence ends the
// child too. Values stay at the halfway point, and killing q a second time does nothing.
TEST_F(SequenceTest, KillingASequenceStopsItsChildrenWhereTheyAre) {
  float a = 0.f, b = 0.f;
  Sequence q = manager.sequence();
  Tween first = manager.to(ptr(&a), 1.f, 1.f).setEase(Ease::Linear);
  q.append(first).join(manager.to(ptr(&b), 1.f, 1.f).setEase(Ease::Linear));
  simulate(0.5);
  first.kill();  // nested: controlled by its sequence only
  EXPECT_TRUE(first.isActive());
  q.kill();
  EXPECT_FALSE(first.isActive());
  simulate(1.0);
  EXPECT_NEAR(a, 0.5f, 1e-4f);
  EXPECT_NEAR(b, 0.5f, 1e-4f);
  q.kill();
}

TEST_F(SequenceTest, CallbackMayKillItsOwnSequence) {
  float a = 0.f;
  Sequence q = manager.sequence();
  // q is captured by reference and must stay in scope while the sequence plays. The kill lands
  // between two children in the middle of an update, so the tween towards 5 must not begin even
  // though time remains.
  q.append(manager.to(ptr(&a), 1.f, 0.5f).setEase(Ease::Linear))
      .appendCallback([&] { q.kill(); })
      .append(manager.to(ptr(&a), 5.f, 0.5f));
  simulate(1.0);
  EXPECT_EQ(a, 1.f);
  EXPECT_FALSE(q.isActive());
}

// A dead target loses its own writes only. The joined tween still reaches its end, so one
// destroyed object does not stop the sequence.
TEST_F(SequenceTest, DestroyedChildTargetIsSkippedWhileTheRestPlays) {
  Watched gone;
  float kept = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(WatchedAccessor{&gone}, 1.f, 1.f)).join(manager.to(ptr(&kept), 1.f, 1.f));
  simulate(0.5);
  gone.alive = false;
  const int writes = gone.writes;
  simulate(0.5);
  EXPECT_EQ(gone.writes, writes);
  EXPECT_EQ(kept, 1.f);
}

TEST_F(SequenceTest, UnscaledSequenceDrivesItsChildrenWhilePaused) {
  float a = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&a), 1.f, 0.5f));
  // Set on the sequence alone: the child has no update type of its own here, yet advances on the
  // second argument while the scaled delta is 0.
  q.setUpdateType(UpdateType::Unscaled);
  for (int i = 0; i < 30; ++i) manager.update(0.f, kFrame);
  EXPECT_EQ(a, 1.f);
}

// The delay counts towards the length, 0.5 + 0.5. At 0.75 s the tween is halfway from 0.5 to 1,
// giving 0.75; a start read at time 0 would give 0.5.
TEST_F(SequenceTest, DelayedChildInsideASequence) {
  float a = 0.f;
  Sequence q = manager.sequence();
  q.append(manager.to(ptr(&a), 1.f, 0.5f).setEase(Ease::Linear).setDelay(0.5f));
  EXPECT_FLOAT_EQ(q.duration(), 1.f);
  simulate(0.25);
  a = 0.5f;  // read when the delay ends
  simulate(0.5);
  EXPECT_NEAR(a, 0.75f, 1e-4f);
}

}  // namespace
}  // namespace vorn::tween
