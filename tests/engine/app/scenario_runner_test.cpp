// The scenario runner: words, addresses, comparisons, and the failure line it prints.
#include "engine/app/scenario_runner.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

using nlohmann::json;
using vorn::Args;

// A plain record, not a component. Describing its fields lets an address step through a vector
// element into a named field, as in cars[1].price.
struct Record {
  std::string name;
  int price = 0;
  static void describe(vorn::RecordBuilder<Record>& b) {
    b.field("name", &Record::name);
    b.field("price", &Record::price);
  }
};

// The component the scripts read and act on. Its described fields cover three shapes: a vector of
// object references, a vector of records and a plain number. The handlers cover both forms, Tap
// without an argument and Pick with one, and each leaves a trace in a different member, so a test
// can tell which of them ran.
class Holder : public vorn::Component {
 public:
  std::vector<vorn::Ref<vorn::SceneObject>> levels;
  std::vector<Record> cars;
  int clicks = 0;
  // No test passes -1 to Pick, so this value means that Pick has not run. The field is not
  // described below, so the tests read it from C++ and not through a script address.
  int lastArg = -1;
  void Tap() { ++clicks; }
  void Pick(int i) { lastArg = i; }
  static void describe(vorn::TypeBuilder<Holder>& t) {
    t.field("levels", &Holder::levels);
    t.field("cars", &Holder::cars);
    t.field("clicks", &Holder::clicks);
    t.handler("Tap", &Holder::Tap);
    t.handler("Pick", &Holder::Pick);
  }
};

// Runs scripts against a real Runtime and UiSystem with an in-memory preference store; sound, URL
// and quit hooks return fixed answers. Each test gets a fresh scene: a canvas with images A and B,
// and a separate object that carries the Holder.
class ScenarioRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn::registerUiTypes();
    // Scripts and handler bindings use this registered name and not the C++ class name, so the
    // string must match bind.type and each address below.
    vorn::registerType<Holder>("ScenarioHolder");
    rt.setPrefs(&prefs);
    rt.addSystem(&ui);
    vorn::TypeRegistry::global().attachTo(rt);
    vorn::ScenarioRunner::Hooks h;
    h.runtime = [this]() -> vorn::Runtime& { return rt; };
    // A script frame is a fixed sixtieth of a second, so waits and time limits do not depend on
    // the speed of the machine: half a second is 30 frames.
    h.frame = [this] { rt.frame(1.f / 60.f); };
    h.boot = [] {};
    // An absent key gives nullopt and not zero, which keeps "never stored" apart from a stored 0.
    // That is how "print pref int gone" comes to show (missing). isInt picks the getter, so the
    // caller has to ask for the type the key was stored with.
    h.getPref = [this](const std::string& k, bool isInt) -> std::optional<json> {
      if (!prefs.hasKey(k)) return std::nullopt;
      return isInt ? json(prefs.getInt(k)) : json(prefs.getFloat(k));
    };
    h.setPrefInt = [this](const std::string& k, int v) { prefs.setInt(k, v); };
    h.setPrefFloat = [this](const std::string& k, float v) { prefs.setFloat(k, v); };
    // These two names are the ones quoted in the "known: click, crowd" message below, so changing
    // the list changes that row as well.
    h.soundClips = [] { return std::vector<std::string>{"click", "crowd"}; };
    h.soundCount = [](const std::string&) { return 0; };
    // With no volume for any object, "expect volume" on /Canvas/A is refused with "has no audio
    // source".
    h.sourceVolume = [](vorn::SceneObject&) { return std::optional<float>(); };
    h.lastUrl = [] { return std::string(); };
    h.quitRequested = [] { return false; };
    runner = std::make_unique<vorn::ScenarioRunner>(h);

    auto& canvas = rt.createObject("Canvas", nullptr, true);
    canvas.addComponent<vorn::Canvas>();
    auto& a = rt.createObject("A", &canvas, true);
    a.addComponent<vorn::Image>();
    // B is made after A under the same parent and neither is given a position, so B lies over A.
    // Tests that press A disable B first.
    auto& b = rt.createObject("B", &canvas, true);
    b.addComponent<vorn::Image>();
    auto& holderObj = rt.createObject("Holder");
    holder = &holderObj.addComponent<Holder>();
    // The order matters to the address tests: levels[1] is B and cars[1].price is 1500, while
    // index 5 lies past the end.
    holder->levels = {&a, &b};
    holder->cars = {{"rookie", 0}, {"viper", 1500}};
    auto& button = a.addComponent<vorn::Button>();
    vorn::HandlerBinding bind;
    // The only binding in the scene until a test adds another. A press by handler compares the
    // argument too, so Pick(3) finds this button and Pick(4) finds none.
    bind.target = holder;
    bind.type = "ScenarioHolder";
    bind.handler = "Pick";
    bind.arg = 3;
    button.onClick.push_back(bind);
    // One frame passes before any script starts, so a test that checks the clock has to add 1/60 s
    // to the time its script takes.
    rt.frame(1.f / 60.f);
  }

  // Runs the text as a script called t.scn and returns whether all of it passed. Each call
  // replaces err, so check the message before the next run. Line numbers start again at 1 with
  // each call, while the scene, the preferences and the clock carry over from one run to the next
  // within a test.
  bool run(const std::string& text) {
    testing::internal::CaptureStderr();
    const bool ok = runner->runText(text, "t.scn");
    err = testing::internal::GetCapturedStderr();
    return ok;
  }

  // The store and the system outlive the runtime, which still tells its systems about the
  // objects it clears when it goes.
  vorn::MemoryPrefs prefs;
  vorn::UiSystem ui;
  vorn::Runtime rt;
  // Declared after rt and so destroyed before it, while the runtime that its hooks refer to still
  // exists.
  std::unique_ptr<vorn::ScenarioRunner> runner;
  // Not owned: it points at the component added to rt in SetUp and is valid only as long as that
  // object lives.
  Holder* holder = nullptr;
  std::string err;
};

