// Scene and prefab files: what they build, and the strict, all-or-nothing errors.
#include "engine/scene/scene_loader.h"

#include <gmock/gmock.h>

#include "engine/reflect/binding.h"
#include "engine/reflect/type_builder.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A component that notes its moments and holds one field of several kinds.
class SceneThing : public Component {
 public:
  int speed = 0;
  Ref<SceneObject> partner;
  Ref<Transform> spot;
  std::vector<Ref<SceneObject>> panels;
  std::vector<HandlerBinding> onClick;
  int speedAtAwake = -1;
  int pings = 0, lastPick = -1;
  inline static Journal* journal = nullptr;

  void awake() override {
    speedAtAwake = speed;
    if (journal) journal->push_back(object().path() + ".awake");
  }
  void onDestroy() override {
    if (journal) journal->push_back(object().path() + ".onDestroy");
  }
  void Ping() { ++pings; }
  void Pick(int i) { lastPick = i; }
  static void describe(TypeBuilder<SceneThing>& t) {
    t.field("speed", &SceneThing::speed).field("partner", &SceneThing::partner).field("spot", &SceneThing::spot);
    t.field("panels", &SceneThing::panels).field("onClick", &SceneThing::onClick);
    t.handler("Ping", &SceneThing::Ping).handler("Pick", &SceneThing::Pick);
  }
};

class SceneFiles : public RuntimeTest {
 protected:
  SceneFiles() {
    registerType<SceneThing>("SceneThing");
    TypeRegistry::global().attachTo(rt);
    SceneThing::journal = &journal;
  }
  ~SceneFiles() override {
    rt.clear();
    SceneThing::journal = nullptr;
  }
  /// Loads scene text named "scene.json"; an error in the text itself fails the test.
  SceneLoadResult load(const std::string& text) {
    auto file = parseJsonText(text, "scene.json");
    EXPECT_TRUE(file) << file.error();
    if (!file) return fail(file.error());
    return loadSceneJson(rt, VORN_SOURCE_DIR, *file);
  }
  static SceneThing& thing(SceneObject* o) {
    EXPECT_NE(o, nullptr);
    return *o->getComponent<SceneThing>();
  }
};

TEST_F(SceneFiles, BuildsObjectsComponentsRefsAndBindings) {
  const auto r = load(R"({"objects": [
    {"name": "GameManager", "tag": "GameController",
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "SceneThing", "speed": 7, "partner": "/Canvas/Pause", "spot": "/Canvas",
                     "panels": ["/Canvas/Pause", null]}]},
    {"name": "Canvas", "rect": {"anchors": [0, 0, 1, 1], "sizeDelta": [0, 0]},
     "children": [
       {"name": "Pause", "active": false, "rect": {"anchoredPosition": [10, 20], "pivot": [0, 1]},
        "components": [{"type": "SceneThing", "enabled": false,
                        "onClick": [{"target": "/GameManager", "call": "SceneThing.Ping"},
                                    {"target": "/GameManager", "call": "SceneThing.Pick", "arg": 4}]}]}
     ]}
  ]})");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 2u);
  SceneObject* gm = rt.find("/GameManager");
  SceneObject* pause = rt.find("/Canvas/Pause");
  ASSERT_TRUE(gm && pause);
  EXPECT_TRUE(gm->compareTag("GameController"));
  EXPECT_EQ(gm->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(gm->transform().localScale(), glm::vec3(2));
  EXPECT_NEAR(gm->transform().localEulerAngles().y, 90.f, 1e-3f);
  EXPECT_FALSE(pause->activeSelf());
  ASSERT_NE(pause->rectTransform(), nullptr);
  EXPECT_EQ(pause->rectTransform()->anchoredPosition, glm::vec2(10, 20));
  EXPECT_EQ(pause->rectTransform()->pivot, glm::vec2(0, 1));
  EXPECT_EQ(rt.find("/Canvas")->rectTransform()->anchorMax, glm::vec2(1, 1));

  SceneThing& g = thing(gm);
  EXPECT_EQ(g.speedAtAwake, 7);  // fields are set before the wake
  EXPECT_EQ(g.partner.get(), pause);  // a path to an object later in the file
  EXPECT_EQ(g.spot.get(), &rt.find("/Canvas")->transform());
  EXPECT_THAT(g.panels, ElementsAre(Ref<SceneObject>(pause), Ref<SceneObject>()));
  // The inactive object's component is not woken; its enabled flag came from the file.
  SceneThing& p = thing(pause);
  EXPECT_FALSE(p.enabled());
  EXPECT_EQ(p.speedAtAwake, -1);
  EXPECT_THAT(journal, ElementsAre("/GameManager.awake"));
  ASSERT_EQ(p.onClick.size(), 2u);
  for (auto& b : p.onClick) b.invoke();
  EXPECT_EQ(g.pings, 1);
  EXPECT_EQ(g.lastPick, 4);
}

