// Field codecs, handlers and bindings of the type registry.
#include <gmock/gmock.h>

#include <span>

#include "engine/reflect/binding.h"
#include "engine/reflect/type_builder.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

// Checks that registered component types can be filled from JSON, written back, called by handler
// name and bound to events. Each class lists its members in describe, and the Reflect fixture
// registers the classes and builds a small scene. A value goes from JSON text through the field's
// codec and a Reader, which holds object paths back and resolves them against the runtime
// afterwards. The tests then compare the error text, empty on success, and the state left in the
// component.
enum class Mode { Off, Slow, Fast = 5 };
// The unnamed argument only selects the overload for this enum. The table is static because the
// returned span points into it and owns nothing.
std::span<const EnumName> enumNames(Mode) {
  // Names pair with numeric values, not positions. The gap before 5 lets the tests tell the two
  // apart: 1 reads as "Slow", while 3 is refused although it lies between two valid values.
  static const EnumName n[] = {{"Off", 0}, {"Slow", 1}, {"Fast", 5}};
  return n;
}

// A plain record, not a component, used as a vector element. Keys absent from the JSON leave these
// defaults, so {"owned": true} writes back price 0, an empty name and a null model.
struct RosterEntry {
  int price = 0;
  std::string name;
  bool owned = false;
  Ref<SceneObject> model;
  static void describe(RecordBuilder<RosterEntry>& r) {
    r.field("price", &RosterEntry::price).field("name", &RosterEntry::name);
    r.field("owned", &RosterEntry::owned).field("model", &RosterEntry::model);
  }
};

// Registered with no fields and no handlers, so it can be the component a Ref looks for and also
// one on which a call by name finds nothing.
class Target : public Component {
 public:
  static void describe(TypeBuilder<Target>&) {}
};

class Everything : public Component {
 public:
  int count = 0;
  float speed = 0.f;
  bool on = false;
  std::string label;
  Mode mode = Mode::Off;
  glm::vec2 v2{0.f};
  glm::vec3 v3{0.f};
  Color colour{0.f};
  glm::quat turn{1.f, 0.f, 0.f, 0.f};
  Ref<SceneObject> thing;
  Ref<Transform> where;
  Ref<Target> target;
  std::vector<int> levels;
  std::vector<Ref<SceneObject>> panels;
  std::vector<RosterEntry> roster;
  std::vector<HandlerBinding> onClick;
  inline static int instanceCount = 0;

  // lastArg starts at -1, a value no test passes to Pick, so a call that never happened cannot
  // look like one that did.
  int plain = 0, lastArg = -1;
  void Ping() { ++plain; }
  void Pick(int i) { lastArg = i; }
  // Throws so that the binding test can see the exception end up in the log rather than in the
  // caller.
  void Explode() { throw std::runtime_error("handler failed"); }

  static void describe(TypeBuilder<Everything>& t) {
    t.field("count", &Everything::count).field("speed", &Everything::speed).field("on", &Everything::on);
    t.field("label", &Everything::label).field("mode", &Everything::mode);
    t.field("v2", &Everything::v2).field("v3", &Everything::v3).field("colour", &Everything::colour);
    t.field("turn", &Everything::turn);
    // The registered name is what JSON uses and need not match the member: thing is read and
    // written under "object".
    t.field("object", &Everything::thing).field("where", &Everything::where).field("target", &Everything::target);
    t.field("levels", &Everything::levels).field("panels", &Everything::panels);
    t.field("roster", &Everything::roster).field("onClick", &Everything::onClick);
    // A static member is listed in the table but refuses scene data; reading it yields an error
    // instead of changing the shared value.
    t.staticField("instanceCount", &Everything::instanceCount);
    t.handler("Ping", &Everything::Ping).handler("Pick", &Everything::Pick).handler("Explode", &Everything::Explode);
  }
};

class Derived : public Everything {
 public:
  int extra = 0;
  static void describe(TypeBuilder<Derived>& t) {
    // Brings in Everything's fields and handlers, so "count" and "Pick" work on a Derived without
    // being listed again.
    t.base<Everything>();
    t.field("extra", &Derived::extra);
  }
};

/// Reads fields the way the scene loader does: paths resolve after every value is read.
class Reader final : public FieldReader {
 public:
  explicit Reader(Runtime& rt) : rt_(rt) {}
  // Keeps the first message only, so later failures in the same read cannot hide the original
  // cause.
  void fail(std::string message) override {
    if (error.empty()) error = std::move(message);
  }
  void resolveLater(std::string path, std::function<void(SceneObject*, FieldReader&)> assign) override {
    later_.push_back({std::move(path), std::move(assign)});
  }
  Runtime& runtime() override { return rt_; }
  // Must run before error is examined: each assign receives this reader too and can still call
  // fail, for example when the object lacks the wanted component.
  void resolve() {
    // An assign must not call resolveLater from here, since growing later_ would invalidate the
    // loop's iterators.
    for (auto& [path, assign] : later_) assign(rt_.find(path), *this);
    later_.clear();
  }
  std::string error;