TEST(ScenarioWords, QuotesAndJsonAndComments) {
  // The opening quote stays on the word and the closing one is dropped, so a quoted word can still
  // be told from a bare one. The # outside the quotes ends the line.
  EXPECT_EQ(vorn::splitScriptLine(R"(text /A == "关卡: 1"  # note)"), (Args{"text", "/A", "==", "\"关卡: 1"}));
  // The JSON object stays one word in spite of the spaces inside it, and its own quotes are left
  // as written, ready for a JSON parser.
  EXPECT_EQ(vorn::splitScriptLine(R"(add /A Label {"text": "a b"})"),
            (Args{"add", "/A", "Label", R"({"text": "a b"})"}));
  // An escaped quote does not end the word, and its backslash is removed.
  EXPECT_EQ(vorn::splitScriptLine(R"(say "a \"q\" b")"), (Args{"say", "\"a \"q\" b"}));
  EXPECT_TRUE(vorn::splitScriptLine("   # only a comment").empty());
}

TEST(ScenarioCompare, NumbersStringsAndOperators) {
  struct Row {
    json a;
    const char* op;
    json b;
    // Three outcomes: true, false, or nullopt when the operator has no meaning for these values. A
    // caller must not treat nullopt as a plain false, since that would hide a mistake in the
    // script.
    std::optional<bool> want;
  };
  const Row rows[] = {
      {1, "==", 1.00001, true},  // floats compare within the tolerance
      {1, "<", 2, true},        {2, "<=", 2, true},
      {3, ">", 3, false},       {"x", "==", "x", true},
      {"x", "!=", "y", true},   {"x", "<", "y", std::nullopt},  // ordering strings is a script error
  };
  for (const Row& r : rows) EXPECT_EQ(vorn::ScenarioRunner::compare(r.a, r.op, r.b), r.want) << r.a << r.op << r.b;
}

