// The text animator: every effect's end state and length, alone and repeated, the step
// rhythm per character, and the enabling rules.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Assets/Scripts/AnimationScript/TextAnimation.h"
#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "engine/core/math.h"
#include "tests/Assets/Scripts/effect_player.h"

namespace {

const glm::vec3 kScale0{0.8f, 0.9f, 1.f};
const vorn::Color kColor0{0.2f, 0.4f, 0.6f, 0.5f};

struct State {
  std::string text;
  glm::vec3 scale;
  glm::vec3 local;
  glm::vec3 world;
  glm::quat rotation;
  vorn::Color color;
};

::testing::AssertionResult same(const State& a, const State& b, float tol = 2e-3f) {
  auto bad = [](const char* what) { return ::testing::AssertionFailure() << what << " differs"; };
  if (a.text != b.text) return ::testing::AssertionFailure() << "text \"" << a.text << "\" vs \"" << b.text << "\"";
  if (glm::length(a.scale - b.scale) > tol) return bad("scale");
  if (glm::length(a.local - b.local) > tol * 10) return bad("local position");
  if (glm::length(a.world - b.world) > tol * 10) return bad("world position");
  if (angleBetween(a.rotation, b.rotation) > 0.05f) return bad("rotation");
  if (glm::length(a.color - b.color) > tol) return bad("colour");
  return ::testing::AssertionSuccess();
}

// A label on a canvas; the animator is added switched off and enabled by the test.
class TextLabel : public EffectPlayer<TextLabel, TextAnimation, State> {
 public:
  TextLabel(const std::string& text, const std::string& fields) {
    g.script("new /C canvas\nnew /C/T label\nset /C/T text \"" + text +
             "\"\nset /C/T anchored 30 40\nset /C/T scale 0.8 0.9 1\nset /C/T color 0.2 0.4 0.6 0.5\n"
             "disable /C/T\nadd /C/T TextAnimation " + fields);
    anim = g.at("/C/T").getComponent<TextAnimation>();
    g.script("enable /C/T");  // the enabling plays
    s0 = snap();
  }
  State snap() {
    vorn::SceneObject& o = g.at("/C/T");
    return {label()->text, o.transform().localScale(), o.transform().localPosition(), o.transform().position(),
            o.transform().rotation(), label()->color};
  }
  vorn::Label* label() { return g.at("/C/T").getComponent<vorn::Label>(); }
};

struct End {
  std::optional<glm::vec3> scale;
  std::optional<glm::vec3> euler;
  std::optional<vorn::Color> color;
  std::optional<float> alpha;
};

struct Row {
  const char* member;
  float play;  // seconds, with every duration setting at 2 and a 4-character text
  End end;
  const char* extra = "";  // more fields
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.member; }

const glm::vec3 kOne{1.f};
const vorn::Color kWhite{1, 1, 1, 1};

constexpr const char* kAllDurations =
    "\"effectDuration\": 2, \"blurDuration\": 2, \"slideInDuration\": 2, \"fadeInOutDuration\": 2, "
    "\"spinDuration\": 2, \"shadowDuration\": 2, \"rippleDuration\": 2, \"colorCycleDuration\": 2, "
    "\"popDuration\": 2, \"glitchDuration\": 2";

const Row kRows[] = {
    {"Typewriter", 2, {}},
    {"TextWave", 4, {.scale = kOne}},
    {"TextBounce", 4, {.scale = kOne}},
    {"TextFlicker", 2, {.alpha = 1.f}},
    {"ColorGradient", 2, {.color = vorn::Color(0.25f, 0, 0.75f, 1)}},  // red-to-blue fallback at 3/4
    {"Jitter", 2, {}},
    {"TextFlip", 2, {}},
    {"TextSkew", 4, {.euler = glm::vec3(0, 0, -15)}},
    {"Pulse", 4, {.scale = kOne}},
    {"Stretch", 4, {.scale = glm::vec3(0.8f, 1, 1)}},
    {"Zoom", 4, {.scale = kOne}},
    {"Swirl", 2, {}},
    {"Ripple", 4, {.scale = kOne}},
    {"FadeFromColor", 2, {}},
    {"FadeToColor", 2, {.color = vorn::Color(0)}},
    {"Shake", 2, {}},
    {"Rainbow", 2, {.color = vorn::Color(0, 0.25f, 0.75f, 1)},
     ", \"rainbowGradient\": {\"colorKeys\": [{\"color\": [0, 1, 0, 1], \"time\": 0}, "
     "{\"color\": [0, 0, 1, 1], \"time\": 1}], \"alphaKeys\": []}"},
    {"ItalicWave", 4, {.euler = glm::vec3(0, 0, -15)}},
    {"TextJump", 2, {}},  // lands where it stands
    {"TextSwing", 4, {.euler = glm::vec3(0, 0, -15)}},
    {"TextExpand", 4, {.scale = kOne}},
    {"TextHighlight", 4, {.color = kWhite}},
    {"TextTwist", 2, {}},
    {"TextDrop", 4, {}},
    {"TextFlash", 4, {.color = kWhite}},
    {"Blur", 2, {.alpha = 1.f}},
    {"SlideIn", 2, {}},
    {"FadeInOut", 2, {.alpha = 1.f}},
    {"Spin", 2, {}},
    {"Shadow", 2, {.color = vorn::Color(0, 0, 0, 1)}},
    {"SineWave", 0, {}},  // endless: tested on its own
    {"TextRipple", 2, {.scale = kOne}},
    {"ColorCycle", 2, {.color = vorn::Color(0, 0, 1, 1)}},
    {"Pop", 2, {.scale = kOne}},
    {"Glitch", 2, {}},
};

std::string fieldsFor(const Row& row, bool repeat) {
  return std::string("{\"selectedTextAnimation\": \"") + row.member + "\", " + kAllDurations +
         ", \"shouldRepeat\": " + (repeat ? "true" : "false") + row.extra + "}";
}

State expected(const Row& row) {
  State e{"abcd", kScale0, {}, {}, glm::quat(1, 0, 0, 0), kColor0};
  if (row.end.scale) e.scale = *row.end.scale;
  if (row.end.euler) e.rotation = vorn::quatFromEuler(*row.end.euler);
  if (row.end.color) e.color = *row.end.color;
  if (row.end.alpha) e.color.a = *row.end.alpha;
  return e;
}

int framesOf(float seconds) { return static_cast<int>(std::lround(seconds * 60.f)); }

class TextEffect : public ::testing::TestWithParam<Row> {};

TEST_P(TextEffect, PlaysOnceForItsLengthAndEndsInItsState) {
  const Row& row = GetParam();
  TextLabel t("abcd", fieldsFor(row, false));
  ASSERT_EQ(t.anim->tweens().size(), 1u);
  const glm::vec3 local0 = t.at(0).local, world0 = t.at(0).world;
  const int length = framesOf(row.play);
  EXPECT_FALSE(same(t.at(length / 3 + 1), t.s0)) << "nothing moved";
  t.at(length - 1);
  EXPECT_TRUE(t.running()) << "ended early";
  State end = t.at(length);
  EXPECT_FALSE(t.running()) << "still running after " << row.play << " s";
  State want = expected(row);
  want.local = std::string(row.member) == "SlideIn" ? local0 - glm::vec3(500, 0, 0) : local0;
  want.world = std::string(row.member) == "SlideIn" ? world0 - glm::vec3(500, 0, 0) : world0;
  EXPECT_TRUE(same(end, want));
  EXPECT_TRUE(same(t.at(length + 30), end)) << "moved after its end";
}

TEST_P(TextEffect, RepeatedEveryPassStartsOverFromTheFirstPassesStart) {
  const Row& row = GetParam();
  TextLabel t("abcd", fieldsFor(row, true));
  const int pass = framesOf(row.play);
  const int h = pass / 5;
  const State early = t.at(h);
  EXPECT_TRUE(same(t.at(pass + h), early));
  EXPECT_TRUE(same(t.at(2 * pass + h), early));
  t.at(4 * pass + 1);
  EXPECT_TRUE(t.running());
}

// Every effect with an end; the endless SineWave has tests of its own.
std::vector<Row> endingRows() {
  std::vector<Row> rows;
  for (const Row& r : kRows)
    if (r.play != 0) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(AllThatEnd, TextEffect, ::testing::ValuesIn(endingRows()),
                         [](const auto& info) { return std::string(info.param.member); });

TEST(TextAnimator, TableCoversEveryEffectInOrder) {
  ASSERT_EQ(std::size(kRows), 35u);
  const auto names = enumNames(TextAnimationType{});
  for (size_t i = 0; i < names.size(); ++i) EXPECT_STREQ(kRows[i].member, names[i].name) << "value " << i;
}

// --- rhythm per character --------------------------------------------------------------------

TEST(TextAnimator, PulseOnTenCharactersTakesTenStepsOfTwoTweens) {
  TextLabel t("0123456789", "{\"selectedTextAnimation\": \"Pulse\"}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 2.f);
  for (int step = 0; step < 10; ++step) {
    EXPECT_NEAR(t.at(12 * step + 6).scale.x, 1.2f, 1e-4f) << step;  // peak at 0.1 s
    EXPECT_NEAR(t.at(12 * step + 12).scale.x, 1.f, 1e-4f) << step;  // back at 0.2 s
  }
  EXPECT_FALSE(t.running());
}

TEST(TextAnimator, TextWaveDividesByFrequencyTimesLength) {
  TextLabel t("abcd", "{\"selectedTextAnimation\": \"TextWave\", \"waveFrequency\": 2}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 1.f);
  EXPECT_NEAR(t.at(7).scale.x, 1.2f, 0.01f);  // 0.125 s per tween: near the peak at 7.5 frames
  t.at(59);
  EXPECT_TRUE(t.running());
  t.at(60);
  EXPECT_FALSE(t.running());
}

TEST(TextAnimator, TextFlickerTakesTenAlphaTweensOnFiveCharacters) {
  TextLabel t("abcde", "{\"selectedTextAnimation\": \"TextFlicker\"}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 1.f);
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(t.at(6 * k).color.a, k % 2 ? 0.f : 1.f, 1e-4f) << "tween " << k;
}

TEST(TextAnimator, TypewriterShowsOneMoreCharacterEveryThird) {
  TextLabel t("abc", "{\"selectedTextAnimation\": \"Typewriter\"}");
  EXPECT_EQ(t.label()->text, "");
  EXPECT_EQ(t.at(1).text, "a");   // as soon as the sequence starts
  EXPECT_EQ(t.at(19).text, "a");
  EXPECT_EQ(t.at(20).text, "ab");  // 1/3 s
  EXPECT_EQ(t.at(39).text, "ab");
  EXPECT_EQ(t.at(40).text, "abc");  // 2/3 s
  t.at(59);
  EXPECT_TRUE(t.running());
  t.at(60);
  EXPECT_FALSE(t.running());
}

TEST(TextAnimator, TypewriterRepeatedTypesEachPassAnew) {
  TextLabel t("abc", "{\"selectedTextAnimation\": \"Typewriter\", \"shouldRepeat\": true}");
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(t.at(60 * pass + 1).text, "a") << pass;
    EXPECT_EQ(t.at(60 * pass + 20).text, "ab") << pass;
    EXPECT_EQ(t.at(60 * pass + 59).text, "abc") << pass;
  }
}

TEST(TextAnimator, CharactersAreCountedInSixteenBitUnits) {
  EXPECT_EQ(TextAnimation::characterCount("abc"), 3);
  EXPECT_EQ(TextAnimation::characterCount("金币 x2"), 5);
  EXPECT_EQ(TextAnimation::characterCount("\xF0\x9F\x98\x80!"), 3);  // a surrogate pair and one more
  EXPECT_EQ(TextAnimation::characterCount("\xFF\xC3"), 2);  // malformed bytes still count
  EXPECT_EQ(TextAnimation::prefixOfUnits("金币 x2", 2), "金币");
  EXPECT_EQ(TextAnimation::prefixOfUnits("\xF0\x9F\x98\x80!", 1), "");  // never half a character
  EXPECT_EQ(TextAnimation::prefixOfUnits("\xF0\x9F\x98\x80!", 2), "\xF0\x9F\x98\x80");
}

TEST(TextAnimator, ColorGradientWithoutKeysGoesRedThenHalfwayToBlue) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"ColorGradient\"}");
  EXPECT_EQ(t.anim->colorGradient.colorKeys.size(), 2u);
  const vorn::Color first = t.at(30).color, second = t.at(60).color;
  EXPECT_NEAR(glm::length(first - vorn::Color(1, 0, 0, 1)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(second - vorn::Color(0.5f, 0, 0.5f, 1)), 0.f, 1e-4f);
}

TEST(TextAnimator, FadeToColorRepeatedSnapsBackToTheStartColourEachPass) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"FadeToColor\", \"shouldRepeat\": true}");
  EXPECT_NEAR(t.at(59).color.a, 0.f, 0.01f);
  EXPECT_NEAR(glm::length(t.at(60).color - kColor0), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(t.at(120).color - kColor0), 0.f, 1e-4f);
}

TEST(TextAnimator, SlideInJumpsRightAndGlidesBack) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"SlideIn\"}");
  EXPECT_NEAR(t.s0.local.x - t.at(60).local.x, 500.f, 1e-3f);
}

