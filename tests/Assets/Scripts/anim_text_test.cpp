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

// These two must equal the scale and colour that TextLabel's script gives the label, because
// expected() starts from them. The three axes and four channels all differ, so an effect that
// mixes up axes or channels gives a wrong reading.
const glm::vec3 kScale0{0.8f, 0.9f, 1.f};
const vorn::Color kColor0{0.2f, 0.4f, 0.6f, 0.5f};

// A snapshot held by value, so states taken at different frames can be compared after the label
// has moved on. Both local and world position are kept because some effects are measured in one
// and some in the other.
struct State {
  std::string text;
  glm::vec3 scale;
  glm::vec3 local;
  glm::vec3 world;
  glm::quat rotation;
  vorn::Color color;
};

::testing::AssertionResult same(const State& a, const State& b, float tol = 2e-3f) {
  // The checks below run in order and stop at the first difference, so a failure names one
  // property even when several are off.
  auto bad = [](const char* what) { return ::testing::AssertionFailure() << what << " differs"; };
  if (a.text != b.text) return ::testing::AssertionFailure() << "text \"" << a.text << "\" vs \"" << b.text << "\"";
  if (glm::length(a.scale - b.scale) > tol) return bad("scale");
  // Positions get ten times the tolerance, 0.02 units by default against 0.002 for scale and
  // colour, since they run to hundreds of units where float rounding is coarser.
  if (glm::length(a.local - b.local) > tol * 10) return bad("local position");
  if (glm::length(a.world - b.world) > tol * 10) return bad("world position");
  if (angleBetween(a.rotation, b.rotation) > 0.05f) return bad("rotation");
  if (glm::length(a.color - b.color) > tol) return bad("colour");
  return ::testing::AssertionSuccess();
}

// A label on a canvas; the animator is added switched off and enabled by the test.
class TextLabel : public EffectPlayer<TextLabel, TextAnimation, State> {
 public:
  // The label is disabled before the animator is added, so the fields are all in place when the
  // one enabling starts the effect. The text goes into the script between quotes as it is, so it
  // must not hold a quote itself.
  TextLabel(const std::string& text, const std::string& fields) {
    g.script("new /C canvas\nnew /C/T label\nset /C/T text \"" + text +
             "\"\nset /C/T anchored 30 40\nset /C/T scale 0.8 0.9 1\nset /C/T color 0.2 0.4 0.6 0.5\n"
             "disable /C/T\nadd /C/T TextAnimation " +
             fields);
    anim = g.at("/C/T").getComponent<TextAnimation>();
    g.script("enable /C/T");  // the enabling plays
    // Taken after the enabling but before any frame has run, so s0 already includes what an effect
    // does at once: Typewriter has emptied the text and SlideIn has moved the label by its offset.
    s0 = snap();
  }
  // Reads the label as it stands without running a frame, which lets a test look at it right after
  // a script command.
  State snap() {
    vorn::SceneObject& o = g.at("/C/T");
    return {label()->text,
            o.transform().localScale(),
            o.transform().localPosition(),
            o.transform().position(),
            o.transform().rotation(),
            label()->color};
  }
  vorn::Label* label() { return g.at("/C/T").getComponent<vorn::Label>(); }
};

// How a finished pass differs from the label's starting state. An unset member means the effect
// leaves that property as it found it; alpha replaces only the alpha and keeps the other three
// channels. Angles are in degrees.
struct End {
  std::optional<glm::vec3> scale;
  std::optional<glm::vec3> euler;
  std::optional<vorn::Color> color;
  std::optional<float> alpha;
};

// One reading inside a pass: `what` of the label at `frame`, against `want`.
enum class Q { None, ScaleX, ScaleY, TurnY, TurnZ, Red, Blue, Alpha, LocalDX, WorldDY, Chars };
// With `what` left at None the probe passes without a reading, so a row may leave out either or
// both of its probes.
struct Probe {
  int frame = 0;
  Q what = Q::None;
  float want = 0.f;
};

// One effect's expected behaviour. As an example of play, TextWave runs two 0.5 s tweens for each
// of 4 characters, which makes 4 s. A play of 0 marks an effect without an end, and endingRows()
// leaves such rows out.
struct Row {
  const char* member;
  float play;  // seconds, with every duration setting at 2 and a 4-character text
  End end;
  const char* extra = "";  // more fields
  Probe probes[2] = {};    // a third into the first tween and into a later one: target and ease
};
// GoogleTest finds this overload by the argument's type and prints the effect's name for a failing
// parameter; without it the report would show the struct's raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.member; }

// The scaling effects come to rest at 1 on the axes they drive, not at the label's own 0.8 and
// 0.9, so a finished pass does not restore the starting scale.
const glm::vec3 kOne{1.f};
const vorn::Color kWhite{1, 1, 1, 1};

// Every duration at 2 s; every peak, angle and height off its default and unlike the
// others, so an effect reading a neighbour's field shows.
constexpr const char* kAllDurations =
    "\"effectDuration\": 2, \"blurDuration\": 2, \"slideInDuration\": 2, \"fadeInOutDuration\": 2, "
    "\"spinDuration\": 2, \"shadowDuration\": 2, \"rippleDuration\": 2, \"colorCycleDuration\": 2, "
    "\"popDuration\": 2, \"glitchDuration\": 2, "
    "\"waveHeight\": 1.1, \"bounceScale\": 1.3, \"pulseScale\": 1.4, \"stretchScale\": 1.6, \"zoomScale\": 1.7, "
    "\"rippleScale\": 1.25, \"expandScale\": 1.45, \"rippleMagnitude\": 1.35, \"popScale\": 1.55, "
    "\"italicWaveSkew\": 20, \"swingAngle\": 25, \"swirlRotation\": 720, \"twistAngle\": -360, "
    "\"dropHeight\": 3, \"jumpHeight\": 1.5";