// An object reference reads as the path of the object, and a bare type name as the path of the
// object that carries the component. A failed lookup returns nothing and puts the reason in e.
TEST_F(ScenarioRunnerTest, AddressesReachFieldsArraysRecordsAndChildren) {
  std::string e;
  EXPECT_EQ(runner->value("ScenarioHolder.levels[1]", e), json("/Canvas/B")) << e;
  EXPECT_EQ(runner->value("ScenarioHolder.cars[1].price", e), json(1500)) << e;
  EXPECT_EQ(runner->value("/Canvas.child(0)", e), json("/Canvas/A")) << e;
  EXPECT_EQ(runner->value("ScenarioHolder", e), json("/Holder")) << e;
  EXPECT_FALSE(runner->value("ScenarioHolder.levels[5]", e));
  EXPECT_NE(e.find("outside"), std::string::npos) << e;
  EXPECT_FALSE(runner->value("NoSuchType.x", e));
}

TEST_F(ScenarioRunnerTest, PressByHandlerClicksTheBoundButtonThroughPointerEvents) {
  // B has to go first because it would take the click in place of A. The count of clicks stays 0
  // because the button is bound to Pick, which sets only lastArg.
  EXPECT_TRUE(run("disable /Canvas/B\npress ScenarioHolder.Pick(3)\nexpect field ScenarioHolder.clicks == 0")) << err;
  EXPECT_EQ(holder->lastArg, 3);
  // No active button is bound to Pick(4).
  EXPECT_FALSE(run("press ScenarioHolder.Pick(4)"));
  EXPECT_EQ(err, "t.scn:1: expected an active, interactable button bound to ScenarioHolder.Pick(4), got none\n");
}

TEST_F(ScenarioRunnerTest, CoveredButtonTakesNoClick) {
  // B is drawn after A at the same place, so it covers A.
  EXPECT_FALSE(run("press /Canvas/A"));
  EXPECT_NE(err.find("covered by /Canvas/B"), std::string::npos) << err;
  // Still the starting value, so the refused press did not reach the handler by another way.
  EXPECT_EQ(holder->lastArg, -1);
  EXPECT_TRUE(run("disable /Canvas/B\npress /Canvas/A")) << err;
  EXPECT_EQ(holder->lastArg, 3);
}

TEST_F(ScenarioRunnerTest, FailedExpectationNamesFileLineAndStops) {
  EXPECT_FALSE(run("prefs int coins 5\n\nexpect pref int coins == 6\ncall ScenarioHolder.Tap"));
  EXPECT_EQ(err, "t.scn:3: expected pref coins == 6, got 5\n");
  EXPECT_EQ(holder->clicks, 0);  // the script stopped at the failure
}

TEST_F(ScenarioRunnerTest, UntilRunsFramesUntilTheExpectationHolds) {
  // Tap is due half a second from now, well inside the limit of 1 s, so the first run must end
  // early and not use up its whole limit.
  holder->invokeLater("Tap", 0.5f);
  EXPECT_TRUE(run("until field ScenarioHolder.clicks == 1 within 1")) << err;
  // The extra 1/60 is the frame run in SetUp. The tolerance of 1/30 is two frames, which allows
  // for the frame in which the call falls due and the one in which the expectation sees it.
  EXPECT_NEAR(rt.time().time, 0.5 + 1.0 / 60.0, 1.0 / 30.0);
  // Nothing else calls Tap, so clicks stays at 1 and the whole quarter of a second runs out.
  EXPECT_FALSE(run("until field ScenarioHolder.clicks == 2 within 0.25"));
  EXPECT_NE(err.find("after 0.25 s"), std::string::npos) << err;
}

TEST_F(ScenarioRunnerTest, BadCommandsSayWhatIsWrong) {
  EXPECT_FALSE(run("frobnicate"));
  EXPECT_EQ(err, "t.scn:1: unknown command \"frobnicate\" (see --help-script)\n");
  // Both the type and the field exist here; only the kind of JSON value is wrong, and the message
  // names the field as Type.field.
  EXPECT_FALSE(run("add /Canvas/A Label {\"text\": 3}"));
  EXPECT_NE(err.find("Label.text: expected a string"), std::string::npos) << err;
}