// --- SineWave --------------------------------------------------------------------------------

TEST(TextAnimator, SineWaveRunsForeverWithoutRepeatAndFollowsTheSine) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"SineWave\"}");
  auto& tweens = TweenDriver::of(t.g.rt())->manager();
  float highest = -1e9f, lowest = 1e9f;
  for (int f = 1; f <= 480; ++f) {
    const State s = t.at(f);
    if (f > 60) {  // it first settles from where it was placed
      highest = std::max(highest, s.local.y);
      lowest = std::min(lowest, s.local.y);
    }
    EXPECT_LE(tweens.activeCount(), 10u) << "frame " << f;  // one short tween per frame, none piling up
  }
  EXPECT_TRUE(t.running());
  EXPECT_NEAR(highest, 10.f, 0.5f);  // about local y 0, not about the placed height
  EXPECT_NEAR(lowest, -10.f, 0.5f);
  // Another effect stops it: no new tweens, the last ones finish within 0.1 s.
  t.anim->selectedTextAnimation = TextAnimationType::Spin;
  t.g.script("call TextAnimation.PlaySelectedTextAnimation");
  t.at(480 + 7);
  const float y = t.snap().local.y;
  EXPECT_EQ(t.at(480 + 60).local.y, y);
}

// --- enabling --------------------------------------------------------------------------------