using vorn::tween::Ease;
// Eased progress a third of the way through a tween (two thirds with `at`).
float E(Ease e, float at = 1.f / 3.f) { return vorn::tween::evaluate(e, at); }
// The weight is not clamped, so an ease that leaves the range 0 to 1 carries the value past a or
// b. Pop needs this: InBack dips below 0 early on, so a third into its second tween the scale is
// above the 1.55 peak.
float mix(float a, float b, float w) { return a + (b - a) * w; }
constexpr Ease kDefault = vorn::tween::kDefaultEase;
// Height of a one-hop jump at eased progress e.
float hop(float e) { return 4.f * e * (1.f - e); }

// Start state: scale (0.8, 0.9, 1), colour (0.2, 0.4, 0.6, 0.5), no turn. Per-character
// tweens of these rows last 0.5 s (30 frames), TextFlicker's 0.25 s, the halves 1 s.
const Row kRows[] = {
    {"Typewriter", 2, {}, "", {{15, Q::Chars, 1}, {45, Q::Chars, 2}}},
    {"TextWave",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.1f, E(Ease::InOutSine))}, {40, Q::ScaleX, mix(1.1f, 1, E(Ease::InOutSine))}}},
    {"TextBounce",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.3f, E(Ease::OutBounce))}, {40, Q::ScaleX, mix(1.3f, 1, E(Ease::InBounce))}}},
    {"TextFlicker",
     2,
     {.alpha = 1.f},
     "",
     {{5, Q::Alpha, mix(0.5f, 0, E(Ease::InQuad))}, {20, Q::Alpha, E(Ease::OutQuad)}}},
    {"ColorGradient",
     2,
     {.color = vorn::Color(0.25f, 0, 0.75f, 1)},
     "",  // red-to-blue fallback at 3/4
     {{10, Q::Red, mix(0.2f, 1, E(kDefault))}, {40, Q::Red, mix(1, 0.75f, E(kDefault))}}},
    {"Jitter", 2, {}},  // shakes: see the strength table below
    {"TextFlip", 2, {}, "", {{10, Q::TurnY, 360 * E(Ease::InOutQuad)}, {40, Q::TurnY, 360 * E(Ease::InOutQuad)}}},
    {"TextSkew",
     4,
     {.euler = glm::vec3(0, 0, -15)},
     "",
     {{10, Q::TurnZ, 15 * E(Ease::InOutQuad)}, {40, Q::TurnZ, mix(15, -15, E(Ease::InOutQuad))}}},
    {"Pulse",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.4f, E(Ease::InOutSine))}, {40, Q::ScaleX, mix(1.4f, 1, E(Ease::InOutSine))}}},
    {"Stretch",
     4,
     {.scale = glm::vec3(0.8f, 1, 1)},
     "",
     {{10, Q::ScaleY, mix(0.9f, 1.6f, E(Ease::InOutSine))}, {40, Q::ScaleY, mix(1.6f, 1, E(Ease::InOutSine))}}},
    {"Zoom",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.7f, E(Ease::InOutSine))}, {40, Q::ScaleX, mix(1.7f, 1, E(Ease::InOutSine))}}},
    {"Swirl", 2, {}, "", {{10, Q::TurnZ, 720 * E(kDefault)}, {40, Q::TurnZ, 720 * E(kDefault)}}},
    {"Ripple",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.25f, E(Ease::OutSine))}, {40, Q::ScaleX, mix(1.25f, 1, E(Ease::InSine))}}},
    {"FadeFromColor",
     2,
     {},
     "",  // transparent black at once, then back to the label's colour
     {{0, Q::Alpha, 0}, {40, Q::Blue, mix(0, 0.6f, E(kDefault))}}},
    {"FadeToColor",
     2,
     {.color = vorn::Color(0)},
     "",
     {{40, Q::Alpha, mix(0.5f, 0, E(kDefault))}, {80, Q::Blue, mix(0.6f, 0, E(kDefault, 2.f / 3.f))}}},
    {"Shake", 2, {}},
    {"Rainbow",
     2,
     {.color = vorn::Color(0, 0.25f, 0.75f, 1)},
     ", \"rainbowGradient\": {\"colorKeys\": [{\"color\": [0, 1, 0, 1], \"time\": 0}, "
     "{\"color\": [0, 0, 1, 1], \"time\": 1}], \"alphaKeys\": []}",
     {{10, Q::Red, mix(0.2f, 0, E(kDefault))}, {40, Q::Blue, mix(0, 0.25f, E(kDefault))}}},
    {"ItalicWave",
     4,
     {.euler = glm::vec3(0, 0, -20)},
     "",
     {{10, Q::TurnZ, 20 * E(Ease::InOutSine)}, {40, Q::TurnZ, mix(20, -20, E(Ease::InOutSine))}}},
    {"TextJump",
     2,
     {},
     "",  // lands where it stands; OutQuad over the whole hop
     {{10, Q::WorldDY, 1.5f * hop(E(Ease::OutQuad))}, {40, Q::WorldDY, 1.5f * hop(E(Ease::OutQuad))}}},
    {"TextSwing",
     4,
     {.euler = glm::vec3(0, 0, -25)},
     "",
     {{10, Q::TurnZ, 25 * E(Ease::InOutQuad)}, {40, Q::TurnZ, mix(25, -25, E(Ease::InOutQuad))}}},
    {"TextExpand",
     4,
     {.scale = kOne},
     "",
     {{10, Q::ScaleX, mix(0.8f, 1.45f, E(Ease::OutSine))}, {40, Q::ScaleX, mix(1.45f, 1, E(Ease::InSine))}}},
    {"TextHighlight",
     4,
     {.color = kWhite},
     "",
     {{10, Q::Blue, mix(0.6f, 4.f / 255.f, E(Ease::InOutQuad))},
      {40, Q::Blue, mix(4.f / 255.f, 1, E(Ease::InOutQuad))}}},
    {"TextTwist", 2, {}, "", {{10, Q::TurnZ, -360 * E(Ease::InOutQuad)}, {40, Q::TurnZ, -360 * E(Ease::InOutQuad)}}},
    {"TextDrop",
     4,
     {},
     "",
     {{10, Q::WorldDY, -3 * E(Ease::OutBounce)}, {40, Q::WorldDY, mix(-3, 0, E(Ease::InBounce))}}},
    {"TextFlash",
     4,
     {.color = kWhite},
     "",
     {{10, Q::Blue, mix(0.6f, 0, E(Ease::InQuad))}, {40, Q::Blue, E(Ease::OutQuad)}}},
    {"Blur",
     2,
     {.alpha = 1.f},
     "",
     {{20, Q::Alpha, mix(0.5f, 0.2f, E(Ease::InOutQuad))}, {80, Q::Alpha, mix(0.2f, 1, E(Ease::InOutQuad))}}},
    {"SlideIn", 2, {}, "", {{0, Q::LocalDX, 500}, {40, Q::LocalDX, mix(500, 0, E(Ease::OutQuad))}}},
    {"FadeInOut",
     2,
     {.alpha = 1.f},
     "",
     {{20, Q::Alpha, mix(0.5f, 0, E(Ease::InOutQuad))}, {80, Q::Alpha, E(Ease::InOutQuad)}}},
    {"Spin", 2, {}, "", {{40, Q::TurnY, 360 * E(kDefault)}, {80, Q::TurnY, 360 * E(kDefault, 2.f / 3.f)}}},
    {"Shadow",
     2,
     {.color = vorn::Color(0, 0, 0, 1)},
     "",
     {{40, Q::Blue, mix(0.6f, 0, E(kDefault))}, {80, Q::Alpha, mix(0.5f, 1, E(kDefault, 2.f / 3.f))}}},
    {"SineWave", 0, {}},  // endless: tested on its own
    {"TextRipple",
     2,
     {.scale = kOne},
     "",
     {{20, Q::ScaleX, mix(0.8f, 1.35f, E(Ease::OutSine))}, {80, Q::ScaleX, mix(1.35f, 1, E(Ease::InSine))}}},
    {"ColorCycle",
     2,
     {.color = vorn::Color(0, 0, 1, 1)},
     "",
     {{20, Q::Red, mix(0.2f, 1, E(kDefault))}, {80, Q::Blue, E(kDefault)}}},
    {"Pop",
     2,
     {.scale = kOne},
     "",
     {{20, Q::ScaleX, mix(0.8f, 1.55f, E(Ease::OutBack))}, {80, Q::ScaleX, mix(1.55f, 1, E(Ease::InBack))}}},
    {"Glitch", 2, {}},
};

