// Scene and prefab files: what they build, and the strict, all-or-nothing errors.
#include "engine/scene/scene_loader.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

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
  // Refs are written in the file as path strings. The same path form fills a Ref<SceneObject> with
  // the object and a Ref<Transform> with that object's transform, which is why both kinds are held
  // here.
  Ref<SceneObject> partner;
  Ref<Transform> spot;
  std::vector<Ref<SceneObject>> panels;
  std::vector<HandlerBinding> onClick;
  // Stays -1 until awake() runs, so a component that was not woken can be told from one woken with
  // the default speed of 0.
  int speedAtAwake = -1;
  // Changed by the two handlers alone, so they show that a binding reached this very component and
  // which argument it carried.
  int pings = 0, lastPick = -1;
  // Static because the loader creates the components and a test has no chance to hand each one a
  // pointer. It is borrowed from the running fixture and null outside one, hence the check in both
  // moments.
  inline static Journal* journal = nullptr;

  // Copies speed before any test code can touch it, which pins down the order of field setting and
  // waking. The path is taken at the time of the call, so the entry also shows where in the tree
  // the object already stood.
  void awake() override {
    speedAtAwake = speed;
    if (journal) journal->push_back(object().path() + ".awake");
  }
  // Leaves a trace of destruction, so a failed load that destroyed its objects with a moment would
  // show in the journal.
  void onDestroy() override {
    if (journal) journal->push_back(object().path() + ".onDestroy");
  }
  // One handler without an argument and one with an int, the two call shapes a binding in a file
  // can take in these tests.
  void Ping() { ++pings; }
  void Pick(int i) { lastPick = i; }
  // The strings given here are the names that scene files, overrides and bindings must match. The
  // members used for observation are left out, so they are not part of the file format; "type" and
  // "enabled" are not listed either, as the loader handles them itself.
  static void describe(TypeBuilder<SceneThing>& t) {
    t.field("speed", &SceneThing::speed).field("partner", &SceneThing::partner).field("spot", &SceneThing::spot);
    t.field("panels", &SceneThing::panels).field("onClick", &SceneThing::onClick);
    t.handler("Ping", &SceneThing::Ping).handler("Pick", &SceneThing::Pick);
  }
};

// Gives each test a runtime that knows SceneThing and a journal its instances write to. Tests feed
// it scene text through load() or real files through the loader functions, then inspect the tree
// by path.
class SceneFiles : public RuntimeTest {
 protected:
  SceneFiles() {
    registerType<SceneThing>("SceneThing");
    // Attached after SceneThing is registered, so that the runtime gets a registry that already
    // holds it.
    TypeRegistry::global().attachTo(rt);
    SceneThing::journal = &journal;
  }
  ~SceneFiles() override {
    // Clearing may run onDestroy(), which writes through the static pointer, so the runtime is
    // emptied while the pointer is still set. It is reset afterwards because it would otherwise
    // outlive this fixture's journal.
    rt.clear();
    SceneThing::journal = nullptr;
  }
  /// Loads scene text named "scene.json"; an error in the text itself fails the test.
  SceneLoadResult load(const std::string& text) {
    // The name passed here is what error messages start with, as in "scene.json:6: ...".
    auto file = parseJsonText(text, "scene.json");
    EXPECT_TRUE(file) << file.error();
    // The EXPECT above reports but does not return, so a parse error leaves here before the empty
    // result is dereferenced.
    if (!file) return fail(file.error());
    // The source folder is the root that prefab paths in the text are resolved against.
    return loadSceneJson(rt, VORN_SOURCE_DIR, *file);
  }
  // The object must exist and carry a SceneThing. The reference belongs to the object and is good
  // for as long as the component lives.
  static SceneThing& thing(SceneObject* o) {
    EXPECT_NE(o, nullptr);
    return *o->getComponent<SceneThing>();
  }
};

