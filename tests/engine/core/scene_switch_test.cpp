// Scene loads (FrameStep::SceneLoad), objects kept across loads, and finding components.
#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;

// Has no handlers, so it leaves nothing in the journal, and the scene loader does not add it: a
// lookup by this type sees just what a test added itself.
class Marker : public Component {
 public:
  int id = 0;
};

class SceneSwitch : public RuntimeTest {
 protected:
  SceneSwitch() {
    // Scenes 0 to 2 get one root with one probe; a higher index returns false before anything is
    // created. The probe's name carries the index, so the journal tells which scene an entry came
    // from.
    rt.setSceneLoader([this](Runtime& r, int index) {
      if (index > 2) return false;
      SceneObject& root = r.createObject("Scene" + std::to_string(index));
      probe(root, "scene" + std::to_string(index));
      return true;
    });
  }
};

TEST_F(SceneSwitch, LoadAskedInAHandlerHappensAfterTheFrameSoTheHandlerFinishes) {
  ASSERT_TRUE(rt.loadSceneNow(0));
  frames(1);
  // Drops the entries of the load and the first frame, so that the next take() covers a single
  // frame.
  take();
  Probe& p = *rt.find("/Scene0")->getComponent<Probe>();
  bool handlerFinished = false;
  p.onUpdate = [&] {
    rt.loadScene(1);
    // Read right after the request: the index is still 0 and the old root can still be found,
    // because the switch waits for the end of the frame.
    handlerFinished = rt.activeScene() == 0 && rt.find("/Scene0") != nullptr;
  };
  frames(1);
  EXPECT_TRUE(handlerFinished);
  // The old scene gets its lateUpdate before it is torn down, and the new one wakes in the same
  // frame; its start waits for the next.
  EXPECT_THAT(take(), ElementsAre("scene0.update", "scene0.lateUpdate", "scene0.onDisable", "scene0.onDestroy",
                                  "scene1.awake", "scene1.onEnable"));
  EXPECT_EQ(rt.activeScene(), 1);
  EXPECT_EQ(rt.find("/Scene0"), nullptr);
  frames(1);
  EXPECT_THAT(take(), ElementsAre("scene1.start", "scene1.update", "scene1.lateUpdate"));
}

TEST_F(SceneSwitch, KeptObjectsSurviveAndRefsIntoTheOldSceneReadEmpty) {
  ASSERT_TRUE(rt.loadSceneNow(0));
  SceneObject& keeper = rt.createObject("Keeper");
  SceneObject& keptChild = rt.createObject("Child", &keeper);
  Probe& kp = probe(keptChild, "kept");
  keptChild.keepAcrossLoads();  // marks its root
  EXPECT_TRUE(keeper.keptAcrossLoads());
  Ref<Probe> old(rt.find("/Scene0")->getComponent<Probe>());
  Ref<Probe> kept(&kp);
  frames(1);

  rt.loadScene(2);
  frames(1);
  EXPECT_FALSE(old);
  EXPECT_EQ(kept.get(), &kp);
  EXPECT_TRUE(kp.isActiveAndEnabled());
  EXPECT_NE(rt.find("/Keeper/Child"), nullptr);
  EXPECT_NE(rt.find("/Scene2"), nullptr);
  EXPECT_EQ(rt.sceneLoadCount(), 2u);

  rt.loadScene(1);
  frames(1);
  EXPECT_EQ(kept.get(), &kp);
  const int updates = kp.updates;
  frames(1);
  EXPECT_EQ(kp.updates, updates + 1);  // no second start, just updates
  // Keeper and Scene1: Scene2 was not kept, and a child is not a root.
  EXPECT_EQ(rt.roots().size(), 2u);
}

TEST_F(SceneSwitch, FailedLoadIsLoggedByTheLoaderAndTheSceneIndexStays) {
  ASSERT_TRUE(rt.loadSceneNow(1));
  EXPECT_FALSE(rt.loadSceneNow(7));
  EXPECT_EQ(rt.activeScene(), 1);
  Runtime bare;
  // Index 7 is turned down by the loader without an error entry, so the one error expected below
  // comes from this runtime, which has no loader.
  EXPECT_FALSE(bare.loadSceneNow(0));
  EXPECT_THAT(errors(), ElementsAre(::testing::HasSubstr("no scene loader")));
}