// Builds the component's JSON. The row's extra text is pasted just before the closing brace, so it
// has to bring its own leading comma, as Rainbow's does.
std::string fieldsFor(const Row& row, bool repeat) {
  return std::string("{\"selectedTextAnimation\": \"") + row.member + "\", " + kAllDurations +
         ", \"shouldRepeat\": " + (repeat ? "true" : "false") + row.extra + "}";
}

// Lays the row's end values over the label's start state. Alpha comes after colour, so it wins if
// a row sets both. The positions stay zero here, because only the running test knows where the
// label was placed; it fills them in.
State expected(const Row& row) {
  State e{"abcd", kScale0, {}, {}, glm::quat(1, 0, 0, 0), kColor0};
  if (row.end.scale) e.scale = *row.end.scale;
  if (row.end.euler) e.rotation = vorn::quatFromEuler(*row.end.euler);
  if (row.end.color) e.color = *row.end.color;
  if (row.end.alpha) e.color.a = *row.end.alpha;
  return e;
}

// Rounds instead of truncating, so a product that lands just under a whole number of frames does
// not lose one. At 60 frames a second, 2 s gives 120.
int framesOf(float seconds) { return static_cast<int>(std::lround(seconds * 60.f)); }

// The probe's reading, or the angle off the wanted turn for the turns.
::testing::AssertionResult reads(const State& s, const Probe& p, const State& start) {
  // Readings of position are differences from `start`; those of scale, colour and text length are
  // absolute.
  float got = 0.f;
  switch (p.what) {
    case Q::None:
      return ::testing::AssertionSuccess();
    case Q::TurnY:
    case Q::TurnZ: {
      const glm::vec3 e = p.what == Q::TurnY ? glm::vec3(0, p.want, 0) : glm::vec3(0, 0, p.want);
      // Turns are compared as orientations, not as Euler angles, since angles that differ by whole
      // turns describe the same orientation. A wanted Z of 360 or 720 times the ease therefore
      // needs no wrapping.
      const float off = angleBetween(s.rotation, vorn::quatFromEuler(e));
      if (off < 0.2f) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "frame " << p.frame << ": " << off << " degrees off a turn of " << p.want;
    }
    case Q::ScaleX:
      got = s.scale.x;
      break;
    case Q::ScaleY:
      got = s.scale.y;
      break;
    case Q::Red:
      got = s.color.r;
      break;
    case Q::Blue:
      got = s.color.b;
      break;
    case Q::Alpha:
      got = s.color.a;
      break;
    case Q::LocalDX:
      got = s.local.x - start.local.x;
      break;
    case Q::WorldDY:
      got = s.world.y - start.world.y;
      break;
    case Q::Chars:
      got = static_cast<float>(s.text.size());
      break;
  }
  // The tolerance is 0.002 for values up to 1 and grows in proportion above that. SlideIn at frame
  // 40 of 120 wants 500 * (1 - 5/9), about 222.2, and so may be off by about 0.44.
  if (std::abs(got - p.want) < 2e-3f * std::max(1.f, std::abs(p.want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frame " << p.frame << ": read " << got << ", want " << p.want;
}

class TextEffect : public ::testing::TestWithParam<Row> {};

// One pass from start to finish: the probes check targets and eases on the way, then the length is
// pinned to the frame, and at last the resting state is compared and must hold.
TEST_P(TextEffect, PlaysOnceForItsLengthAndEndsInItsState) {
  const Row& row = GetParam();
  TextLabel t("abcd", fieldsFor(row, false));
  // However many steps an effect has, the animator holds one tween for it, a sequence, so
  // running() and duration() speak for the whole pass.
  ASSERT_EQ(t.anim->tweens().size(), 1u);
  const State start = t.at(0);
  const glm::vec3 local0 = start.local, world0 = start.world;
  // SlideIn has already jumped by its offset: its readings are from where it was placed.
  State placed = start;
  // Undoing the jump gives the position before the enabling. SlideIn's first probe, at frame 0,
  // then reads the full 500 instead of 0.
  if (std::string(row.member) == "SlideIn") placed.local -= glm::vec3(500, 0, 0);
  for (const Probe& p : row.probes) EXPECT_TRUE(reads(t.at(p.frame), p, placed));
  const int length = framesOf(row.play);
  // Swirl, Jitter and others end just as they began, so an effect that did nothing would satisfy
  // the end check. This reading part of the way through rules that out.
  EXPECT_FALSE(same(t.at(length / 3 + 1), t.s0)) << "nothing moved";
  // Running one frame before the end and stopped at the end fixes the length exactly: for a 2 s
  // row, frames 119 and 120.
  t.at(length - 1);
  EXPECT_TRUE(t.running()) << "ended early";
  State end = t.at(length);
  EXPECT_FALSE(t.running()) << "still running after " << row.play << " s";
  State want = expected(row);
  // SlideIn comes to rest 500 to the left of its first reading, back where it was placed; the
  // others must finish where they were at frame 0. World position shifts by the same 500, as the
  // canvas leaves the units unscaled.
  want.local = std::string(row.member) == "SlideIn" ? local0 - glm::vec3(500, 0, 0) : local0;
  want.world = std::string(row.member) == "SlideIn" ? world0 - glm::vec3(500, 0, 0) : world0;
  EXPECT_TRUE(same(end, want));
  EXPECT_TRUE(same(t.at(length + 30), end)) << "moved after its end";
}

// Reads the same moment in three passes, a fifth of the way in: frames 24, 144 and 264 for a 2 s
// row. A pass that started from the last one's end state would differ. For the shakes this also
// requires each pass to repeat the same offsets.
TEST_P(TextEffect, RepeatedEveryPassStartsOverFromTheFirstPassesStart) {
  const Row& row = GetParam();
  TextLabel t("abcd", fieldsFor(row, true));
  const int pass = framesOf(row.play);
  const int h = pass / 5;
  const State early = t.at(h);
  EXPECT_TRUE(same(t.at(pass + h), early));
  EXPECT_TRUE(same(t.at(2 * pass + h), early));
  // Just into the fifth pass, so a repeat that gave up after a few rounds would be caught.
  t.at(4 * pass + 1);
  EXPECT_TRUE(t.running());
}

// Every effect with an end; the endless SineWave has tests of its own.
std::vector<Row> endingRows() {
  // Rows are copied into a vector because ValuesIn takes a container, and the table holds a row
  // that must not be run to an end.
  std::vector<Row> rows;
  for (const Row& r : kRows)
    if (r.play != 0) rows.push_back(r);
  return rows;
}

// The member name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllThatEnd, TextEffect, ::testing::ValuesIn(endingRows()),
                         [](const auto& info) { return std::string(info.param.member); });

// Table rows and enum values are matched by index. A new effect needs its row at the same place in
// kRows, and the count here raised with it.
TEST(TextAnimator, TableCoversEveryEffectInOrder) {
  ASSERT_EQ(std::size(kRows), 35u);
  const auto names = enumNames(TextAnimationType{});
  for (size_t i = 0; i < names.size(); ++i) EXPECT_STREQ(kRows[i].member, names[i].name) << "value " << i;
}

// --- rhythm per character --------------------------------------------------------------------

TEST(TextAnimator, PulseOnTenCharactersTakesTenStepsOfTwoTweens) {
  // Each tween lasts the default 1 s divided by the 10 characters, 0.1 s or 6 frames. Twenty of
  // them make the 2 s total, so this effect takes twice its effectDuration whatever the length of
  // the text.
  TextLabel t("0123456789", "{\"selectedTextAnimation\": \"Pulse\"}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 2.f);
  // Step 3, for instance, peaks at frame 42 and is back at 48. Only the first tween sets out from
  // the label's own 0.8; the later ones start from 1.
  for (int step = 0; step < 10; ++step) {
    EXPECT_NEAR(t.at(12 * step + 6).scale.x, 1.2f, 1e-4f) << step;  // peak at 0.1 s
    EXPECT_NEAR(t.at(12 * step + 12).scale.x, 1.f, 1e-4f) << step;  // back at 0.2 s
  }
  EXPECT_FALSE(t.running());
}

TEST(TextAnimator, TextWaveDividesByFrequencyTimesLength) {
  // Each tween lasts 1 / (2 * 4) = 0.125 s and there are still two per character, so eight tweens
  // fill 1 s. Doubling the frequency halves the pass and adds no waves.
  TextLabel t("abcd", "{\"selectedTextAnimation\": \"TextWave\", \"waveFrequency\": 2}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 1.f);
  EXPECT_NEAR(t.at(7).scale.x, 1.2f, 0.01f);  // 0.125 s per tween: near the peak at 7.5 frames
  t.at(59);
  EXPECT_TRUE(t.running());
  t.at(60);
  EXPECT_FALSE(t.running());
}

TEST(TextAnimator, TextFlickerTakesTenAlphaTweensOnFiveCharacters) {
  // Two tweens per character share effectDuration here, so each lasts 1 / (5 * 2) = 0.1 s and the
  // pass keeps to 1 s, unlike Pulse. Odd tweens end transparent, even ones opaque.
  TextLabel t("abcde", "{\"selectedTextAnimation\": \"TextFlicker\"}");
  EXPECT_FLOAT_EQ(t.anim->tweens()[0].duration(), 1.f);
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(t.at(6 * k).color.a, k % 2 ? 0.f : 1.f, 1e-4f) << "tween " << k;
}

// Three characters share 1 s, 20 frames each, and each shows at the start of its share. The text
// is therefore complete at frame 40, yet the sequence runs on to 60 while the last character has
// its turn.
TEST(TextAnimator, TypewriterShowsOneMoreCharacterEveryThird) {
  TextLabel t("abc", "{\"selectedTextAnimation\": \"Typewriter\"}");
  EXPECT_EQ(t.label()->text, "");
  EXPECT_EQ(t.at(1).text, "a");  // as soon as the sequence starts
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
  // The full text still stands at frame 59 of each pass and is cut back to one character two
  // frames later, so the repeat has to restore the typing and not only the timing.
  TextLabel t("abc", "{\"selectedTextAnimation\": \"Typewriter\", \"shouldRepeat\": true}");
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(t.at(60 * pass + 1).text, "a") << pass;
    EXPECT_EQ(t.at(60 * pass + 20).text, "ab") << pass;
    EXPECT_EQ(t.at(60 * pass + 59).text, "abc") << pass;
  }
}

// A panel closed while its label is still typing and opened again types the whole text,
// not the part that showed when it closed; alone or repeated.
TEST(TextAnimator, TypewriterReEnabledMidTypingKeepsTheWholeText) {
  for (const bool repeat : {false, true}) {
    TextLabel t("abcd", std::string("{\"selectedTextAnimation\": \"Typewriter\", \"shouldRepeat\": ") +
                            (repeat ? "true" : "false") + "}");
    ASSERT_EQ(t.at(20).text, "ab");
    // The new pass starts at frame 20 with 15 frames per character: all four show from frame 65
    // and the pass ends at 80. Frame 79 is the last to show the whole text before a repeat begins
    // again.
    t.g.script("disable /C/T\nenable /C/T");
    EXPECT_EQ(t.at(21).text, "a") << repeat;
    EXPECT_EQ(t.at(79).text, "abcd") << repeat;
    // No frame runs between these two enablings, so the second one finds an empty label. The
    // animator must keep the text it already holds and not capture the empty one. The pass from
    // frame 79 ends at 139, hence the reading at 138.
    t.g.script("disable /C/T\nenable /C/T");  // before the first typing step: the label is empty
    t.g.script("disable /C/T\nenable /C/T");
    EXPECT_EQ(t.at(138).text, "abcd") << repeat;
  }
}

// The samples tell the possible ways of counting apart. The second text has 9 bytes but 5 units;
// the emoji with its exclamation mark has 5 bytes, 2 code points and 3 units. A prefix that would
// split a pair is shortened to the last whole character.
TEST(TextAnimator, CharactersAreCountedInSixteenBitUnits) {
  EXPECT_EQ(TextAnimation::characterCount("abc"), 3);
  EXPECT_EQ(TextAnimation::characterCount("金币 x2"), 5);
  EXPECT_EQ(TextAnimation::characterCount("\xF0\x9F\x98\x80!"), 3);  // a surrogate pair and one more
  EXPECT_EQ(TextAnimation::characterCount("\xFF\xC3"), 2);           // malformed bytes still count
  EXPECT_EQ(TextAnimation::prefixOfUnits("金币 x2", 2), "金币");
  EXPECT_EQ(TextAnimation::prefixOfUnits("\xF0\x9F\x98\x80!", 1), "");  // never half a character
  EXPECT_EQ(TextAnimation::prefixOfUnits("\xF0\x9F\x98\x80!", 2), "\xF0\x9F\x98\x80");
}

// Character i heads for the gradient at i / length, so two characters sample it at 0 and 1/2 and
// the far end is never reached. In the table, four characters stop at 3/4 for the same reason.
TEST(TextAnimator, ColorGradientWithoutKeysGoesRedThenHalfwayToBlue) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"ColorGradient\"}");
  // The fallback is written into the component's own gradient, so the two keys can be seen there
  // afterwards.
  EXPECT_EQ(t.anim->colorGradient.colorKeys.size(), 2u);
  const vorn::Color first = t.at(30).color, second = t.at(60).color;
  EXPECT_NEAR(glm::length(first - vorn::Color(1, 0, 0, 1)), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(second - vorn::Color(0.5f, 0, 0.5f, 1)), 0.f, 1e-4f);
}

// Only ColorGradient with no colour keys falls back on red to blue: a gradient set in the
// editor is sampled as it is, and Rainbow without keys samples the plain new gradient.
TEST(TextAnimator, OnlyAnEmptyColorGradientFallsBack) {
  TextLabel set("ab",
                "{\"selectedTextAnimation\": \"ColorGradient\", \"colorGradient\": {\"colorKeys\": "
                "[{\"color\": [0, 1, 0, 1], \"time\": 0}, {\"color\": [0, 0, 1, 1], \"time\": 1}], "
                "\"alphaKeys\": []}}");
  EXPECT_NEAR(glm::length(set.at(60).color - vorn::Color(0, 0.5f, 0.5f, 1)), 0.f, 1e-4f);
  EXPECT_EQ(set.anim->colorGradient.colorKeys[0].color, vorn::Color(0, 1, 0, 1));
  TextLabel rainbow("ab", "{\"selectedTextAnimation\": \"Rainbow\"}");
  // White at full alpha is what a gradient without keys yields. The last check shows that Rainbow
  // samples it without adding keys, unlike ColorGradient.
  EXPECT_NEAR(glm::length(rainbow.at(60).color - vorn::Color(1, 1, 1, 1)), 0.f, 1e-4f);
  EXPECT_TRUE(rainbow.anim->rainbowGradient.colorKeys.empty());
}

TEST(TextAnimator, FadeToColorRepeatedSnapsBackToTheStartColourEachPass) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"FadeToColor\", \"shouldRepeat\": true}");
  EXPECT_NEAR(t.at(59).color.a, 0.f, 0.01f);
  // The frame that ends one pass also begins the next, so frame 60 already shows the start colour
  // and the faded-out one is never held.
  EXPECT_NEAR(glm::length(t.at(60).color - kColor0), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(t.at(120).color - kColor0), 0.f, 1e-4f);
}