TEST_F(ScenarioRunnerTest, KeysAndPadButtonsGoThroughTheInputAsThePlatformFillsIt) {
  auto& b = *rt.find("/Canvas/B");
  auto& button = b.addComponent<vorn::Button>();
  vorn::HandlerBinding bind;
  bind.target = holder;
  bind.type = "ScenarioHolder";
  bind.handler = "Tap";
  button.onClick.push_back(bind);
  b.addComponent<vorn::ButtonShortcut>();  // Escape and the pad's start button
  EXPECT_TRUE(
      run("key Escape\nexpect field ScenarioHolder.clicks == 1\npad start\nexpect field ScenarioHolder.clicks == 2"))
      << err;
  // Held down it clicks once; other keys and buttons do nothing.
  EXPECT_TRUE(
      run("key Escape down\nframes 5\nkey Escape up\nkey Space\npad a\nexpect field ScenarioHolder.clicks == 3"))
      << err;
  EXPECT_FALSE(rt.input().key(41));
  for (const char* bad : {"key NoSuchKey", "pad trigger9", "key", "key Escape sideways"}) {
    EXPECT_FALSE(run(bad)) << bad;
    EXPECT_NE(err.find("t.scn:1: "), std::string::npos) << err;
  }
  // The comma operator runs the script first and then yields err, so the search sees the message
  // of this very run.
  EXPECT_NE((run("key NoSuchKey"), err).find("unknown key \"NoSuchKey\""), std::string::npos) << err;
  // Escape, the pad's start button and the held Escape gave one click each; the refused lines
  // added none.
  EXPECT_EQ(holder->clicks, 3);
}

}  // namespace

// The order of choice is tested here: an object with a label prints its text, one without prints
// its path, and an address of a field prints the value. A preference that is not stored prints
// (missing) and does not fail the script.
TEST_F(ScenarioRunnerTest, PrintShowsALabelsTextAndOtherwiseTheValue) {
  auto& label = rt.createObject("Title", rt.find("/Canvas"), true).addComponent<vorn::Label>();
  label.setText("关卡: 3");
  testing::internal::CaptureStdout();
  prefs.setInt("coins", 1000);
  const bool ok =
      run("print /Canvas/Title\nprint ScenarioHolder.cars[1].price\nprint /Canvas/A\nprint pref int coins\n"
          "print pref int gone");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << err;
  EXPECT_EQ(out, "关卡: 3\n1500\n/Canvas/A\n1000\n(missing)\n");
  // The type word may not be left out: "coins" stands where int or float belongs, so the usage
  // line is the answer although the key exists.
  EXPECT_FALSE(run("print pref coins"));
  EXPECT_NE(err.find("usage: print pref int|float KEY"), std::string::npos) << err;
}