TEST_F(SceneSwitch, FindFirstPrefersActiveAndEnabled) {
  SceneObject& hidden = rt.createObject("Hidden");
  hidden.setActive(false);
  Marker& h = hidden.addComponent<Marker>();
  SceneObject& shown = rt.createObject("Shown");
  Marker& off = shown.addComponent<Marker>();
  off.setEnabled(false);
  EXPECT_EQ(rt.findFirst<Marker>(), nullptr);
  EXPECT_EQ(rt.findFirst<Marker>(true), &h);  // creation order among the inactive

  Marker& on = shown.addComponent<Marker>();
  EXPECT_EQ(rt.findFirst<Marker>(), &on);
  // Passing true widens the search but keeps the preference: the active and enabled marker wins
  // over two that were created earlier.
  EXPECT_EQ(rt.findFirst<Marker>(true), &on);
  hidden.setActive(true);
  EXPECT_EQ(rt.findFirst<Marker>(), &h);
  EXPECT_EQ(rt.findFirst<Component>(), &h);

  hidden.destroy();
  frames(1);
  EXPECT_EQ(rt.findFirst<Marker>(), &on);
}

// The per-type lists are kept between lookups; every way a component comes or goes must
// refresh them, or a lookup would miss a new component or touch a freed one.
TEST_F(SceneSwitch, PerTypeListsFollowEveryAdditionAndRemoval) {
  auto markers = [&] { return std::vector<Component*>(rt.componentsOf<Marker>()); };
  SceneObject& a = rt.createObject("A");
  Marker& m1 = a.addComponent<Marker>();
  EXPECT_EQ(markers(), std::vector<Component*>{&m1});
  SceneObject& b = rt.createObject("B", &a);
  Marker& m2 = b.addComponent<Marker>();
  SceneObject& c = rt.createObject("C");
  Marker& m3 = c.addComponent<Marker>();
  EXPECT_EQ(markers(), (std::vector<Component*>{&m1, &m2, &m3}));

  m1.destroy();  // a component alone, at the end of the frame
  frames(1);
  EXPECT_EQ(markers(), (std::vector<Component*>{&m2, &m3}));
  rt.destroyImmediate(c);  // an object at once
  EXPECT_EQ(markers(), std::vector<Component*>{&m2});
  a.destroy();  // a parent takes its child's component along
  frames(1);
  EXPECT_TRUE(markers().empty());
  EXPECT_EQ(rt.findFirst<Marker>(true), nullptr);

  SceneObject& d = rt.createObject("D");
  Marker& m4 = d.addComponent<Marker>();
  EXPECT_EQ(rt.findFirst<Marker>(), &m4);
  // D is not kept and scene 1 brings just a probe, so no marker is left.
  ASSERT_TRUE(rt.loadSceneNow(1));  // a scene load clears what is not kept
  EXPECT_TRUE(markers().empty());
}

TEST_F(SceneSwitch, FindByPathSkipsObjectsAboutToBeDestroyed) {
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B", &a);
  rt.createObject("C", &b).setActive(false);
  EXPECT_EQ(rt.find("/A/B/C"), b.child(0));  // inactive objects are found
  // The leading slash is optional from the runtime; a path given to an object starts below that
  // object.
  EXPECT_EQ(rt.find("A/B"), &b);
  EXPECT_EQ(a.find("B/C"), b.child(0));
  EXPECT_EQ(rt.find("/A/X"), nullptr);
  EXPECT_EQ(rt.find("/Nope"), nullptr);
  EXPECT_EQ(b.child(0)->path(), "/A/B/C");
  EXPECT_EQ(b.child(5), nullptr);
  b.destroy();
  // No frame has run since destroy(), so the object still exists, but lookups already pass over
  // it.
  EXPECT_EQ(rt.find("/A/B"), nullptr);
}

TEST_F(SceneSwitch, ActingOnEmptyRefsDoesNothing) {
  ASSERT_TRUE(rt.loadSceneNow(0));
  Ref<Probe> gone(rt.find("/Scene0")->getComponent<Probe>());
  rt.loadScene(1);
  frames(1);
  // The game's pattern: every access goes through get().
  int touched = 0;
  // The comma joins both actions under the if, so a null get() skips the count and the call alike.
  if (Probe* p = gone.get()) ++touched, p->setEnabled(false);
  if (gone) ++touched;
  EXPECT_EQ(gone.operator->(), nullptr);
  EXPECT_EQ(touched, 0);
  Ref<Probe> copy = gone;
  copy.reset();
  EXPECT_FALSE(copy.everSet());
}

}  // namespace
}  // namespace vorn::test