// s0 was taken after the jump, so it lies the default offset of 500 to the right of the resting
// place.
TEST(TextAnimator, SlideInJumpsRightAndGlidesBack) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"SlideIn\"}");
  EXPECT_NEAR(t.s0.local.x - t.at(60).local.x, 500.f, 1e-3f);
}

// --- SineWave --------------------------------------------------------------------------------

// Alone or repeated, it runs once per frame for ever; like every text effect it keeps its
// pace on a paused game's panels.
TEST(TextAnimator, SineWaveRunsForeverRepeatedOrNotAndFollowsTheSine) {
  // The one flag drives two conditions: the first round runs alone at normal speed, the second
  // repeated with game time stopped.
  for (const bool paused : {false, true}) {
    TextLabel t("ab", std::string("{\"selectedTextAnimation\": \"SineWave\", \"shouldRepeat\": ") +
                          (paused ? "true" : "false") + "}");
    if (paused) t.g.rt().setTimeScale(0.f);
    auto& tweens = t.g.rt().system<TweenDriver>()->manager();
    float highest = -1e9f, lowest = 1e9f;
    for (int f = 1; f <= 480; ++f) {
      const State s = t.at(f);
      if (f > 60) {  // it first settles from where it was placed
        highest = std::max(highest, s.local.y);
        lowest = std::min(lowest, s.local.y);
      }
      // Each frame's tween lasts 0.1 s, about 6 frames, so a handful overlap at any time. A count
      // that kept growing would mean that finished ones are not let go.
      EXPECT_LE(tweens.activeCount(), 10u) << "frame " << f;  // one short tween per frame, none piling up
    }
    EXPECT_TRUE(t.running());
    // The label was anchored at 40, but the wave sets the local height itself with the default
    // amplitude of 10. The first second is left out above because the label is still travelling
    // from 40 into that band.
    EXPECT_NEAR(highest, 10.f, 0.5f) << paused;  // about local y 0, not about the placed height
    EXPECT_NEAR(lowest, -10.f, 0.5f) << paused;
    // Another effect stops it: no new tweens, the last ones finish within 0.1 s.
    t.anim->selectedTextAnimation = TextAnimationType::Spin;
    t.g.script("call TextAnimation.PlaySelectedTextAnimation");
    // Seven frames outlast the final 6-frame tweens. Spin only turns the label, so from here on
    // the height must stay exactly the same.
    t.at(480 + 7);
    const float y = t.snap().local.y;
    EXPECT_EQ(t.at(480 + 60).local.y, y);
  }
}