 private:
  Runtime& rt_;
  std::vector<std::pair<std::string, std::function<void(SceneObject*, FieldReader&)>>> later_;
};

class Reflect : public RuntimeTest {
 protected:
  // The scene offers one object with a Target at /Panel/Inner and one without at /Plain, so
  // references can be tried both ways.
  Reflect() {
    registerType<Target>("ReflectTarget");
    registerType<Everything>("Everything");
    registerType<Derived>("Derived");
    TypeRegistry::global().attachTo(rt);
    SceneObject& panel = rt.createObject("Panel");
    rt.createObject("Inner", &panel).addComponent<Target>();
    rt.createObject("Plain");
  }
  // Dereferences the lookup unchecked, so "Everything" has to be registered first, which the
  // constructor does.
  const TypeInfo& info() const { return *TypeRegistry::global().find("Everything"); }
  /// Sets one field from JSON text; returns the error ("" when it read).
  std::string set(Component& c, const std::string& field, const std::string& json) {
    // Looks the field up through the component's actual type, so a Derived passed as Component&
    // also finds "extra".
    const FieldInfo* f = TypeRegistry::global().typeOf(c)->field(field);
    // EXPECT_NE records the failure but does not stop, so the check below is needed before f is
    // used.
    EXPECT_NE(f, nullptr) << field;
    if (!f) return "no field";
    Reader r(rt);
    f->read(c, Json::parse(json), r);
    // Assigns the held-back references; without this step Ref fields would stay unset and path
    // errors would go unseen.
    r.resolve();
    return r.error;
  }
  // Uses Everything's table whatever the component is, and needs a registered field name because
  // the result is not checked for null.
  Json get(const Component& c, const std::string& field) { return info().field(field)->write(c); }

  // This initializer runs before the constructor body, so the component exists before its type is
  // registered. That works here because the tests look the type up only later, by which time the
  // constructor has finished.
  Everything& e = rt.createObject("E").addComponent<Everything>();
};

TEST_F(Reflect, EveryFieldKindReadsAndWritesBack) {
  struct Case {
    const char* field;
    const char* json;
    const char* written;  // what the field writes back
  };
  // Output follows the field's type, not the input's spelling: 3 read into a float returns as 3.0,
  // and mode 1 returns as "Slow". Record keys come back in alphabetical order.
  const Case cases[] = {
      {"count", "42", "42"},
      {"count", "-7.0", "-7"},  // a whole float is an integer
      {"speed", "2.5", "2.5"},
      {"speed", "3", "3.0"},
      {"on", "true", "true"},
      {"label", "\"加速 go\"", "\"加速 go\""},
      {"mode", "\"Fast\"", "\"Fast\""},
      {"mode", "1", "\"Slow\""},
      {"v2", "[1, 2]", "[1.0,2.0]"},
      {"v3", "[1, 2, 3.5]", "[1.0,2.0,3.5]"},
      {"colour", "[1, 0.5, 0, 1]", "[1.0,0.5,0.0,1.0]"},
      {"object", "\"/Panel/Inner\"", "\"/Panel/Inner\""},
      {"object", "null", "null"},
      {"where", "\"/Panel\"", "\"/Panel\""},
      {"target", "\"/Panel/Inner\"", "\"/Panel/Inner\""},
      {"levels", "[3, 1, 2]", "[3,1,2]"},
      {"levels", "[]", "[]"},
      {"panels", "[\"/Panel\", null, \"/Plain\"]", "[\"/Panel\",null,\"/Plain\"]"},
      {"roster", "[{\"price\": 500, \"name\": \"Bolt\", \"model\": \"/Plain\"}, {\"owned\": true}]",
       "[{\"model\":\"/Plain\",\"name\":\"Bolt\",\"owned\":false,\"price\":500},"
       "{\"model\":null,\"name\":\"\",\"owned\":true,\"price\":0}]"},
      {"onClick", "[{\"target\": \"/E\", \"call\": \"Everything.Pick\", \"arg\": 3}]",
       "[{\"arg\":3,\"call\":\"Everything.Pick\",\"target\":\"/E\"}]"},
  };
  // All cases share one component, so each read must replace the previous value. Reading [] after
  // [3, 1, 2] has to leave an empty list, not the old three numbers.
  for (const Case& c : cases) {
    EXPECT_EQ(set(e, c.field, c.json), "") << c.field << " = " << c.json;
    EXPECT_EQ(get(e, c.field).dump(), c.written) << c.field << " = " << c.json;
  }
  // The text comparison shows only paths; these checks confirm that the references point at the
  // actual component, transform and object.
  EXPECT_EQ(e.target.get(), rt.find("/Panel/Inner")->getComponent<Target>());
  EXPECT_EQ(e.where.get(), &rt.find("/Panel")->transform());
  EXPECT_EQ(e.roster.at(0).model.get(), rt.find("/Plain"));
}

