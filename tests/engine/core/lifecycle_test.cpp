// The moments a component receives and their order (FrameStep::Starts, Updates, LateUpdates and SceneLoad).
#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lifecycle = RuntimeTest;

// awake and onEnable run inside addComponent, before any frame. Within a frame the passes do not
// mix: every start comes before the first update, and every update before the first lateUpdate.
TEST_F(Lifecycle, AwakeAndEnableAtOnceStartBeforeTheFirstUpdateThenLateAfterEveryUpdate) {
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B");
  probe(a, "a");
  probe(b, "b");
  EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable", "b.awake", "b.onEnable"));

  frames(1);
  EXPECT_THAT(take(), ElementsAre("a.start", "b.start", "a.update", "b.update", "a.lateUpdate", "b.lateUpdate"));
  frames(1);
  EXPECT_THAT(take(), ElementsAre("a.update", "b.update", "a.lateUpdate", "b.lateUpdate"));
}

TEST_F(Lifecycle, ComponentAddedOrEnabledDuringAFrameStartsOnTheNext) {
  SceneObject& host = rt.createObject("Host");
  Probe& late = probe(host, "late");
  // Already awake and enabled once, but switched off before its first frame, so its start is still
  // owed.
  late.setEnabled(false);
  Probe& driver = probe(host, "driver");
  frames(1);
  take();

  SceneObject* added = nullptr;
  driver.onUpdate = [&] {
    // Clears itself so that the next frame does not add a second object. Probe runs a copy of the
    // hook, which keeps this running lambda alive.
    driver.onUpdate = nullptr;
    late.setEnabled(true);
    added = &rt.createObject("Added");
    probe(*added, "added");
  };
  frames(1);
  // Enabled and woken in the update; no start, update or late update in this frame.
  EXPECT_THAT(take(),
              ElementsAre("driver.update", "late.onEnable", "added.awake", "added.onEnable", "driver.lateUpdate"));
  frames(1);
  // Updates follow the order in which the components were added, not the order of their starts:
  // late runs ahead of driver although it started a frame later.
  EXPECT_THAT(take(), ElementsAre("late.start", "added.start", "late.update", "driver.update", "added.update",
                                  "late.lateUpdate", "driver.lateUpdate", "added.lateUpdate"));
}

TEST_F(Lifecycle, ComponentMadeInAStartStartsNextFrameNotBeforeItsFirstUpdate) {
  SceneObject& host = rt.createObject("Host");
  Probe& maker = probe(host, "maker");
  Probe* made = nullptr;
  maker.onStart = [&] { made = &probe(rt.createObject("Made"), "made"); };
  frames(1);
  ASSERT_NE(made, nullptr);
  // Made during the start pass, it is taken up neither by the rest of that pass nor by the updates
  // after it. Otherwise it could update without having started.
  EXPECT_EQ(made->updates, 0);
  EXPECT_FALSE(made->started());
  frames(1);
  EXPECT_TRUE(made->started());
  EXPECT_EQ(made->updates, 1);
}

TEST_F(Lifecycle, DisableAndReEnableDoesNotStartAgain) {
  SceneObject& o = rt.createObject("O");
  Probe& p = probe(o, "p");
  frames(1);
  take();
  p.setEnabled(false);
  frames(2);
  // Still 1 from the first frame: the two disabled frames added nothing.
  EXPECT_EQ(p.updates, 1);
  p.setEnabled(true);
  frames(1);
  EXPECT_THAT(take(), ElementsAre("p.onDisable", "p.onEnable", "p.update", "p.lateUpdate"));

  // Switching the object off and on between frames gives its component the same pair of notices as
  // switching the component itself, and again no second start.
  o.setActive(false);
  o.setActive(true);
  frames(1);
  EXPECT_THAT(take(), ElementsAre("p.onDisable", "p.onEnable", "p.update", "p.lateUpdate"));
}

