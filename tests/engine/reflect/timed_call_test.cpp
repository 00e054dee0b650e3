// Timed calls by name (FrameStep::TimersAndRoutines): scaled time, inactive objects, destruction.
#include <gmock/gmock.h>

#include "engine/reflect/type_builder.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;

// Checks calls that a component requests by handler name and delay. invokeLater queues the call
// with the runtime, frames advance scaled time until it is due, and the handler leaves a frame
// number or a count for the test to read. The handlers are found through the type registry, so the
// type must be registered and the registry attached to the runtime before frames run.
class Timed : public Component {
 public:
  std::vector<uint64_t> hideCalls;
  int shows = 0;
  void HideCar() { hideCalls.push_back(runtime().time().frameCount); }
  void Show() { ++shows; }
  void TakesInt(int) {}
  static void describe(TypeBuilder<Timed>& t) {
    t.handler("HideCar", &Timed::HideCar).handler("Show", &Timed::Show).handler("TakesInt", &Timed::TakesInt);
  }
};

class TimedCalls : public RuntimeTest {
 protected:
  TimedCalls() {
    registerType<Timed>("Timed");
    TypeRegistry::global().attachTo(rt);
  }
  // Declared before timed because members initialize in declaration order and timed is added to
  // this object.
  SceneObject& obj = rt.createObject("Car");
  Timed& timed = obj.addComponent<Timed>();
};

TEST_F(TimedCalls, RunAfterTheDelayInScaledTime) {
  struct Case {
    float delay;
    float timeScale;
    uint64_t frame;
  };
  // A frame is 1/60 s, so the expected frame is delay * 60 / timeScale: 0.5 s at scale 2 gives 15.
  const Case cases[] = {
      {0.f, 1.f, 1},                                      // this frame's timers
      {0.5f, 1.f, 30}, {1.f, 1.f, 60}, {0.5f, 0.5f, 60},  // half speed: twice the frames
      {0.5f, 2.f, 15},
  };
  for (const Case& c : cases) {
    // A fresh runtime restarts the frame count for each case, and needs the registry attached to
    // it separately.
    Runtime local;
    TypeRegistry::global().attachTo(local);
    Timed& t = local.createObject("O").addComponent<Timed>();
    local.setTimeScale(c.timeScale);
    t.invokeLater("HideCar", c.delay);
    // Runs well past the latest due frame, 60, so a call that fired twice would show as a second
    // entry.
    for (int i = 0; i < 100; ++i) local.frame(kFrame);
    EXPECT_THAT(t.hideCalls, ElementsAre(c.frame)) << c.delay << " s at scale " << c.timeScale;
    EXPECT_EQ(local.pendingTimedCalls(), 0u);
  }
}

TEST_F(TimedCalls, TimeScaleZeroHoldsThemUntilTimeMovesAgain) {
  timed.invokeLater("Show", 0.25f);
  rt.setTimeScale(0.f);
  // Two seconds of real frames add nothing to scaled time, so the full 0.25 s, or 15 frames, is
  // still to come afterwards.
  frames(120);
  EXPECT_EQ(timed.shows, 0);
  rt.setTimeScale(1.f);
  frames(15);
  EXPECT_EQ(timed.shows, 1);
}

TEST_F(TimedCalls, RunInOrderOfDueTimeThenOfRequest) {
  std::vector<std::string> order;
  class Ordered : public Component {
   public:
    std::vector<std::string>* out = nullptr;
    void A() { out->push_back("A"); }
    void B() { out->push_back("B"); }
    void C() { out->push_back("C"); }
    static void describe(TypeBuilder<Ordered>& t) {
      t.handler("A", &Ordered::A).handler("B", &Ordered::B).handler("C", &Ordered::C);
    }
  };
  registerType<Ordered>("Ordered");
  Ordered& o = rt.createObject("O").addComponent<Ordered>();
  o.out = &order;
  o.invokeLater("C", 0.1f);
  o.invokeLater("A", 0.05f);
  o.invokeLater("B", 0.05f);
  frames(1);
  // Requested last but due first: it runs in the second frame, ahead of the calls due at 0.05 s.
  // It is therefore the first "A" in the result; the second is the earlier request, which precedes
  // B because it was asked for first.
  o.invokeLater("A", 0.f);
  frames(10);
  EXPECT_THAT(order, ElementsAre("A", "A", "B", "C"));
}

// The finish sequence hides the car before the car's own timed call fires: it still runs.
TEST_F(TimedCalls, StillRunWhileTheObjectIsInactiveOrTheComponentDisabled) {
  timed.invokeLater("HideCar", 0.1f);
  timed.invokeLater("Show", 0.2f);
  frames(1);
  obj.setActive(false);
  // Seven frames have now passed, and 0.1 s falls due at the sixth, while the object is inactive.
  frames(6);
  EXPECT_EQ(timed.hideCalls.size(), 1u);
  obj.setActive(true);
  // The object is active again, so only the disabled component could hold back the call due at
  // frame 12.
  timed.setEnabled(false);
  frames(6);
  EXPECT_EQ(timed.shows, 1);
}

TEST_F(TimedCalls, DestructionDropsThem) {
  timed.invokeLater("Show", 0.1f);
  SceneObject& other = rt.createObject("Other");
  Timed& second = other.addComponent<Timed>();
  second.invokeLater("Show", 0.1f);
  frames(1);
  obj.destroy();
  // Destroys just the component while its object lives on; the line before destroys a whole
  // object. Both must drop the pending call.
  second.destroy();
  frames(20);
  EXPECT_EQ(rt.pendingTimedCalls(), 0u);
  EXPECT_TRUE(errors().empty());
  // Nothing cancels them otherwise: the same object asked twice runs twice.
  Timed& third = rt.createObject("Third").addComponent<Timed>();
  third.invokeLater("Show", 0.f);
  third.invokeLater("Show", 0.f);
  frames(1);
  EXPECT_EQ(third.shows, 2);
}

TEST_F(TimedCalls, UnknownNameLogsOneErrorAndCallsNothing) {
  timed.invokeLater("HideCarr", 0.f);
  timed.invokeLater("TakesInt", 0.f);  // a handler that needs an argument cannot be timed
  // Both calls are due in the first frame; the extra frames would reveal a failed call that stayed
  // queued and logged again.
  frames(3);
  EXPECT_TRUE(timed.hideCalls.empty());
  EXPECT_THAT(errors(), ElementsAre("Timed call: Timed has no method \"HideCarr\"",
                                    "Timed call: Timed has no method \"TakesInt\""));
}

TEST_F(TimedCalls, ThrowingTimedCallIsLoggedAsUncaught) {
  class Bad : public Component {
   public:
    void Fail() { throw std::runtime_error("nope"); }
    static void describe(TypeBuilder<Bad>& t) { t.handler("Fail", &Bad::Fail); }
  };
  // The log uses this registered name, not the C++ class name.
  registerType<Bad>("BadTimed");
  rt.createObject("B").addComponent<Bad>().invokeLater("Fail", 0.f);
  // Due at the same time but requested after Fail, so it runs only if the exception does not stop
  // the remaining calls.
  timed.invokeLater("Show", 0.f);
  frames(1);
  EXPECT_EQ(timed.shows, 1);
  EXPECT_THAT(errors(), ElementsAre("Uncaught error in BadTimed.timed call on /B: nope"));
}

}  // namespace
}  // namespace vorn::test