// One scene covers the whole format. GameManager comes first yet names objects under Canvas, so
// paths can be resolved only once every object has been built.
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
  // The result lists the roots alone: Pause is a child of Canvas and is not counted.
  ASSERT_EQ(r->size(), 2u);
  SceneObject* gm = rt.find("/GameManager");
  SceneObject* pause = rt.find("/Canvas/Pause");
  ASSERT_TRUE(gm && pause);
  EXPECT_TRUE(gm->compareTag("GameController"));
  EXPECT_EQ(gm->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(gm->transform().localScale(), glm::vec3(2));
  // Rotations in the file are Euler angles in degrees; the comparison allows a small error, unlike
  // the exact ones for position and scale.
  EXPECT_NEAR(gm->transform().localEulerAngles().y, 90.f, 1e-3f);
  EXPECT_FALSE(pause->activeSelf());
  ASSERT_NE(pause->rectTransform(), nullptr);
  EXPECT_EQ(pause->rectTransform()->anchoredPosition, glm::vec2(10, 20));
  EXPECT_EQ(pause->rectTransform()->pivot, glm::vec2(0, 1));
  // "anchors" packs both corners in one array: from [0, 0, 1, 1] the last two numbers become
  // anchorMax.
  EXPECT_EQ(rt.find("/Canvas")->rectTransform()->anchorMax, glm::vec2(1, 1));

  SceneThing& g = thing(gm);
  EXPECT_EQ(g.speedAtAwake, 7);       // fields are set before the wake
  EXPECT_EQ(g.partner.get(), pause);  // a path to an object later in the file
  EXPECT_EQ(g.spot.get(), &rt.find("/Canvas")->transform());
  // A null in the file keeps its place in the array as an empty ref; it is neither dropped nor an
  // error.
  EXPECT_THAT(g.panels, ElementsAre(Ref<SceneObject>(pause), Ref<SceneObject>()));
  // The inactive object's component is not woken; its enabled flag came from the file.
  SceneThing& p = thing(pause);
  EXPECT_FALSE(p.enabled());
  EXPECT_EQ(p.speedAtAwake, -1);
  EXPECT_THAT(journal, ElementsAre("/GameManager.awake"));
  ASSERT_EQ(p.onClick.size(), 2u);
  // Invoked by hand, since no click takes place. The first binding adds one ping, the second
  // passes its "arg" of 4 to Pick.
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
  // Messages read file:line: object path: detail, with lines counted from 1 at the opening brace.
  // In the first row "sped" stands on the sixth line, hence "scene.json:6". A "?" replaces the
  // name of an object that has none yet. An array field is reported at its key: "/Gone" is on the
  // fourth line, but the message gives 2, where "panels" is. A fault within a prefab file carries
  // that file's name instead of the scene's.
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
  // The rows share one runtime, so each failed load runs on what the previous ones left.
  for (const Case& c : cases) {
    const auto r = load(c.text);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}

TEST_F(SceneFiles, SyntaxErrorsGiveTheLine) {
  // The value is missing after "name" on the third line. The test checks only the start of the
  // message, leaving the wording of the parser's detail free.
  auto bad = parseJsonText("{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\": }\n]}", "bad.json");
  EXPECT_FALSE(bad);
  EXPECT_THAT(bad.error(), ::testing::StartsWith("bad.json:3: "));
  auto none = readJsonFile("/nonexistent/x.json");
  EXPECT_FALSE(none);
  // There is no line in this message, because no text was read.
  EXPECT_EQ(none.error(), "/nonexistent/x.json: cannot open the file");
}

// Data no real file holds is refused with the file and line, never thrown past the loader:
// numbers past the double range, nesting past the cap, a folder, a file over the size cap.
TEST_F(SceneFiles, HostileDataIsRefusedWithFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // the start of the error
  };
  // The brackets are balanced, so depth is the one reason to refuse this text. It goes far past
  // the cap of 64 to show that the parser gives up early instead of following all 40000 levels.
  const std::string deep = std::string(40000, '[') + std::string(40000, ']');
  // A double ends near 1.8e308, so 1e400 and -1e309 both overflow. The second one sits under a key
  // that scenes do not use: the text is refused while parsing, before any key gets a meaning. The
  // message adds the path of the value, such as /objects/0/transform/position/0.
  const Case cases[] = {
      {"huge number", "{\"objects\": [\n {\"name\": \"A\", \"transform\": {\"position\": [1e400, 0, 0]}}]}",
       "bad.json:2: /objects/0/transform/position/0: number overflow parsing '1e400'"},
      {"huge negative number", "{\"objects\": [],\n\n \"x\": -1e309}",
       "bad.json:3: /x: number overflow parsing '-1e309'"},
      {"deep nesting", "{\"objects\":\n" + deep + "}", "bad.json:2: nested more than 64 levels deep"},
      {"syntax", "{\"objects\": [\n  {\"name\": }]}", "bad.json:2: syntax error while parsing value"},
  };
  for (const Case& c : cases) {
    // Parsed directly and not through load(), which would count an error in the text as a failure
    // of the test.
    auto parsed = parseJsonText(c.text, "bad.json");
    EXPECT_FALSE(parsed) << c.what;
    EXPECT_THAT(parsed.error(), ::testing::StartsWith(c.message)) << c.what;
  }
  auto folder = readJsonFile(VORN_SOURCE_DIR "/tests");
  EXPECT_FALSE(folder);
  EXPECT_EQ(folder.error(), VORN_SOURCE_DIR "/tests: is a folder, not a file");
  const std::string big = ::testing::TempDir() + "/big.json";
  {
    // The inner scope closes the stream, so the whole file is on disk before it is read back.
    std::ofstream f(big);
    // Two brackets around kMaxJsonFileBytes spaces make the file two bytes larger than the cap.
    // The content is a valid empty array, so size alone can be the reason for refusal.
    f << "[" << std::string(kMaxJsonFileBytes, ' ') << "]";
  }
  auto large = readJsonFile(big);
  EXPECT_FALSE(large);
  EXPECT_EQ(large.error(), big + ": larger than 16 MB");
  std::remove(big.c_str());
  // Numbers inside the double range but past float's are refused by the field itself.
  const auto r = load(R"({"objects": [{"name": "A", "transform": {"scale": [1e300, 1, 1]}}]})");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "scene.json:1: /A: transform: number out of range: 1e+300");
}