TEST_F(Lifecycle, EnabledThenDisabledBeforeItsStartStartsWhenEnabledAgain) {
  SceneObject& o = rt.createObject("O");
  Probe& p = probe(o, "p");
  // The component woke and was enabled inside probe(), so it is switched off while its start is
  // pending. The two frames must not use up that start.
  p.setEnabled(false);
  frames(2);
  EXPECT_FALSE(p.started());
  p.setEnabled(true);
  frames(1);
  EXPECT_TRUE(p.started());
  EXPECT_EQ(p.updates, 1);
}

TEST_F(Lifecycle, InactiveObjectsComponentsWakeOnlyWhenActivated) {
  SceneObject& parent = rt.createObject("Parent");
  parent.setActive(false);
  // The child's own flag stays true; only the parent hides it. That is why activating the parent
  // alone wakes both.
  SceneObject& child = rt.createObject("Child", &parent);
  probe(parent, "parent");
  probe(child, "child");
  frames(3);
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.setActive(true);
  // Each component gets awake and onEnable together, parent before child. It is not one pass of
  // awakes followed by one of enables.
  EXPECT_THAT(take(), ElementsAre("parent.awake", "parent.onEnable", "child.awake", "child.onEnable"));
  frames(1);
  EXPECT_THAT(take(), ElementsAre("parent.start", "child.start", "parent.update", "child.update", "parent.lateUpdate",
                                  "child.lateUpdate"));
}

TEST_F(Lifecycle, DisabledComponentWakesButIsNotEnabled) {
  SceneObject& o = rt.createObject("O");
  o.setActive(false);
  Probe& p = probe(o, "p");
  // awake depends only on the object being active, onEnable also on the component's own flag. With
  // the flag off, the component wakes once and then gets no start or update.
  p.setEnabled(false);
  o.setActive(true);
  EXPECT_THAT(take(), ElementsAre("p.awake"));
  frames(1);
  EXPECT_THAT(take(), IsEmpty());
}

// A component that switches on a sibling from its awake: the sibling still wakes first.
TEST_F(Lifecycle, SiblingEnabledFromAnAwakeWakesBeforeItsEnable) {
  SceneObject& o = rt.createObject("O");
  o.setActive(false);
  Probe& first = probe(o, "first");
  Probe& second = probe(o, "second");
  second.setEnabled(false);
  // Runs while second is still asleep. setEnabled has to wake it before enabling it, all inside
  // first's awake, so first's own onEnable comes last.
  first.onAwake = [&] { second.setEnabled(true); };
  o.setActive(true);
  EXPECT_THAT(take(), ElementsAre("first.awake", "second.awake", "second.onEnable", "first.onEnable"));
}

TEST_F(Lifecycle, ActiveInHierarchyFollowsEveryAncestor) {
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B", &a);
  SceneObject& c = rt.createObject("C", &b);
  struct Case {
    bool a, b, c;
    bool expectB, expectC;
  };
  const Case cases[] = {
      {true, true, true, true, true},      {false, true, true, false, false},  // the root hides everything below
      {true, false, true, false, false},   {true, true, false, true, false},
      {false, false, false, false, false}, {true, true, true, true, true},  // and everything comes back
  };
  // The rows share the same three objects, so each one starts from the flags the last one left. A
  // stale cached state would show up in a later row.
  for (const Case& k : cases) {
    a.setActive(k.a);
    b.setActive(k.b);
    c.setActive(k.c);
    EXPECT_EQ(a.activeInHierarchy(), k.a);
    EXPECT_EQ(b.activeInHierarchy(), k.expectB) << k.a << k.b << k.c;
    EXPECT_EQ(c.activeInHierarchy(), k.expectC) << k.a << k.b << k.c;
    // The object's own flag must survive hidden ancestors; without that the last row could not
    // bring everything back.
    EXPECT_EQ(c.activeSelf(), k.c);
  }
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheWholeTreeAndReparentingFollows) {
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B", &a);
  SceneObject& other = rt.createObject("Other");
  Probe& pb = probe(b, "b");
  frames(1);
  take();
  a.setActive(false);
  EXPECT_THAT(take(), ElementsAre("b.onDisable"));
  EXPECT_FALSE(pb.isActiveAndEnabled());

  // b was never switched off itself, so moving it under an active parent enables its components at
  // once, with no frame in between.
  b.setParent(&other);  // under an active parent again
  EXPECT_TRUE(b.activeInHierarchy());
  EXPECT_THAT(take(), ElementsAre("b.onEnable"));
  other.setActive(false);
  EXPECT_THAT(take(), ElementsAre("b.onDisable"));
}