// --- enabling --------------------------------------------------------------------------------

TEST(TextAnimator, ReEnablingKillsTheRunningPassWhereItStands) {
  TextLabel t("a", "{\"selectedTextAnimation\": \"Pulse\"}");
  const float caught = t.at(30).scale.x;  // half way from 0.8 to the peak 1.2 (InOutSine)
  EXPECT_NEAR(caught, 1.f, 1e-3f);
  // A copy of the handle, taken before the re-enabling replaces the list, so the old pass can
  // still be asked whether it is active.
  const vorn::tween::Tween old = t.anim->tweens()[0];
  t.g.script("disable /C/T\nenable /C/T");
  EXPECT_FALSE(old.isActive());
  // Exact equality: the kill must neither finish the old tween, which would give 1.2, nor rewind
  // it to 0.8.
  EXPECT_EQ(t.snap().scale.x, caught);
  EXPECT_NEAR(t.g.at("/C/T").transform().localScale().x, caught, 1e-6f);
  t.g.frames(1);
  EXPECT_NEAR(t.snap().scale.x, caught, 1e-3f);  // the new pass starts from where it was caught
  // With the one frame above this makes 60, the full length of the one-character tween, so the new
  // pass reaches its peak on its own clock and not on the old one's.
  t.g.frames(59);
  EXPECT_NEAR(t.snap().scale.x, 1.2f, 1e-4f);
}