TEST(TextAnimator, ReEnablingKillsTheRunningPassWhereItStands) {
  TextLabel t("a", "{\"selectedTextAnimation\": \"Pulse\"}");
  const float caught = t.at(30).scale.x;  // half way from 0.8 to the peak 1.2 (InOutSine)
  EXPECT_NEAR(caught, 1.f, 1e-3f);
  const vorn::tween::Tween old = t.anim->tweens()[0];
  t.g.script("disable /C/T\nenable /C/T");
  EXPECT_FALSE(old.isActive());
  EXPECT_EQ(t.snap().scale.x, caught);
  EXPECT_NEAR(t.g.at("/C/T").transform().localScale().x, caught, 1e-6f);
  t.g.frames(1);
  EXPECT_NEAR(t.snap().scale.x, caught, 1e-3f);  // the new pass starts from where it was caught
  t.g.frames(59);
  EXPECT_NEAR(t.snap().scale.x, 1.2f, 1e-4f);
}

TEST(TextAnimator, ANewTextBecomesTheCapturedTextAtTheNextEnabling) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"Typewriter\"}");
  t.at(60);
  t.g.script("set /C/T text \"xyz\"\ndisable /C/T\nenable /C/T");
  EXPECT_EQ(t.at(61).text, "x");
  EXPECT_EQ(t.at(140).text, "xyz");
}