TEST_F(Lifecycle, DestroyDisablesEveryComponentBeforeDestroyingAnyAtTheEndOfTheFrame) {
  SceneObject& root = rt.createObject("Root");
  SceneObject& child = rt.createObject("Child", &root);
  Probe& r = probe(root, "root");
  probe(child, "child");
  frames(1);
  take();

  r.onUpdate = [&] {
    r.onUpdate = nullptr;
    // Only marks the tree. Both objects finish the frame, and the teardown follows its late
    // updates.
    root.destroy();
  };
  frames(1);
  // The rest of the frame still runs for both; then disable, then destroy.
  Journal j = take();
  // Stops here on a wrong count, since the ranges below step six entries into the journal.
  ASSERT_EQ(j.size(), 8u);
  EXPECT_THAT(Journal(j.begin(), j.begin() + 6), ElementsAre("root.update", "child.update", "root.lateUpdate",
                                                             "child.lateUpdate", "root.onDisable", "child.onDisable"));
  // Every onDisable precedes the first onDestroy, but the order among the onDestroy calls is not
  // promised.
  EXPECT_THAT(Journal(j.begin() + 6, j.end()), ::testing::UnorderedElementsAre("root.onDestroy", "child.onDestroy"));
  EXPECT_EQ(rt.find("/Root"), nullptr);
  EXPECT_TRUE(rt.roots().empty());
  EXPECT_TRUE(rt.allComponents().empty());
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesItsObject) {
  SceneObject& o = rt.createObject("O");
  Probe& keep = probe(o, "keep");
  Probe& gone = probe(o, "gone");
  frames(1);
  take();
  // Called between frames, so gone still gets the whole next frame before it is disabled and
  // destroyed.
  gone.destroy();
  // The second request must not lead to a second onDisable or onDestroy.
  gone.destroy();  // twice is harmless
  frames(1);
  EXPECT_THAT(take(), ElementsAre("keep.update", "gone.update", "keep.lateUpdate", "gone.lateUpdate", "gone.onDisable",
                                  "gone.onDestroy"));
  ASSERT_EQ(o.components().size(), 1u);
  EXPECT_EQ(o.getComponent<Probe>(), &keep);
}

// Loaders undo a failed build with destroyImmediate, possibly from inside an update.
TEST_F(Lifecycle, ImmediateDestroyDuringUpdatesSkipsNoneAndRunsNoneTwice) {
  SceneObject& a = rt.createObject("A");
  Probe& pa = probe(a, "a");
  Probe& pb = probe(rt.createObject("B"), "b");
  Probe& pc = probe(rt.createObject("C"), "c");
  Probe& pd = probe(rt.createObject("D"), "d");
  frames(1);
  EXPECT_EQ(pa.updates, 1);  // read while it lives
  pb.onUpdate = [&] {
    pb.onUpdate = nullptr;
    // A comes before B in the update order. Removing it during the walk could shift C into B's
    // place and skip it, or run a component twice; the counts of exactly 2 below rule out both.
    rt.destroyImmediate(a);
  };
  frames(1);
  EXPECT_EQ(pb.updates, 2);
  EXPECT_EQ(pc.updates, 2);
  EXPECT_EQ(pd.updates, 2);
  EXPECT_EQ(pd.lateUpdates, 2);
  frames(1);
  EXPECT_EQ(pd.updates, 3);
  // B, C and D are left. pa and a refer to destroyed things by now and must not be read.
  EXPECT_EQ(rt.allComponents().size(), 3u);
}