// Each row: a scene text and the exact message, whose line is that of the offending key.
TEST_F(SceneFiles, ErrorsNameFileLineObjectAndField) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"typo in a field name", R"({"objects": [
  {"name": "Car",
   "components": [
     {"type": "SceneThing",
      "speed": 3,
      "sped": 4}
   ]}
]})",
       "scene.json:6: /Car: SceneThing.sped: unknown field"},
      {"unknown component type", R"({"objects": [
  {"name": "Car", "children": [
    {"name": "Body",
     "components": [{"type": "SceneThin"}]}]}
]})",
       "scene.json:4: /Car/Body: unknown component type \"SceneThin\""},
      {"wrong value type", R"({"objects": [
  {"name": "Car", "components": [
    {"type": "SceneThing",

     "speed": "fast"}]}
]})",
       "scene.json:5: /Car: SceneThing.speed: expected an integer, got a string"},
      {"dangling path", R"({"objects": [
  {"name": "Canvas"},
  {"name": "Manager", "components": [{"type": "SceneThing",
     "partner": "/Canvas/PausPanel"}]}
]})",
       "scene.json:4: /Manager: SceneThing.partner: no object at \"/Canvas/PausPanel\""},
      {"dangling path in an array", R"({"objects": [
  {"name": "M", "components": [{"type": "SceneThing", "panels": [
     "/M",
     "/Gone"]}]}
]})",
       "scene.json:2: /M: SceneThing.panels: no object at \"/Gone\""},
      {"binding to a missing handler", R"({"objects": [
  {"name": "B", "components": [{"type": "SceneThing",
    "onClick": [{"target": "/B", "call": "SceneThing.Pong"}]}]}
]})",
       "scene.json:3: /B: SceneThing.onClick: SceneThing has no handler \"Pong\""},
      {"unknown object key", R"({"objects": [
  {"name": "A",
   "childs": []}
]})",
       "scene.json:3: /A: unknown key \"childs\""},
      {"object without a name", R"({"objects": [
  {"name": "A", "children": [
    {"tag": "x"}]}
]})",
       "scene.json:3: /A/?: every object needs a \"name\""},
      {"active is not a flag", R"({"objects": [
  {"name": "A",
   "active": 1}
]})",
       "scene.json:3: /A: \"active\" must be true or false"},
      {"unknown transform key", R"({"objects": [
  {"name": "A", "transform": {
     "positon": [0, 0, 0]}}
]})",
       "scene.json:3: /A: transform: unknown key \"positon\""},
      {"rect keys on a plain transform", R"({"objects": [
  {"name": "A", "transform": {"anchoredPosition": [0, 0]}}
]})",
       "scene.json:2: /A: transform: unknown key \"anchoredPosition\""},
      {"enabled is not a flag", R"({"objects": [
  {"name": "A", "components": [{"type": "SceneThing", "enabled": "no"}]}
]})",
       "scene.json:2: /A: SceneThing.enabled: expected true or false"},
      {"component without a type", R"({"objects": [
  {"name": "A", "components": [{"speed": 1}]}
]})",
       "scene.json:2: /A: a component needs a \"type\""},
      {"no objects array", R"({"object": []})", "scene.json:1: a scene file needs an \"objects\" array"},
      {"missing prefab file", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/nope.json"}
]})",
       "scene.json:2: /?: " VORN_SOURCE_DIR "/tests/engine/scene/data/prefabs/nope.json: cannot open the file"},
      {"prefab without a root", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/no_root.json"}
]})",
       "tests/engine/scene/data/prefabs/no_root.json:1: a prefab file needs a \"root\" object"},
      {"override of a missing child", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"path": "Body/Tyre", "active": false}]}
]})",
       "scene.json:3: /Car: overrides: the prefab has no object \"Body/Tyre\""},
      {"override of a missing component", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"path": "Body", "type": "SceneThing", "fields": {"speed": 1}}]}
]})",
       "scene.json:3: /Car: overrides: /Car/Body has no SceneThing to override"},
      {"typo in an override field", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"type": "SceneThing", "fields": {
       "sped": 1}}]}
]})",
       "scene.json:4: /Car: SceneThing.sped: unknown field"},
      {"typo in an override key", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"type": "SceneThing",
     "feilds": {"speed": 1}}]}
]})",
       "scene.json:4: /Car: overrides: unknown key \"feilds\""},
      {"override type is not a name", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"type": 3}]}
]})",
       "scene.json:3: /Car: overrides: \"type\" must be a component type name"},
      {"override fields without a type", R"({"objects": [
  {"prefab": "tests/engine/scene/data/prefabs/car.json", "overrides": [
    {"path": "Body", "fields": {"speed": 1}}]}
]})",
       "scene.json:3: /Car: overrides: \"fields\" needs the component's \"type\""},
  };
  for (const Case& c : cases) {
    const auto r = load(c.text);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}