// Every built-in refuses what it cannot do with one located line, before anything runs.
TEST_F(ScenarioRunnerTest, BuiltinsRefuseBadLinesClearly) {
  struct Row {
    const char* line;
    const char* message;  // a part of the one line printed after "t.scn:1: "
  };
  // Several rows would pass if the end of the line were ignored: the time scale is 1 and clicks is
  // 0, so only the stray word, the bad tolerance or the bad limit makes them fail. The number rows
  // test refusal in place of wrapping: 4294967296 is 2 to the power 32 and would become 0 in 32
  // bits, 3e9 is above the largest int, and 1e39 is above the largest float, about 3.4e38.
  const Row rows[] = {
      // names
      {"frobnicate", "unknown command \"frobnicate\""},
      {"expect", "usage: expect KIND"},
      {"expect bogus 1", "unknown expectation \"bogus\""},
      {"expect sound bogus count == 0", "unknown sound \"bogus\" (known: click, crowd)"},
      {"expect sound 3 count == 0", "unknown sound \"3\""},  // table indexes are no clip names
      {"call Nope.Tap", "unknown type \"Nope\""},
      {"call ScenarioHolder.Nope", "ScenarioHolder has no handler Nope"},
      {"add /Canvas/A Nope", "unknown component type \"Nope\""},
      {"set /Canvas/A size 1 2", "set: unknown property \"size\""},
      {"key NoSuchKey", "unknown key \"NoSuchKey\""},
      {"expect timescale =! 1", "unknown operator \"=!\""},
      {"expect missing NoSuchType", "unknown type or address \"NoSuchType\""},
      // missing objects
      {"expect inactive /No/Such/Object", "no object at /No/Such/Object"},
      {"expect active /No/Such", "no object at /No/Such"},
      {"expect visible /No/Such", "no object at /No/Such"},
      {"expect missing /Canvas/A", "expected no object at /Canvas/A, got /Canvas/A"},
      {"press /No/Such", "no object at /No/Such"},
      {"enable /No/Such", "no object at /No/Such"},
      {"hold /No/Such", "no object at /No/Such"},
      {"new /No/Parent/X image", "no parent object /No/Parent"},
      {"release /Canvas/A", "release without hold on /Canvas/A"},
      {"expect text /Canvas/A == \"x\"", "/Canvas/A has no label"},
      {"set /Canvas/A text \"x\"", "/Canvas/A has no label"},
      {"slide /Canvas/A 0.5", "/Canvas/A has no slider"},
      {"expect volume /Canvas/A == 1", "/Canvas/A has no audio source"},
      {"expect alpha /Holder == 1", "/Holder has no image or label"},
      {"expect color /Holder == 1 1 1 1", "/Holder has no image or label"},
      {"expect anchored /Holder == 0 0", "/Holder has no rect transform"},
      {"set /Holder anchored 1 2", "/Holder has no rect transform"},
      // word counts and trailing words
      {"boot now", "unexpected word \"now\""},
      {"mark all", "unexpected word \"all\""},
      {"start 1 2", "unexpected word \"2\" (usage: start N)"},
      {"press /Canvas/A twice", "unexpected word \"twice\""},
      {"disable /Canvas/A now", "unexpected word \"now\""},
      {"print /Canvas/A x", "unexpected word \"x\""},
      {"set /Canvas/A text \"x\" \"y\"", "unexpected word \"y\""},
      {"expect timescale == 1 extra", "unexpected word \"extra\""},
      {"expect timescale == 1 ~0.1 extra", "unexpected word \"extra\""},
      {"expect scene == 0 ~1", "unexpected word \"~1\""},
      {"expect quit now", "unexpected word \"now\""},
      {"expect pref has coins extra", "unexpected word \"extra\""},
      {"expect active /Canvas/A /Canvas/B", "unexpected word \"/Canvas/B\""},
      {"expect scale /Canvas/A == 1 1 1 1 1", "unexpected word"},
      {"until timescale == 1 within 1 extra", "usage: until EXPECTATION within SECONDS"},
      {"until timescale == 1 within", "usage: until EXPECTATION within SECONDS"},
      {"prefs int K", "usage: prefs int|float KEY VALUE"},
      {"prefs long K 1", "usage: prefs int|float KEY VALUE"},
      {"print pref int", "usage: print pref int|float KEY"},
      {"expect timescale ==", "usage: expect timescale OP V [~TOL]"},
      {"expect pref int coins", "usage: expect pref int|float KEY OP VALUE [~TOL]"},
      {"expect pref long coins == 1", "usage: expect pref"},
      {"expect text /Canvas/A != \"x\"", "usage: expect text ADDRESS == \"...\""},
      {"expect scale /Canvas/A == 1 1", "usage: expect scale ADDRESS == X Y Z [~TOL]"},
      {"expect log begins \"x\"", "usage: expect log [starts]"},
      {"expect url is \"x\"", "usage: expect url ==|starts|ends"},
      {"new /X sphere", "usage: new PATH empty|image|canvas|label"},
      {"new Orphan image", "PATH must start with /"},
      {"call ScenarioHolder", "usage: call Type.handler[(N)]"},
      {"set /Canvas/A scale 1 2", "set scale takes 3 numbers"},
      {"key", "usage: key NAME [down|up]"},
      // wrong types and numbers out of range
      {"start nan", "start: \"nan\" is not a number"},
      {"start 4294967296", "start: 4294967296 is outside 0 to 2147483647"},
      {"start -1", "start: -1 is outside 0 to"},
      {"start 1.5", "start: 1.5 is not a whole number"},
      {"frames 3e9", "frames: 3e9 is outside 0 to 2147483647"},
      {"frames inf", "frames: \"inf\" is not a number"},
      {"wait nan", "wait: \"nan\" is not a number"},
      {"wait -1", "wait: -1 s is outside 0 to"},
      {"wait 1e300", "wait: 1e300 s is outside 0 to"},
      {"until timescale == 1 within nan", "until: \"nan\" is not a number"},
      {"prefs int K 1e10", "prefs int K: 1e10 is outside -2147483648 to 2147483647"},
      {"prefs int K 1.5", "prefs int K: 1.5 is not a whole number"},
      {"prefs float K 1e39", "prefs float K: 1e39 is too large for a float"},
      {"prefs float K nan", "prefs float K: \"nan\" is not a number"},
      {"slide /Canvas/A nan", "slide: \"nan\" is not a number"},
      {"set /Canvas/A scale 1 2 nan", "set scale: \"nan\" is not a number"},
      {"expect scale /Canvas/A == 1 1 x", "scale: \"x\" is not a number"},
      {"press ScenarioHolder.Pick(x)", "argument of ScenarioHolder.Pick(x): \"x\" is not a number"},
      {"press ScenarioHolder.Pick(4294967296)", "is outside -2147483648 to 2147483647"},
      {"call ScenarioHolder.Tap(1)", "ScenarioHolder.Tap takes no argument"},
      {"call ScenarioHolder.Pick", "ScenarioHolder.Pick needs an argument"},
      {"add /Canvas/A Label {bad", "bad field JSON"},
      {"expect field ScenarioHolder.clicks != abc", "cannot compare ScenarioHolder.clicks 0 != \"abc\""},
      {"expect timescale != nan", "cannot compare"},
      {"expect field ScenarioHolder.cars[0].name == rookie ~1", "~TOL compares numbers only"},
      {"expect field ScenarioHolder.clicks == 0 ~-1", "bad tolerance \"~-1\""},
      {"expect timescale == 1 0.1", "a tolerance is written ~TOL"},
      {"expect scale /Canvas/A == 1 1 1 ~x", "bad tolerance \"~x\""},
  };
  const double before = rt.time().time;
  // The rows share one scene, so a line that changed something before it was refused could disturb
  // the rows after it. The checks below the loop look for such traces.
  for (const Row& r : rows) {
    EXPECT_FALSE(run(r.line)) << r.line;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and does not find it further on.
    EXPECT_EQ(err.rfind("t.scn:1: ", 0), 0u) << r.line << " -> " << err;
    EXPECT_NE(err.find(r.message), std::string::npos) << r.line << " -> " << err;
    // Exactly one line break means one message and nothing printed besides it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << r.line << " -> " << err;
  }
  EXPECT_EQ(rt.time().time, before);  // no refused line ran a frame
  EXPECT_EQ(holder->clicks, 0);
  EXPECT_EQ(holder->lastArg, -1);
  // K is the key in each "prefs" row of the table, so a value stored ahead of its range check
  // would show up here.
  EXPECT_FALSE(prefs.hasKey("K"));
}