// Systems (physics, drawing) follow activity; their last notice must match the object.
TEST_F(Lifecycle, SystemsHearTheFinalActivityWhenAnEnableHidesItsObject) {
  struct Watcher : System {
    std::vector<std::pair<std::string, bool>> seen;
    void objectActivityChanged(SceneObject& o, bool active) override { seen.emplace_back(o.name(), active); }
  } watcher;
  rt.addSystem(&watcher);
  SceneObject& o = rt.createObject("Popup");
  o.setActive(false);
  Probe& p = probe(o, "p");
  // The inner setActive(false) runs while the outer setActive(true) is still at work. If the outer
  // call sent its notice last, systems would hold a hidden object as active, so the last notice
  // has to be false.
  p.onEnableHook = [&] { o.setActive(false); };  // hides itself as it shows
  o.setActive(true);
  EXPECT_FALSE(o.activeInHierarchy());
  ASSERT_FALSE(watcher.seen.empty());
  EXPECT_EQ(watcher.seen.back(), std::make_pair(std::string("Popup"), false));
  // The watcher is a local, while rt belongs to the fixture and outlives it.
  rt.removeSystem(&watcher);
}

// Systems and their runtime may go in either order; an owned system hears the last scene go.
TEST(RuntimeSystems, LookupOwnershipAndEitherOrderOfDestruction) {
  struct Counter : System {
    explicit Counter(int* destroyed) : destroyed_(destroyed) {}
    void componentDestroyed(Component&) override { ++*destroyed_; }
    int* destroyed_;
  };
  struct Other : System {};
  int heard = 0, ownedHeard = 0;
  auto early = std::make_unique<Counter>(&heard);
  // Declared outside the block so that it outlives the runtime; early does the opposite and goes
  // first.
  Other late;
  {
    Runtime rt;
    rt.addSystem(early.get());
    rt.addSystem(&late);
    Counter& owned = rt.addSystem(std::make_unique<Counter>(&ownedHeard));
    EXPECT_EQ(rt.system<Counter>(), early.get());  // the first added of the type
    EXPECT_EQ(rt.system<Other>(), &late);
    early.reset();  // goes before the runtime: it leaves
    // Destroying a system takes it off the runtime's list, so the lookup moves on to the next one
    // of that type.
    EXPECT_EQ(rt.system<Counter>(), &owned);
    EXPECT_EQ(rt.systems().size(), 2u);
    // With a null journal the probe records nothing; it is here only to be destroyed with the
    // runtime.
    rt.createObject("O").addComponent<Probe>(nullptr, "p");
  }  // the runtime goes before `late`, which then has nothing to leave
  // early left before the component existed and hears nothing. The owned system is still alive
  // when the runtime takes its scene down, so it hears that one component go.
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(ownedHeard, 1);
}

TEST_F(Lifecycle, NeverActivatedComponentGetsNoDestroyMoment) {
  SceneObject& o = rt.createObject("O");
  o.setActive(false);
  probe(o, "sleeper");
  // awake and onDestroy come as a pair: a component that never woke has nothing to undo and goes
  // silently.
  o.destroy();
  frames(1);
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Lifecycle, DestroyedObjectsAndComponentsReadAsEmptyRefs) {
  SceneObject& o = rt.createObject("O");
  Probe& p = probe(o, "p");
  Ref<SceneObject> objectRef(&o);
  Ref<Probe> probeRef(&p);
  // A ref to a derived component converts to a base ref and must empty together with the original.
  Ref<Component> baseRef = probeRef;
  Ref<Transform> transformRef(&o.transform());
  EXPECT_EQ(probeRef.get(), &p);
  EXPECT_EQ(baseRef.get(), &p);

  o.destroy();
  EXPECT_TRUE(probeRef);  // destruction happens at the end of the frame
  // After this frame o and p dangle; only the refs may be asked about them.
  frames(1);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(probeRef);
  EXPECT_FALSE(baseRef);
  EXPECT_FALSE(transformRef);
  // everSet() tells a ref whose target died from one that was never given a target.
  EXPECT_TRUE(probeRef.everSet());
  // The slots are reused; an old ref never points at the new tenant.
  SceneObject& n = rt.createObject("New");
  Probe& np = probe(n, "np");
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(Ref<Probe>(&np).get(), &np);
  EXPECT_EQ(Ref<Probe>().get(), nullptr);
}