TEST_F(SceneFiles, SyntaxErrorsGiveTheLine) {
  auto bad = parseJsonText("{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\": }\n]}", "bad.json");
  EXPECT_FALSE(bad);
  EXPECT_THAT(bad.error(), ::testing::StartsWith("bad.json:3: "));
  auto none = readJsonFile("/nonexistent/x.json");
  EXPECT_FALSE(none);
  EXPECT_EQ(none.error(), "/nonexistent/x.json: cannot open the file");
}

// A failure anywhere, even at the last path lookup, leaves nothing of the file behind.
TEST_F(SceneFiles, NothingHalfLoadsOnFailure) {
  SceneObject& kept = rt.createObject("Kept");
  kept.addComponent<SceneThing>();
  journal.clear();
  const auto rootsBefore = rt.roots().size();
  const auto componentsBefore = rt.allComponents().size();
  const char* texts[] = {
      // fails in the second root, after the first was built whole
      R"({"objects": [{"name": "A", "components": [{"type": "SceneThing"}],
                       "children": [{"name": "A1", "components": [{"type": "SceneThing"}]}]},
                      {"name": "B", "components": [{"type": "SceneThing", "speed": true}]}]})",
      // fails only when paths resolve, after every object exists
      R"({"objects": [{"name": "A", "components": [{"type": "SceneThing"}]},
                      {"name": "B", "components": [{"type": "SceneThing", "partner": "/C"}]}]})",
      // fails inside a prefab's override
      R"({"objects": [{"name": "A"}, {"prefab": "tests/engine/scene/data/prefabs/car.json",
                      "overrides": [{"type": "SceneThing", "fields": {"partner": "./Nope"}}]}]})",
  };
  for (const char* t : texts) {
    const auto r = load(t);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(rt.roots().size(), rootsBefore) << r.error();
    EXPECT_EQ(rt.allComponents().size(), componentsBefore) << r.error();
    EXPECT_EQ(rt.find("/A"), nullptr);
  }
  frames(2);
  EXPECT_THAT(journal, IsEmpty());  // nothing woke, nothing was destroyed with a moment
  EXPECT_EQ(rt.roots().size(), rootsBefore);
}