TEST(TextAnimator, DisabledThePassPlaysOn) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"Zoom\"}");
  t.at(10);
  t.g.script("disable /C/T");
  const float before = t.snap().scale.x;
  t.g.frames(10);
  EXPECT_GT(t.snap().scale.x, before);
}

TEST(TextAnimator, AValueOutsideTheEffectsStopsThePreviousOneAndStartsNone) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"Spin\", \"shouldRepeat\": true}");
  t.at(10);
  const vorn::tween::Tween spin = t.anim->tweens()[0];
  t.anim->selectedTextAnimation = static_cast<TextAnimationType>(35);
  t.g.script("disable /C/T\nenable /C/T");
  EXPECT_TRUE(t.anim->tweens().empty());
  EXPECT_FALSE(spin.isActive());
}

TEST(TextAnimator, AnEmptyTextGivesPerCharacterEffectsNothingToDo) {
  TextLabel t("", "{\"selectedTextAnimation\": \"Pulse\"}");
  ASSERT_EQ(t.anim->tweens().size(), 1u);
  t.at(1);
  EXPECT_FALSE(t.running());
  EXPECT_TRUE(same(t.at(30), t.s0));
  TextLabel w("", "{\"selectedTextAnimation\": \"Pop\"}");
  EXPECT_GT(w.at(30).scale.x, 1.f);  // whole-label effects still run
}