// The text is replaced after the first pass has ended, when the label shows all of its captured
// text, so the next enabling takes the change as new text. Three characters are all out 40 frames
// later; frame 140 is past the end of that pass.
TEST(TextAnimator, ANewTextBecomesTheCapturedTextAtTheNextEnabling) {
  TextLabel t("ab", "{\"selectedTextAnimation\": \"Typewriter\"}");
  t.at(60);
  t.g.script("set /C/T text \"xyz\"\ndisable /C/T\nenable /C/T");
  EXPECT_EQ(t.at(61).text, "x");
  EXPECT_EQ(t.at(140).text, "xyz");
}

// With two characters the first tween lasts 30 frames, so the scale is still growing between
// frames 10 and 20. Were it stopped by the disabling, the value would not change.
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
  // The effects are numbered 0 to 34, so 35 is the first value that names none. Spin was set to
  // repeat and would go on for ever if the enabling did not kill it.
  t.anim->selectedTextAnimation = static_cast<TextAnimationType>(35);
  t.g.script("disable /C/T\nenable /C/T");
  EXPECT_TRUE(t.anim->tweens().empty());
  EXPECT_FALSE(spin.isActive());
}

// The sequence is created but holds no steps, so it ends within one frame and leaves the scale at
// 0.8, not 1. Pop does not depend on the text; frame 30 is the end of its outward half, at the
// default 1.5.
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

