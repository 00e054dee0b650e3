// The scenario runner: words, addresses, comparisons, and the failure line it prints.
#include "engine/app/scenario_runner.h"

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

using vorn::Args;
using nlohmann::json;

struct Record {
  std::string name;
  int price = 0;
  static void describe(vorn::RecordBuilder<Record>& b) {
    b.field("name", &Record::name);
    b.field("price", &Record::price);
  }
};

class Holder : public vorn::Component {
 public:
  std::vector<vorn::Ref<vorn::SceneObject>> levels;
  std::vector<Record> cars;
  int clicks = 0;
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

class ScenarioRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn::registerUiTypes();
    vorn::registerType<Holder>("ScenarioHolder");
    rt.setPrefs(&prefs);
    rt.addSystem(&ui);
    vorn::TypeRegistry::global().attachTo(rt);
    vorn::ScenarioRunner::Hooks h;
    h.runtime = [this]() -> vorn::Runtime& { return rt; };
    h.frame = [this] { rt.frame(1.f / 60.f); };
    h.boot = [] {};
    h.getPref = [this](const std::string& k, bool isInt) -> std::optional<json> {
      if (!prefs.hasKey(k)) return std::nullopt;
      return isInt ? json(prefs.getInt(k)) : json(prefs.getFloat(k));
    };
    h.setPrefInt = [this](const std::string& k, int v) { prefs.setInt(k, v); };
    runner = std::make_unique<vorn::ScenarioRunner>(h);

    auto& canvas = rt.createObject("Canvas", nullptr, true);
    canvas.addComponent<vorn::Canvas>();
    auto& a = rt.createObject("A", &canvas, true);
    a.addComponent<vorn::Image>();
    auto& b = rt.createObject("B", &canvas, true);
    b.addComponent<vorn::Image>();
    auto& holderObj = rt.createObject("Holder");
    holder = &holderObj.addComponent<Holder>();
    holder->levels = {&a, &b};
    holder->cars = {{"rookie", 0}, {"viper", 1500}};
    auto& button = a.addComponent<vorn::Button>();
    vorn::HandlerBinding bind;
    bind.target = holder;
    bind.type = "ScenarioHolder";
    bind.handler = "Pick";
    bind.arg = 3;
    button.onClick.push_back(bind);
    rt.frame(1.f / 60.f);
  }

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
  std::unique_ptr<vorn::ScenarioRunner> runner;
  Holder* holder = nullptr;
  std::string err;
};

TEST(ScenarioWords, QuotesAndJsonAndComments) {
  EXPECT_EQ(vorn::splitScriptLine(R"(text /A == "关卡: 1"  # note)"), (Args{"text", "/A", "==", "\"关卡: 1"}));
  EXPECT_EQ(vorn::splitScriptLine(R"(add /A Label {"text": "a b"})"), (Args{"add", "/A", "Label", R"({"text": "a b"})"}));
  EXPECT_EQ(vorn::splitScriptLine(R"(say "a \"q\" b")"), (Args{"say", "\"a \"q\" b"}));
  EXPECT_TRUE(vorn::splitScriptLine("   # only a comment").empty());
}

TEST(ScenarioCompare, NumbersStringsAndOperators) {
  struct Row {
    json a;
    const char* op;
    json b;
    std::optional<bool> want;
  };
  const Row rows[] = {
      {1, "==", 1.00001, true},      // floats compare within the tolerance
      {1, "<", 2, true},
      {2, "<=", 2, true},
      {3, ">", 3, false},
      {"x", "==", "x", true},
      {"x", "!=", "y", true},
      {"x", "<", "y", std::nullopt},  // ordering strings is a script error
  };
  for (const Row& r : rows) EXPECT_EQ(vorn::ScenarioRunner::compare(r.a, r.op, r.b), r.want) << r.a << r.op << r.b;
}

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
  holder->invokeLater("Tap", 0.5f);
  EXPECT_TRUE(run("until field ScenarioHolder.clicks == 1 within 1")) << err;
  EXPECT_NEAR(rt.time().time, 0.5 + 1.0 / 60.0, 1.0 / 30.0);
  EXPECT_FALSE(run("until field ScenarioHolder.clicks == 2 within 0.25"));
  EXPECT_NE(err.find("after 0.25 s"), std::string::npos) << err;
}

TEST_F(ScenarioRunnerTest, BadCommandsSayWhatIsWrong) {
  EXPECT_FALSE(run("frobnicate"));
  EXPECT_EQ(err, "t.scn:1: unknown command \"frobnicate\" (see --help-script)\n");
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
  EXPECT_TRUE(run("key Escape\nexpect field ScenarioHolder.clicks == 1\npad start\nexpect field ScenarioHolder.clicks == 2"))
      << err;
  // Held down it clicks once; other keys and buttons do nothing.
  EXPECT_TRUE(run("key Escape down\nframes 5\nkey Escape up\nkey Space\npad a\nexpect field ScenarioHolder.clicks == 3")) << err;
  EXPECT_FALSE(rt.input().key(41));
  for (const char* bad : {"key NoSuchKey", "pad trigger9", "key", "key Escape sideways"}) {
    EXPECT_FALSE(run(bad)) << bad;
    EXPECT_NE(err.find("t.scn:1: "), std::string::npos) << err;
  }
  EXPECT_NE((run("key NoSuchKey"), err).find("unknown key \"NoSuchKey\""), std::string::npos) << err;
  EXPECT_EQ(holder->clicks, 3);
}

}  // namespace

TEST_F(ScenarioRunnerTest, PrintShowsALabelsTextAndOtherwiseTheValue) {
  auto& label = rt.createObject("Title", rt.find("/Canvas"), true).addComponent<vorn::Label>();
  label.setText("关卡: 3");
  testing::internal::CaptureStdout();
  prefs.setInt("coins", 1000);
  const bool ok = run(
      "print /Canvas/Title\nprint ScenarioHolder.cars[1].price\nprint /Canvas/A\nprint pref int coins\n"
      "print pref int gone");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << err;
  EXPECT_EQ(out, "关卡: 3\n1500\n/Canvas/A\n1000\n(missing)\n");
  EXPECT_FALSE(run("print pref coins"));
  EXPECT_NE(err.find("usage: print pref int|float KEY"), std::string::npos) << err;
}