TEST(TextAnimator, WithoutALabelNothingRuns) {
  GameHarness g;
  g.script("new /C canvas\nnew /C/E image\nadd /C/E TextAnimation {\"selectedTextAnimation\": \"Pop\"}");
  g.frames(10);
  EXPECT_TRUE(g.at("/C/E").getComponent<TextAnimation>()->tweens().empty());
  EXPECT_EQ(g.at("/C/E").transform().localScale(), glm::vec3(1.f));
}

TEST(TextAnimator, LabelsAnimateWhileTheGameIsPaused) {
  GameHarness g;
  g.rt().setTimeScale(0.f);
  g.script("new /C canvas\nnew /C/T label\nset /C/T text \"ab\"\nadd /C/T TextAnimation {\"selectedTextAnimation\": \"Shadow\"}");
  g.simulate(1.0);
  EXPECT_EQ(g.at("/C/T").getComponent<vorn::Label>()->color, vorn::Color(0, 0, 0, 1));
}

TEST(TextAnimator, FieldsStartAtTheirDefaults) {
  TextAnimation a;
  EXPECT_EQ(a.selectedTextAnimation, TextAnimationType::Typewriter);
  EXPECT_EQ(a.jitterStrength, glm::vec3(1, 1, 0));
  EXPECT_EQ(a.highlightColor, vorn::Color(1.f, 235.f / 255.f, 4.f / 255.f, 1.f));
  EXPECT_EQ(a.slideInOffset, glm::vec3(500, 0, 0));
  EXPECT_EQ(a.spinRotation, glm::vec3(0, 360, 0));
  EXPECT_EQ(a.fadeColor, vorn::Color(0));
  EXPECT_FLOAT_EQ(a.stretchScale, 2.f);
  EXPECT_FLOAT_EQ(a.jumpHeight, 1.5f);
  EXPECT_FLOAT_EQ(a.dropHeight, 2.f);
  EXPECT_TRUE(a.colorGradient.colorKeys.empty());
  const vorn::TypeInfo* t = vorn::TypeRegistry::global().find("TextAnimation");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fields.size(), 44u);
}

}  // namespace