// Lines are found for deep and wide files alike: the tracker keeps one entry per value.
TEST_F(SceneFiles, LinesOfDeepValues) {
  std::string text = "{\"a\":\n";
  for (int i = 0; i < 60; ++i) text += "[\n";
  text += "{\"key\": 1}";
  for (int i = 0; i < 60; ++i) text += "]";
  text += "}";
  auto f = parseJsonText(text, "deep.json");
  ASSERT_TRUE(f) << f.error();
  std::string pointer = "/a";
  // Each "/0" steps into the first element of one more array, 60 steps down to the innermost
  // object.
  for (int i = 0; i < 60; ++i) pointer += "/0";
  EXPECT_EQ(f->lineOf(pointer + "/key"), 62);
  EXPECT_EQ(f->lineOf(pointer + "/nothing"), 62);  // the nearest parent's line
  EXPECT_EQ(f->lineOf("/a"), 1);                   // a key's own line
  // The array of "a" opens on the second line, and its first element is the bracket on the third.
  EXPECT_EQ(f->lineOf("/a/0"), 3);
  // The empty pointer stands for the whole document.
  EXPECT_EQ(f->lineOf(""), 1);
}

// A scale of 0 (a popup before it grows) is valid data: the object loads and nothing divides
// by zero when the pointer looks for what is under it.
TEST_F(SceneFiles, ZeroScaleLoadsAndCoversNothing) {
  const auto r = load(R"({"objects": [{"name": "A", "transform": {"scale": [0, 0, 0]},
                           "children": [{"name": "B", "transform": {"position": [1, 2, 3]}}]}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  SceneObject* b = rt.find("/A/B");
  ASSERT_NE(b, nullptr);
  // Turning a world position into a local one takes the inverse of the parent's matrix, which does
  // not exist at scale 0. A plain division would leave infinity or NaN in the local position,
  // which the next check would catch.
  b->transform().setPosition({5.f, 5.f, 5.f});  // under a flattened parent: stays where it was
  EXPECT_TRUE(std::isfinite(b->transform().localPosition().x));
  // One flat axis is enough: the determinant is 0 * 1 * 1 = 0 and the result is empty. Below, 2 *
  // 1 * 1 = 2 can be inverted.
  EXPECT_FALSE(inverseIfRegular(glm::scale(glm::mat4(1.f), glm::vec3(0.f, 1.f, 1.f))));
  EXPECT_TRUE(inverseIfRegular(glm::scale(glm::mat4(1.f), glm::vec3(2.f, 1.f, 1.f))));
}