TEST_F(Reflect, RotationsAreEulerDegrees) {
  EXPECT_EQ(set(e, "turn", "[0, 90, 0]"), "");
  const glm::vec3 f = e.turn * kForward;
  EXPECT_NEAR(f.x, -1.f, 1e-5f);  // yawing +90 turns forward (-Z) to -X
  EXPECT_NEAR(f.z, 0.f, 1e-5f);
  // The angles pass through a quaternion and back, so the result is compared with a tolerance
  // rather than as exact text.
  const Json back = get(e, "turn");
  EXPECT_NEAR(back[1].get<float>(), 90.f, 1e-3f);
}

TEST_F(Reflect, WrongValuesAreRefusedWithAMessage) {
  struct Case {
    const char* field;
    const char* json;
    const char* message;
  };
  // The large integers probe different overflows. 4294967296 is 2^32 and would wrap to 0 in 32
  // bits; 18446744073709551615 is 2^64-1 and would turn into -1 as a signed 64-bit value, slipping
  // past a later range check. 1e39 exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {"count", "\"12\"", "expected an integer, got a string"},
      {"count", "1.5", "expected an integer, got a number"},
      {"count", "4294967296", "integer out of 32-bit range"},
      {"count", "18446744073709551615", "integer out of 32-bit range"},
      {"count", "1e20", "integer out of 32-bit range"},
      {"speed", "true", "expected a number, got a boolean"},
      {"speed", "1e39", "number out of range: 1e+39"},
      {"on", "1", "expected true or false, got an integer"},
      {"label", "null", "expected a string, got null"},
      {"mode", "\"Turbo\"", "unknown value \"Turbo\""},
      {"mode", "3", "unknown value 3"},
      {"mode", "[1]", "expected a name, got an array"},
      {"v3", "[1, 2]", "expected an array of 3 numbers, got an array"},
      {"v2", "[1, \"x\"]", "expected numbers in the array, got a string"},
      {"colour", "{}", "expected an array of 4 numbers, got an object"},
      {"object", "\"/Nowhere\"", "no object at \"/Nowhere\""},
      {"object", "5", "expected an object path, got an integer"},
      {"target", "\"/Plain\"", "\"/Plain\" has no component of the field's type"},
      {"levels", "[1, \"two\"]", "expected an integer, got a string"},
      {"levels", "7", "expected an array, got an integer"},
      {"roster", "[{\"prize\": 1}]", "unknown record field \"prize\""},
      {"roster", "[3]", "expected an object, got an integer"},
      {"instanceCount", "3", "\"instanceCount\" is set by the game, not by scene data"},
  };
  for (const Case& c : cases) EXPECT_EQ(set(e, c.field, c.json), c.message) << c.field << " = " << c.json;
  EXPECT_EQ(e.count, 0);  // nothing was half-read into a plain field
}

TEST_F(Reflect, RectTransformRefNeedsARectTransform) {
  class WantsRect : public Component {
   public:
    Ref<RectTransform> rect;
    static void describe(TypeBuilder<WantsRect>& t) { t.field("rect", &WantsRect::rect); }
  };
  registerType<WantsRect>("WantsRect");
  // The third argument creates the object with a rect transform, which /Plain does not have.
  rt.createObject("Ui", nullptr, true);
  WantsRect& w = rt.createObject("W").addComponent<WantsRect>();
  EXPECT_EQ(set(w, "rect", "\"/Ui\""), "");
  EXPECT_EQ(w.rect.get(), rt.find("/Ui")->rectTransform());
  EXPECT_EQ(set(w, "rect", "\"/Plain\""), "\"/Plain\" has no rect transform");
}