// Uses the bare harness because TextLabel starts its effect on construction; here game time has to
// be stopped before the effect begins.
TEST(TextAnimator, LabelsAnimateWhileTheGameIsPaused) {
  GameHarness g;
  g.rt().setTimeScale(0.f);
  g.script(
      "new /C canvas\nnew /C/T label\nset /C/T text \"ab\"\nadd /C/T TextAnimation {\"selectedTextAnimation\": "
      "\"Shadow\"}");
  g.simulate(1.0);
  EXPECT_EQ(g.at("/C/T").getComponent<vorn::Label>()->color, vorn::Color(0, 0, 0, 1));
}

// Numbers within float rounding, everything else exactly.
bool close(const vorn::Json& a, const vorn::Json& b) {
  // Defaults are held as floats, and 1.2 as a float is about 5e-8 away from 1.2 as a double, so
  // plain equality would fail. The comparison goes through arrays element by element, and arrays
  // of different lengths never match.
  if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-6;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!close(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

TEST(TextAnimator, TuningFieldsInDeclarationOrderWithTheirDefaults) {
  // The position in this list is the expected field index, so both order and values count. A null
  // stands for a gradient, whose name is checked in the loop and whose keys are checked at the
  // end.
  const std::pair<const char*, vorn::Json> want[] = {
      {"selectedTextAnimation", "Typewriter"},
      {"effectDuration", 1},
      {"shouldRepeat", false},
      {"colorGradient", nullptr},
      {"jitterStrength", {1, 1, 0}},
      {"waveHeight", 1.2},
      {"waveFrequency", 1},
      {"bounceScale", 1.2},
      {"pulseScale", 1.2},
      {"stretchScale", 2},
      {"zoomScale", 1.5},
      {"swirlRotation", 360},
      {"rippleScale", 1.2},
      {"fadeColor", {0, 0, 0, 0}},
      {"shakeStrength", {1, 1, 0}},
      {"rainbowGradient", nullptr},
      {"italicWaveSkew", 15},
      {"jumpHeight", 1.5},
      {"swingAngle", 15},
      {"expandScale", 1.5},
      {"highlightColor", {1, 235 / 255.0, 4 / 255.0, 1}},
      {"twistAngle", 360},
      {"dropHeight", 2},
      {"flashColor", {1, 0, 0, 1}},
      {"blurDuration", 1},
      {"slideInDuration", 1},
      {"slideInOffset", {500, 0, 0}},
      {"fadeInOutDuration", 1},
      {"spinDuration", 1},
      {"spinRotation", {0, 360, 0}},
      {"shadowColor", {0, 0, 0, 1}},
      {"shadowDuration", 1},
      {"sineWaveAmplitude", 10},
      {"sineWaveFrequency", 1},
      {"rippleMagnitude", 1.2},
      {"rippleDuration", 1},
      {"colorCycleDuration", 1},
      {"popScale", 1.5},
      {"popDuration", 1},
      {"glitchStrength", 1},
      {"glitchDuration", 1},
  };
  const vorn::TypeInfo* t = vorn::TypeRegistry::global().find("TextAnimation");
  ASSERT_NE(t, nullptr);
  // 41 entries and three more make 44, which also keeps the fixed indexes 41 to 43 below in range;
  // hence an assertion that stops the test.
  ASSERT_EQ(t->fields.size(), std::size(want) + 3);
  // The three the component keeps for itself come last.
  EXPECT_EQ(t->fields[41].name, "textComponent");
  EXPECT_EQ(t->fields[42].name, "originalText");
  EXPECT_EQ(t->fields[43].name, "activeTweens");
  const auto fresh = t->create();
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t->fields[i].name, want[i].first) << "field " << i;
    if (want[i].second.is_null()) continue;  // the gradients: below
    EXPECT_TRUE(close(t->fields[i].write(*fresh), want[i].second))
        << want[i].first << ": " << t->fields[i].write(*fresh);
  }
  // A new gradient has no keys, so ColorGradient falls back on red to blue.
  TextAnimation a;
  EXPECT_TRUE(a.colorGradient.colorKeys.empty());
  EXPECT_TRUE(a.rainbowGradient.colorKeys.empty());
}