// A failure anywhere, even at the last path lookup, leaves nothing of the file behind.
TEST_F(SceneFiles, NothingHalfLoadsOnFailure) {
  // An object from before the loads, which must survive them: undoing a failed load may remove
  // only what that load made.
  SceneObject& kept = rt.createObject("Kept");
  kept.addComponent<SceneThing>();
  // Drops anything that adding the component has journalled, so that the final check sees the
  // effects of the loads alone.
  journal.clear();
  const auto rootsBefore = rt.roots().size();
  const auto componentsBefore = rt.allComponents().size();
  // Each text fails at a later stage than plain parsing, with a different amount already built by
  // then.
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
    // Compared with counts taken before the first text, so a leftover from any one of them would
    // also fail the rounds after it.
    EXPECT_EQ(rt.roots().size(), rootsBefore) << r.error();
    EXPECT_EQ(rt.allComponents().size(), componentsBefore) << r.error();
    EXPECT_EQ(rt.find("/A"), nullptr);
  }
  // Waking or destruction put off to a later frame would show up here.
  frames(2);
  EXPECT_THAT(journal, IsEmpty());  // nothing woke, nothing was destroyed with a moment
  EXPECT_EQ(rt.roots().size(), rootsBefore);
}

TEST_F(SceneFiles, PrefabsWithOverridesAndRelativePaths) {
  const auto r = loadSceneFile(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/garage.json");
  ASSERT_TRUE(r.ok()) << r.error();
  // Two instances are checked side by side, so a ref or override that leaked from one into the
  // other would be noticed.
  SceneObject* car0 = rt.find("/Garage/Car0");
  SceneObject* car1 = rt.find("/Garage/Car1");
  ASSERT_TRUE(car0 && car1);
  EXPECT_TRUE(car0->compareTag("Player"));
  // "./" paths point into each instance.
  EXPECT_EQ(thing(car0).partner.get(), rt.find("/Garage/Car0/Body/Wheel"));
  EXPECT_EQ(thing(car1).partner.get(), rt.find("/Garage/Car1/Body/Wheel"));
  // A "./" path on a child can also lead back up to the root of its instance.
  EXPECT_EQ(thing(rt.find("/Garage/Car0/Body/Wheel")).partner.get(), car0);
  // Overrides: fields, an array of refs set twice, a child's ref, active, transform.
  EXPECT_EQ(thing(car0).speed, 10);
  EXPECT_EQ(thing(car1).speed, 20);
  EXPECT_THAT(thing(car0).panels, ElementsAre(Ref<SceneObject>(rt.find("/Garage/Car0/Body"))));
  // The match is on exact order and count, so an element left over from an earlier value of the
  // array would fail it.
  EXPECT_THAT(thing(car1).panels,
              ElementsAre(Ref<SceneObject>(rt.find("/Garage/Car1/Body/Wheel")),
                          Ref<SceneObject>(rt.find("/Garage/Car1/Body")), Ref<SceneObject>(rt.find("/Garage"))));
  // An override can point out of its own instance: the wheel of Car1 refers to Car0.
  EXPECT_EQ(thing(rt.find("/Garage/Car1/Body/Wheel")).partner.get(), car0);
  // For Car0 the whole chain of parents must be active; for Car1 the check looks at Body's own
  // flag, the one the override sets.
  EXPECT_TRUE(rt.find("/Garage/Car0/Body")->activeInHierarchy());
  EXPECT_FALSE(rt.find("/Garage/Car1/Body")->activeSelf());
  EXPECT_EQ(car1->transform().localPosition(), glm::vec3(5, 0, 0));
  EXPECT_EQ(rt.find("/Garage/Car1/Body")->transform().localPosition(), glm::vec3(0, 1, 0));
}

TEST_F(SceneFiles, ErrorInsideAnOverrideNamesTheSceneFile) {
  const auto r = loadSceneFile(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/broken_prefab.json");
  EXPECT_FALSE(r.ok());
  // The bad path comes from an override, so the message gives the scene file and its line, not the
  // prefab's. The object is the one holding the field, and the path is quoted as written.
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
  // Both components were woken before the call returned, with no frame run, and the parent came
  // before the child.
  EXPECT_THAT(journal, ElementsAre("/Spawn/Car.awake", "/Spawn/Car/Body/Wheel.awake"));

  const auto bad = instantiatePrefab(rt, VORN_SOURCE_DIR, "tests/engine/scene/data/prefabs/no_root.json", &parent);
  EXPECT_FALSE(bad.ok());
  // The one child is the car from the successful call; the failed one added nothing to the parent.
  EXPECT_EQ(parent.childCount(), 1u);
}

// The JSON here comes without a file, so errors start at the object path or, for an unknown type,
// at the message itself.
TEST_F(SceneFiles, AddingAndSettingComponentsFromJson) {
  SceneObject& o = rt.createObject("O");
  auto c = addComponentFromJson(o, "SceneThing", Json::parse(R"({"speed": 3, "partner": "/O"})"));
  ASSERT_TRUE(c) << c.error();
  // The call returns the base type; the cast holds because "SceneThing" was the type asked for.
  auto* t = static_cast<SceneThing*>(*c);
  // The fields go in before the wake here too, just as when a scene is loaded.
  EXPECT_EQ(t->speedAtAwake, 3);
  EXPECT_EQ(t->partner.get(), &o);

  auto dangling = addComponentFromJson(o, "SceneThing", Json::parse(R"({"partner": "/Nope"})"));
  EXPECT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "/O: SceneThing.partner: no object at \"/Nope\"");
  auto unknown = addComponentFromJson(o, "Nothing", Json::object());
  EXPECT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown component type \"Nothing\"");
  // Neither failure left a component behind, not even the one whose type was fine and whose path
  // was not.
  EXPECT_EQ(o.components().size(), 1u);

  auto set = setFieldsFromJson(*t, Json::parse(R"({"speed": 9})"));
  EXPECT_TRUE(set) << set.error();
  EXPECT_EQ(t->speed, 9);
  auto typo = setFieldsFromJson(*t, Json::parse(R"({"speeed": 9})"));
  EXPECT_FALSE(typo);
  EXPECT_EQ(typo.error(), "/O: SceneThing.speeed: unknown field");
}