TEST_F(Reflect, HandlersWithAndWithoutAnInt) {
  const TypeRegistry& reg = TypeRegistry::global();
  EXPECT_TRUE(reg.call(e, "Ping"));
  EXPECT_TRUE(reg.call(e, "Pick", 4));
  EXPECT_EQ(e.plain, 1);
  EXPECT_EQ(e.lastArg, 4);
  // The wrong shape or an unknown name calls nothing.
  EXPECT_FALSE(reg.call(e, "Ping", 1));
  // The integer is neither dropped nor defaulted: Ping refuses one and Pick insists on one, so
  // both counters below keep their earlier values.
  EXPECT_FALSE(reg.call(e, "Pick"));
  EXPECT_FALSE(reg.call(e, "Pong"));
  EXPECT_EQ(e.plain, 1);
  EXPECT_EQ(e.lastArg, 4);
  EXPECT_TRUE(info().handler("Pick")->takesInt);
  EXPECT_FALSE(info().handler("Ping")->takesInt);
  // Unregistered classes have no handlers.
  Target& t = *rt.find("/Panel/Inner")->getComponent<Target>();
  EXPECT_FALSE(reg.call(t, "Ping"));
}

TEST_F(Reflect, DerivedClassesTakeOverTheBaseTable) {
  Derived& d = rt.createObject("D").addComponent<Derived>();
  EXPECT_EQ(set(d, "count", "5"), "");
  EXPECT_EQ(set(d, "extra", "6"), "");
  EXPECT_EQ(d.count, 5);
  EXPECT_EQ(d.extra, 6);
  EXPECT_TRUE(TypeRegistry::global().call(d, "Pick", 9));
  EXPECT_EQ(d.lastArg, 9);
  EXPECT_EQ(rt.typeName(d), "Derived");
  // The type can be found by its C++ type as well as by name, and both lead to the derived entry
  // rather than to Everything.
  EXPECT_EQ(TypeRegistry::global().find(std::type_index(typeid(Derived)))->name, "Derived");
}

TEST_F(Reflect, BindingsCallTheirHandlerAndNothingOnceTheTargetIsGone) {
  ASSERT_EQ(set(e, "onClick",
                R"([{"target": "/E", "call": "Everything.Ping"},
                    {"target": "/E", "call": "Everything.Pick", "arg": 2},
                    {"target": "/E", "call": "Everything.Explode"}])"),
            "");
  // Stops the test on a wrong size, because the lines below index the list directly.
  ASSERT_EQ(e.onClick.size(), 3u);
  EXPECT_TRUE(e.onClick[0].invoke());
  EXPECT_TRUE(e.onClick[1].invoke());
  e.onClick[2].invoke();  // logged, not thrown
  EXPECT_EQ(e.plain, 1);
  EXPECT_EQ(e.lastArg, 2);
  EXPECT_THAT(errors(), ::testing::ElementsAre(HasSubstr("Everything.Explode on /E: handler failed")));

  // Copied first because the list belongs to the component that is about to be destroyed. After
  // the next frame e must not be touched, while the copy can still be asked and returns false.
  const HandlerBinding copy = e.onClick[0];
  e.object().destroy();
  frames(1);
  EXPECT_FALSE(copy.invoke());
}

TEST_F(Reflect, BadBindingsNameTheProblem) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"("Everything.Ping")", "expected a binding {\"target\", \"call\"}, got a string"},
      {R"({"target": "/E"})", "binding needs \"call\": \"Type.handler\""},
      {R"({"call": "Everything.Ping"})", "binding needs a \"target\" object path"},
      {R"({"target": "/E", "call": "Ping"})", "binding \"call\" must be Type.handler, got \"Ping\""},
      {R"({"target": "/E", "call": "Nobody.Ping"})", "unknown type \"Nobody\" in binding"},
      {R"({"target": "/E", "call": "Everything.Pong"})", "Everything has no handler \"Pong\""},
      {R"({"target": "/E", "call": "Everything.Pick"})", "Everything.Pick needs an \"arg\""},
      {R"({"target": "/E", "call": "Everything.Ping", "arg": 1})", "Everything.Ping takes no \"arg\""},
      {R"({"target": "/E", "call": "Everything.Pick", "arg": "1"})", "binding \"arg\" must be an integer"},
      {R"({"target": "/E", "cal": "Everything.Ping"})", "unknown binding key \"cal\""},
      {R"({"target": "/Nowhere", "call": "Everything.Ping"})", "no object at \"/Nowhere\""},
      {R"({"target": "/Plain", "call": "Everything.Ping"})", "\"/Plain\" has no Everything"},
  };
  // The field is a list, so each case is wrapped in brackets to form a list of one binding.
  for (const Case& c : cases) EXPECT_EQ(set(e, "onClick", std::string("[") + c.json + "]"), c.message) << c.json;
}

}  // namespace
}  // namespace vorn::test