TEST_F(ScenarioRunnerTest, ToleranceAppliesWhereverNumbersCompare) {
  // The distance from 2 to 2.4 is 0.4, which is inside ~0.5 and outside ~0.3. For the time scale
  // it is 0.2 from 1 to 1.2, inside ~0.25 and outside ~0.1.
  holder->clicks = 2;
  EXPECT_TRUE(
      run("expect field ScenarioHolder.clicks == 2.4 ~0.5\nexpect timescale == 1.2 ~0.25\n"
          "expect scale /Canvas/A == 1.1 1 1 ~0.2\nexpect alpha /Canvas/A == 0.9 ~0.1"))
      << err;
  EXPECT_FALSE(run("expect field ScenarioHolder.clicks == 2.4 ~0.3"));
  // The message leaves the tolerance out. The value keeps its own number type: the int prints as 2
  // and the time scale below as 1.0.
  EXPECT_EQ(err, "t.scn:1: expected ScenarioHolder.clicks == 2.4, got 2\n");
  EXPECT_FALSE(run("expect timescale == 1.2 ~0.1"));
  EXPECT_EQ(err, "t.scn:1: expected time scale == 1.2, got 1.0\n");
}

TEST_F(ScenarioRunnerTest, MissingPassesOnlyForAbsentObjects) {
  // A missing parent counts as absent too, so the path need not exist up to its last part.
  EXPECT_TRUE(run("expect missing /Canvas/C\nexpect missing /No/Such/Object")) << err;
  EXPECT_TRUE(run("expect missing /Canvas/C\nnew /Canvas/C image\nexpect active /Canvas/C")) << err;
  // The object made by the run before is still there, because the scene belongs to the fixture and
  // not to the script.
  EXPECT_FALSE(run("expect missing /Canvas/C"));
  EXPECT_EQ(err, "t.scn:1: expected no object at /Canvas/C, got /Canvas/C\n");
}