TEST_F(SceneFiles, SceneLoaderByBuildIndexLogsOneLineOnFailure) {
  // A build index is the position in this list: 0 is the garage, 1 the broken file, and 5 lies
  // past the end.
  rt.setSceneLoader(makeSceneLoader(
      VORN_SOURCE_DIR, {"tests/engine/scene/data/garage.json", "tests/engine/scene/data/broken_prefab.json"}));
  EXPECT_TRUE(rt.loadSceneNow(0));
  EXPECT_NE(rt.find("/Garage/Car1"), nullptr);
  // Emptied after the good load, so errors() holds just what the two failing loads write, one line
  // for each.
  log.clear();
  EXPECT_FALSE(rt.loadSceneNow(1));
  EXPECT_FALSE(rt.loadSceneNow(5));
  EXPECT_THAT(errors(), ElementsAre(::testing::StartsWith("tests/engine/scene/data/broken_prefab.json:7: "),
                                    "no scene with build index 5"));
  // A failed load does not change the active scene, which is still the one loaded first.
  EXPECT_EQ(rt.activeScene(), 0);
  // Only the latest failure is kept: the reason is that of index 5, not of the broken file before
  // it.
  EXPECT_THAT(rt.sceneFailure(), ::testing::StartsWith("no scene with build index 5"));
}