// Exceptions escaping a moment are logged as uncaught and the rest of the frame runs.
TEST_F(Lifecycle, ThrowingUpdateIsLoggedAndTheFrameCarriesOn) {
  class Thrower : public Component {
   public:
    void update() override { throw std::runtime_error("boom"); }
  };
  SceneObject& o = rt.createObject("Bad");
  o.addComponent<Thrower>();
  Probe& after = probe(rt.createObject("Good"), "after");
  frames(2);
  EXPECT_EQ(after.updates, 2);
  EXPECT_EQ(after.lateUpdates, 2);
  const auto errs = errors();
  // One error for each of the two frames: a component that throws is not switched off and runs
  // again in the next frame.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_THAT(errs[0], ::testing::StartsWith("Uncaught error in "));
  // The class name between the two checked parts is left open; the object appears by its path.
  EXPECT_THAT(errs[0], ::testing::HasSubstr(".update on /Bad: boom"));
}

TEST_F(Lifecycle, ThrowingAwakeOrStartStillLeavesTheComponentRunning) {
  Probe& p = probe(rt.createObject("O"), "p");  // woken before the hooks are set
  SceneObject& o2 = rt.createObject("O2");
  o2.setActive(false);
  Probe& q = probe(o2, "q");
  // The hooks are set while O2 is inactive, because awake would otherwise have run already inside
  // probe().
  q.onAwake = [] { throw std::runtime_error("awake failed"); };
  // An int is not a std::exception, so it carries no message and is logged as "unknown error".
  q.onStart = [] { throw 42; };
  o2.setActive(true);
  frames(1);
  EXPECT_EQ(p.updates, 1);
  // A throw ends only the moment it happened in: q goes on to be enabled, started and updated.
  EXPECT_TRUE(q.started());
  EXPECT_EQ(q.updates, 1);
  const auto errs = errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_THAT(errs[0], ::testing::HasSubstr(".awake on /O2: awake failed"));
  EXPECT_THAT(errs[1], ::testing::HasSubstr(".start on /O2: unknown error"));
}

TEST_F(Lifecycle, MainThreadQueueRunsPostsFromOtherThreadsInTheNextFrame) {
  int ran = 0;
  std::thread worker([&] { rt.mainThreadQueue().post([&] { ++ran; }); });
  // Joined before ran is read, so the two threads never touch it at the same time.
  worker.join();
  // Posting only queues the callback; it waits for a frame of the runtime.
  EXPECT_EQ(ran, 0);
  // A callback that posts again waits for the next drain.
  rt.mainThreadQueue().post([&] { rt.mainThreadQueue().post([&] { ran += 10; }); });
  frames(1);
  // This frame runs the worker's callback (ran = 1) and the outer one, which only queues another.
  // The next frame adds 10, giving 11. Draining until the queue is empty would give 11 here
  // already, and a callback that keeps posting would never let the frame end.
  EXPECT_EQ(ran, 1);
  frames(1);
  EXPECT_EQ(ran, 11);
  EXPECT_EQ(rt.mainThreadQueue().pending(), 0u);
}

}  // namespace
}  // namespace vorn::test