TEST_F(ScenarioRunnerTest, HelpListsBuiltinsAndAddedCommandsFromOneTable) {
  // The function gets only the words after the command's name, so "zap 1" arrives as one argument.
  // The second string is the line shown by help. Outcome::bad prints its text as it stands, while
  // Outcome::fail takes two parts and prints them as "expected ..., got ...".
  runner->addCommand("zap", "zap N                          zaps", [](vorn::ScenarioRunner&, const Args& a) {
    return a.size() == 1 ? vorn::Outcome::pass() : vorn::Outcome::bad("usage: zap N");
  });
  runner->addExpectation("zapped", "zapped OP N",
                         [](vorn::ScenarioRunner&, const Args&) { return vorn::Outcome::fail("zapped", "no zap"); });
  const std::string help = runner->help();
  // The line break and two spaces in front tie each match to the start of a help line. "zapped OP
  // N" was added without a description, so its line has to end right after the usage.
  for (const char* line :
       {"\n  start N ", "\n  until EXPECTATION within S ", "\n  zap N ", "\n  field Type.field OP VALUE [~TOL] ",
        "\n  missing ADDRESS ", "\n  zapped OP N\n", "\n  sound NAME count OP N "})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  EXPECT_EQ(help.find("INDEX"), std::string::npos);  // no sound table index: nothing reads it
  EXPECT_TRUE(run("zap 1")) << err;
  EXPECT_FALSE(run("expect zapped == 1"));
  EXPECT_EQ(err, "t.scn:1: expected zapped, got no zap\n");
}

// A two-word command ("print twice") takes the lines that start with both words; the
// built-in named by the first word keeps all the others.
TEST_F(ScenarioRunnerTest, ATwoWordCommandGoesAheadOfItsFirstWord) {
  Args got;
  // got is captured by reference to show what the command received, and the command itself prints
  // nothing.
  runner->addCommand("print twice", "print twice WORD               prints it twice",
                     [&](vorn::ScenarioRunner&, const Args& a) {
                       got = a;
                       return a.size() == 1 ? vorn::Outcome::pass() : vorn::Outcome::bad("usage: print twice WORD");
                     });
  testing::internal::CaptureStdout();
  // In the third line "twice" is a preference key and not the second word, so the line stays with
  // the built-in print. The captured output therefore holds two lines and none for the first
  // command.
  EXPECT_TRUE(run("print twice x\nprint /Canvas/A\nprint pref int twice")) << err;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "/Canvas/A\n(missing)\n");
  // Both words of the name have been taken off, not just the first.
  EXPECT_EQ(got, Args{"x"});
  // With no word after it the line still belongs to the added command; the built-in would have
  // read "twice" as an address.
  EXPECT_FALSE(run("print twice"));
  EXPECT_EQ(err, "t.scn:1: usage: print twice WORD\n");
  EXPECT_FALSE(run("print twice a b"));
  EXPECT_NE(runner->help().find("\n  print twice WORD "), std::string::npos);
}