// The reason a load failed stays readable for the program, which stops on it; a scene
// with no objects counts as failed.
TEST_F(SceneFiles, FailedLoadKeepsItsReason) {
  const std::string dir = ::testing::TempDir() + "/scenes";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete when the load
  // reads it.
  std::ofstream(dir + "/empty.json") << R"({"objects": []})";
  // "../scenes" leads out of the folder and back into it, so both entries are looked up in the
  // same place.
  rt.setSceneLoader(makeSceneLoader(dir, {"../scenes/empty.json", "missing.json"}));
  EXPECT_FALSE(rt.loadSceneNow(0));
  // An error in the content names the file as it was listed, while a file that cannot be opened is
  // named by its full path, as checked below.
  EXPECT_EQ(rt.sceneFailure(), "../scenes/empty.json:1: the scene holds no objects");
  EXPECT_FALSE(rt.loadSceneNow(1));
  EXPECT_EQ(rt.sceneFailure(), dir + "/missing.json: cannot open the file");
}

// A component that keeps its object across loads, as the sound system and ad manager do.
class Keeper : public Component {
 public:
  // Marks the object during its own load, so it is already kept when the next load clears the
  // scene.
  void awake() override { object().keepAcrossLoads(); }
  static void describe(TypeBuilder<Keeper>&) {}
};

// Loading the first scene again does not bring a second set of its kept objects.
TEST_F(SceneFiles, SceneLoadedAgainDoesNotDuplicateKeptObjects) {
  registerType<Keeper>("Keeper");
  // The fixture attached the registry before Keeper was in it, so it is attached again once the
  // type is registered.
  TypeRegistry::global().attachTo(rt);
  const std::string dir = ::testing::TempDir() + "/keep";
  std::filesystem::create_directories(dir);
  // Sound is kept and Screen is not, so one scene shows both behaviours on a reload.
  std::ofstream(dir + "/boot.json") << R"({"objects": [{"name": "Sound", "components": [{"type": "Keeper"}]},
                                                       {"name": "Screen"}]})";
  std::ofstream(dir + "/menu.json") << R"({"objects": [{"name": "Menu"}]})";
  rt.setSceneLoader(makeSceneLoader(dir, {"boot.json", "menu.json"}));
  auto count = [&](const std::string& name) {
    int n = 0;
    // Adds 1 for each root with this name; an empty slot in the list counts as 0 and is not
    // dereferenced.
    for (const auto& r : rt.roots()) n += r && r->name() == name;
    return n;
  };
  ASSERT_TRUE(rt.loadSceneNow(0));
  SceneObject* first = rt.find("/Sound");
  ASSERT_TRUE(rt.loadSceneNow(1));
  // The first return to the scene comes from the menu; the second load replaces the scene with
  // itself. Both must recognise the Sound that is already there.
  ASSERT_TRUE(rt.loadSceneNow(0));
  ASSERT_TRUE(rt.loadSceneNow(0));
  EXPECT_EQ(count("Sound"), 1);
  // The same pointer shows that the original object survived, and was not swapped for a new one of
  // the same name.
  EXPECT_EQ(rt.find("/Sound"), first);
  // Screen is built anew by each load of its scene, and the old one has to be gone by then.
  EXPECT_EQ(count("Screen"), 1);
}

}  // namespace
}  // namespace vorn::test