// Each shake reads its own strength: a zero axis stays still, none goes past its strength,
// and it fades (the last third moves less than the first).
struct ShakeCase {
  // The strength is the reach expected on each axis. Glitch has a single number for its strength,
  // 4, which applies to all three axes.
  const char* member;
  glm::vec3 strength;
};
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << c.member; }

class TextShake : public ::testing::TestWithParam<ShakeCase> {};

TEST_P(TextShake, MovesWithinItsOwnStrengthAndFades) {
  const ShakeCase& c = GetParam();
  // Jitter may move only along x and Shake only along y, and the amounts 3, 5 and 4 differ. An
  // effect reading another's strength would move on an axis that must stay still or go past its
  // limit.
  TextLabel t("abcd", std::string("{\"selectedTextAnimation\": \"") + c.member +
                          "\", \"jitterStrength\": [3, 0, 0], \"shakeStrength\": [0, 5, 0], "
                          "\"glitchStrength\": 4, \"glitchDuration\": 1}");
  const glm::vec3 p0 = t.at(0).local;
  glm::vec3 reach(0.f), early(0.f), late(0.f);
  for (int f = 1; f <= 60; ++f) {
    const glm::vec3 d = glm::abs(t.at(f).local - p0);
    reach = glm::max(reach, d);
    // The middle third counts only towards the overall reach, which leaves a clear gap between the
    // early and late maxima that show the fading.
    if (f <= 20) early = glm::max(early, d);
    if (f > 40) late = glm::max(late, d);
  }
  for (int axis = 0; axis < 3; ++axis) {
    const float s = c.strength[axis];
    if (s == 0.f) {
      EXPECT_EQ(reach[axis], 0.f) << "axis " << axis;
    } else {
      EXPECT_LE(reach[axis], s + 1e-3f) << "axis " << axis;
      // The lower bound keeps a shake that hardly moves from passing: Jitter has to exceed 0.9 of
      // its 3 units at some frame.
      EXPECT_GT(reach[axis], 0.3f * s) << "axis " << axis;
      EXPECT_LT(late[axis], early[axis]) << "axis " << axis;
    }
  }
  EXPECT_LT(glm::length(t.at(61).local - p0), 1e-4f);  // ends where it began
}

INSTANTIATE_TEST_SUITE_P(Strengths, TextShake,
                         ::testing::Values(ShakeCase{"Jitter", {3, 0, 0}}, ShakeCase{"Shake", {0, 5, 0}},
                                           ShakeCase{"Glitch", {4, 4, 4}}),
                         [](const auto& info) { return std::string(info.param.member); });

// The jump lands on the label's own place, wherever the label stands.
TEST(TextAnimator, TextJumpHopsInPlace) {
  // Two characters give two hops of 30 frames. OutQuad passes half its way early, so the top comes
  // near frame 9: eased progress 0.51 gives 2 * 4 * 0.51 * 0.49, about 1.999, which is why 0.01 is
  // allowed.
  TextLabel t("ab", "{\"selectedTextAnimation\": \"TextJump\", \"jumpHeight\": 2}");
  const glm::vec3 w0 = t.at(0).world;
  float top = 0.f;
  for (int f = 1; f <= 30; ++f) top = std::max(top, t.at(f).world.y - w0.y);
  EXPECT_NEAR(top, 2.f, 0.01f);                        // the arc's height is the jump power
  EXPECT_LT(glm::length(t.at(30).world - w0), 1e-3f);  // first hop down on the spot
  EXPECT_LT(glm::length(t.at(60).world - w0), 1e-3f);
}

}  // namespace