TEST_F(SceneFiles, PrefabsWithOverridesAndRelativePaths) {
  const auto r = loadSceneFile(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/garage.json");
  ASSERT_TRUE(r.ok()) << r.error();
  SceneObject* car0 = rt.find("/Garage/Car0");
  SceneObject* car1 = rt.find("/Garage/Car1");
  ASSERT_TRUE(car0 && car1);
  EXPECT_TRUE(car0->compareTag("Player"));
  // "./" paths point into each instance.
  EXPECT_EQ(thing(car0).partner.get(), rt.find("/Garage/Car0/Body/Wheel"));
  EXPECT_EQ(thing(car1).partner.get(), rt.find("/Garage/Car1/Body/Wheel"));
  EXPECT_EQ(thing(rt.find("/Garage/Car0/Body/Wheel")).partner.get(), car0);
  // Overrides: fields, an array of refs set twice, a child's ref, active, transform.
  EXPECT_EQ(thing(car0).speed, 10);
  EXPECT_EQ(thing(car1).speed, 20);
  EXPECT_THAT(thing(car0).panels, ElementsAre(Ref<SceneObject>(rt.find("/Garage/Car0/Body"))));
  EXPECT_THAT(thing(car1).panels,
              ElementsAre(Ref<SceneObject>(rt.find("/Garage/Car1/Body/Wheel")),
                          Ref<SceneObject>(rt.find("/Garage/Car1/Body")), Ref<SceneObject>(rt.find("/Garage"))));
  EXPECT_EQ(thing(rt.find("/Garage/Car1/Body/Wheel")).partner.get(), car0);
  EXPECT_TRUE(rt.find("/Garage/Car0/Body")->activeInHierarchy());
  EXPECT_FALSE(rt.find("/Garage/Car1/Body")->activeSelf());
  EXPECT_EQ(car1->transform().localPosition(), glm::vec3(5, 0, 0));
  EXPECT_EQ(rt.find("/Garage/Car1/Body")->transform().localPosition(), glm::vec3(0, 1, 0));
}

TEST_F(SceneFiles, ErrorInsideAnOverrideNamesTheSceneFile) {
  const auto r = loadSceneFile(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/broken_prefab.json");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "tests/engine/scene/data/broken_prefab.json:7: /Car/Body/Wheel: SceneThing.partner: "
            "no object at \"./Body/Tyre\"");
  EXPECT_TRUE(rt.roots().empty());
}

TEST_F(SceneFiles, InstantiatePrefabUnderAParent) {
  SceneObject& parent = rt.createObject("Spawn");
  const auto r = instantiatePrefab(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/prefabs/car.json", &parent);
  ASSERT_TRUE(r.ok()) << r.error();
  SceneObject* car = rt.find("/Spawn/Car");
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->activeInHierarchy());
  EXPECT_EQ(thing(car).partner.get(), rt.find("/Spawn/Car/Body/Wheel"));
  EXPECT_THAT(journal, ElementsAre("/Spawn/Car.awake", "/Spawn/Car/Body/Wheel.awake"));

  const auto bad = instantiatePrefab(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/prefabs/no_root.json", &parent);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(parent.childCount(), 1u);
}

TEST_F(SceneFiles, AddingAndSettingComponentsFromJson) {
  SceneObject& o = rt.createObject("O");
  auto c = addComponentFromJson(o, "SceneThing", Json::parse(R"({"speed": 3, "partner": "/O"})"));
  ASSERT_TRUE(c) << c.error();
  auto* t = static_cast<SceneThing*>(*c);
  EXPECT_EQ(t->speedAtAwake, 3);
  EXPECT_EQ(t->partner.get(), &o);

  auto dangling = addComponentFromJson(o, "SceneThing", Json::parse(R"({"partner": "/Nope"})"));
  EXPECT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "/O: SceneThing.partner: no object at \"/Nope\"");
  auto unknown = addComponentFromJson(o, "Nothing", Json::object());
  EXPECT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown component type \"Nothing\"");
  EXPECT_EQ(o.components().size(), 1u);

  auto set = setFieldsFromJson(*t, Json::parse(R"({"speed": 9})"));
  EXPECT_TRUE(set) << set.error();
  EXPECT_EQ(t->speed, 9);
  auto typo = setFieldsFromJson(*t, Json::parse(R"({"speeed": 9})"));
  EXPECT_FALSE(typo);
  EXPECT_EQ(typo.error(), "/O: SceneThing.speeed: unknown field");
}

TEST_F(SceneFiles, SceneLoaderByBuildIndexLogsOneLineOnFailure) {
  rt.setSceneLoader(makeSceneLoader(VORN_SOURCE_DIR, {"tests/engine/scene/data/garage.json",
                                                      "tests/engine/scene/data/broken_prefab.json"}));
  EXPECT_TRUE(rt.loadSceneNow(0));
  EXPECT_NE(rt.find("/Garage/Car1"), nullptr);
  log.clear();
  EXPECT_FALSE(rt.loadSceneNow(1));
  EXPECT_FALSE(rt.loadSceneNow(5));
  EXPECT_THAT(errors(), ElementsAre(::testing::StartsWith("tests/engine/scene/data/broken_prefab.json:7: "),
                                    "no scene with build index 5"));
  EXPECT_EQ(rt.activeScene(), 0);
}

}  // namespace
}  // namespace vorn::test
