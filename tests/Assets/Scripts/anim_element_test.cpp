// The element animator: every effect's end state and length, alone and repeated, and the
// rules of play (start/enable moments, kills, presets, unscaled time).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Assets/Scripts/AnimationScript/AnimationScript.h"
#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "engine/core/math.h"
#include "tests/Assets/Scripts/effect_player.h"

namespace {

using ImagsEffects::AnimationScript;

constexpr float kWidth = 1280.f;  // the session's window width, the effects' "screen width"
// The three values of the start pose repeat the literals in Element's script, and the tables below
// spell out numbers derived from them, such as -70 and 130 for 30 ± 100. Change one and the others
// must follow. The x and y scales differ so that an effect on a single axis can be told from one
// on both.
const glm::vec3 kScale0{0.8f, 0.9f, 1.f};
const glm::vec2 kAnchored0{30.f, 40.f};
const vorn::Color kColor0{0.2f, 0.4f, 0.6f, 0.5f};

// What an element shows at one moment.
struct State {
  glm::vec3 scale;
  glm::vec2 anchored;
  // Not compared by same(): the tests that care about world height read it directly and check the
  // difference in y.
  glm::vec3 world;
  glm::quat rotation;
  vorn::Color color;
  glm::vec2 pivot;
};

::testing::AssertionResult same(const State& a, const State& b, float tol = 2e-3f) {
  // The first property found to differ names the failure, so a bad scale hides a bad colour in the
  // same state.
  auto bad = [](const char* what) { return ::testing::AssertionFailure() << what << " differs"; };
  if (glm::length(a.scale - b.scale) > tol) return bad("scale");
  // Positions run to more than a thousand units while scales and colours stay near one, so the
  // default tolerance of 0.002 is widened to 0.02 here.
  if (glm::length(a.anchored - b.anchored) > tol * 10) return bad("anchored position");
  // Compares orientations, not Euler angles, so a whole turn counts as no difference. The bound is
  // fixed and does not follow tol.
  if (angleBetween(a.rotation, b.rotation) > 0.05f) return bad("rotation");
  if (glm::length(a.color - b.color) > tol) return bad("colour");
  if (glm::length(a.pivot - b.pivot) > tol) return bad("pivot");
  return ::testing::AssertionSuccess();
}

// An image element on a canvas with an animator whose play the test starts.
class Element : public EffectPlayer<Element, AnimationScript, State> {
 public:
  // Builds the canvas and image in the start pose and adds the animator with the given JSON
  // fields. With play false it returns before a frame has run: the component has not been through
  // its start moment and s0 is not taken.
  explicit Element(const std::string& fields, bool play = true) {
    g.script(
        "new /C canvas\nnew /C/E image\nset /C/E anchored 30 40\nset /C/E scale 0.8 0.9 1\n"
        "set /C/E color 0.2 0.4 0.6 0.5\nadd /C/E AnimationScript " +
        fields);
    anim = g.at("/C/E").getComponent<AnimationScript>();
    if (!play) return;
    g.frames(1);  // the start moment (runOnStart off in these rows)
    // Called only after the start frame has passed, so that the frame counts given to at() begin
    // with the play itself.
    g.script("call AnimationScript.PlaySelectedAnimation");
    // Taken with no frame in between, so it holds whatever the play writes at once. Effects with a
    // preset show it here; the others must still show the start pose.
    s0 = snap();
  }
  State snap() {
    vorn::SceneObject& e = g.at("/C/E");
    auto* r = e.rectTransform();
    return {e.transform().localScale(),
            r->anchoredPosition,
            e.transform().position(),
            e.transform().rotation(),
            e.getComponent<vorn::Image>()->color,
            r->pivot};
  }
};

// Expected end state; anything not named is where it was before the play.
struct End {
  // An unset value means "unchanged", which is different from a value of zero: FadeOut has to name
  // alpha 0, while an empty End asks for the start pose.
  std::optional<glm::vec3> scale;
  std::optional<glm::vec2> anchored;
  std::optional<glm::vec3> euler;
  std::optional<vorn::Color> color;
  std::optional<float> alpha;
  std::optional<glm::vec2> pivot;
  std::optional<float> worldRise;  // world y moved by this much (anchored follows)
};

// Yoyo plays the next loop backwards from where the last one ended; Restart jumps back to the
// beginning and plays the same way again.
enum class Mode { Yoyo, Restart };

// One effect with its timing and outcome. The two lengths differ where a single play is made of
// several loops: Pulse has play 1 and leg 0.5, so with d = 2 s it ends after 120 frames, but turns
// round after 60 when repeated.
struct Row {
  const char* member;
  float play;  // one play lasts play × d
  float leg;   // repeated: one loop lasts leg × d
  Mode mode;
  End end;
  // Set for effects whose turn comes to nothing on an unrotated element; the test then demands
  // that no rotation shows instead of demanding motion.
  bool still = false;                        // shows no motion at all
  // Left unset, it is a claim too: the test then checks that starting the play changed nothing.
  std::optional<End> preset = std::nullopt;  // what the play writes at once
};
// GoogleTest finds this overload by argument-dependent lookup and prints the effect's name in
// failures instead of the row's raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.member; }

// Has to equal the literal 2 that fieldsFor writes. The shortest tween in the tables, 0.2 d, then
// takes 0.4 s, which is 24 whole frames.
constexpr float kD = 2.f;  // every row's duration setting: 2 s, so that every step lies on the frame grid

// Turns an effect's name into the name of its duration field by lowering the first letter:
// "FadeInLeft" gives "fadeInLeftDuration". The cast to unsigned char is needed because
// std::tolower is undefined for negative char values.
std::string durationField(const std::string& member) {
  std::string f = member;
  f[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(f[0])));
  return f + "Duration";
}

// Only the member name is read from the row, so callers that have no full row may pass one with
// filler in the other places. Starting on its own is switched off because Element starts the play
// itself.
std::string fieldsFor(const Row& row, bool repeat) {
  return std::string("{\"runOnStart\": false, \"selectedAnimation\": \"") + row.member + "\", \"" +
         durationField(row.member) + "\": 2, \"shouldRepeat\": " + (repeat ? "true" : "false") + "}";
}

// Lays the named values over the state before the play. World position is copied unchanged even
// for worldRise, since same() does not look at it.
State expected(const End& row, const State& before) {
  State e = before;
  // The pivot is expected at the centre unless the row names one, as Hinge does with (0, 1).
  e.pivot = glm::vec2(0.5f);
  if (row.scale) e.scale = *row.scale;
  if (row.anchored) e.anchored = *row.anchored;
  if (row.euler) e.rotation = vorn::quatFromEuler(*row.euler);
  if (row.color) e.color = *row.color;
  // Comes after the whole colour, so that alpha alone can be replaced while red, green and blue
  // stay as they are.
  if (row.alpha) e.color.a = *row.alpha;
  if (row.pivot) e.pivot = *row.pivot;
  // Adds to the anchored height instead of replacing it: MoveUp's 50 takes y from 40 to 90.
  if (row.worldRise) e.anchored.y += *row.worldRise;  // the canvas draws 1:1
  return e;
}

// The start scale is 0.8, 0.9, 1, so a row ending in kOne describes an effect that settles at full
// size and does not return to where it began.
const glm::vec3 kOne{1.f};
const glm::vec3 kNone{0.f};

// One row per effect, in the order of the enum's values; TableCoversEveryEffectInOrder compares
// the two, so a new effect needs its row at the matching place. Positions are worked out from the
// start pose (30, 40): FadeInLeft's preset is 30 - 100 = -70, and its End names no position
// because the element comes home to 30.
const Row kRows[] = {
    {"Shine", 1, 1, Mode::Restart, {.scale = kOne}},
    {"Rotate", 1, 1, Mode::Restart, {}},  // one whole turn: back where it began
    {"AntiRotate", 1, 1, Mode::Restart, {}},
    {"ScaleUp", 1, 1, Mode::Yoyo, {.scale = glm::vec3(1.5f)}},
    {"ScaleDown", 1, 1, Mode::Yoyo, {.scale = glm::vec3(0.5f)}},
    {"MoveUp", 1, 1, Mode::Yoyo, {.worldRise = 50.f}},
    {"MoveDown", 1, 1, Mode::Yoyo, {.worldRise = -50.f}},
    {"FadeIn", 1, 1, Mode::Yoyo, {.alpha = 1.f}},
    {"FadeOut", 1, 1, Mode::Yoyo, {.alpha = 0.f}},
    {"ColorChange", 1, 1, Mode::Yoyo, {.color = vorn::Color(1, 0, 0, 1)}},
    {"Shake", 1, 1, Mode::Yoyo, {}},
    {"Pulse", 1, 0.5f, Mode::Yoyo, {}},  // out and back within d
    {"FlipX", 1, 1, Mode::Yoyo, {.euler = glm::vec3(0, 180, 0)}},
    {"FlipY", 1, 1, Mode::Yoyo, {.euler = glm::vec3(180, 0, 0)}},
    {"Jump", 1, 1, Mode::Yoyo, {}},
    {"Swing", 0.5f, 0.5f, Mode::Yoyo, {.euler = glm::vec3(0, 0, 15)}},
    {"Wobble", 1, 1, Mode::Restart, {.euler = glm::vec3(0)}},
    {"Blink", 1, 1, Mode::Yoyo, {.alpha = 1.f}},
    {"RotateAround", 1, 1, Mode::Restart, {}},  // Incremental whole turns look like restarts
    {"Skew", 1, 0.5f, Mode::Yoyo, {}},
    {"BounceIn", 1, 1, Mode::Restart, {.scale = kOne}, false, End{.scale = kNone}},
    {"Wave", 1, 0.25f, Mode::Yoyo, {}},
    {"SlideIn", 1, 1, Mode::Yoyo, {.anchored = glm::vec2(0, 40)}, false, End{.anchored = glm::vec2(-kWidth, 40)}},
    {"SlideOut", 1, 1, Mode::Yoyo, {.anchored = glm::vec2(kWidth, 40)}},
    {"Spin", 1, 1, Mode::Restart, {}},
    {"Flash", 0.5f, 0.5f, Mode::Yoyo, {.alpha = 1.f}},
    {"BounceOut", 1, 1, Mode::Restart, {.scale = kNone}},
    {"RubberBand", 1, 1, Mode::Yoyo, {.scale = kOne}},
    {"SwingRight", 0.5f, 0.5f, Mode::Yoyo, {.euler = glm::vec3(0, 0, -AnimationScript::kSideSwingAngle)}},
    {"SwingLeft", 0.5f, 0.5f, Mode::Yoyo, {.euler = glm::vec3(0, 0, AnimationScript::kSideSwingAngle)}},
    {"RotateIn", 1, 1, Mode::Restart, {}, true, End{.euler = glm::vec3(0, 0, -360)}},  // -360 and 0 are one orientation
    {"RotateOut", 1, 1, Mode::Restart, {}, true},  // the shortest way to 360 is no turn
    {"ZoomIn", 1, 1, Mode::Yoyo, {.scale = glm::vec3(1.5f)}},
    {"ZoomOut", 1, 1, Mode::Yoyo, {.scale = glm::vec3(0.5f)}},
    {"SlideUp", 1, 1, Mode::Yoyo, {.anchored = glm::vec2(30, 90)}},
    {"SlideDown", 1, 1, Mode::Yoyo, {.anchored = glm::vec2(30, -10)}},
    {"ColorPulse", 1, 0.5f, Mode::Yoyo, {}},
    {"FadeToBlack", 1, 1, Mode::Yoyo, {.alpha = 0.f}},  // transparent, not black
    {"Ripple", 1, 1, Mode::Restart, {.scale = kOne}},
    {"Stretch", 1, 1, Mode::Yoyo, {.scale = glm::vec3(1.2f, 1, 1)}},
    {"RotateBounce", 1, 1, Mode::Restart, {}},
    {"ElasticMove", 1, 1, Mode::Yoyo, {.anchored = glm::vec2(31.2f, 40)}},
    {"FlipInX", 1, 1, Mode::Yoyo, {.scale = kOne}, false, End{.scale = glm::vec3(0, 1, 1)}},
    {"FlipInY", 1, 1, Mode::Yoyo, {.scale = kOne}, false, End{.scale = glm::vec3(1, 0, 1)}},
    {"FlipOutX", 1, 1, Mode::Yoyo, {.scale = glm::vec3(0, 0.9f, 1)}},
    {"FlipOutY", 1, 1, Mode::Yoyo, {.scale = glm::vec3(0.8f, 0, 1)}},
    {"LightSpeedIn",
     1,
     1,
     Mode::Restart,
     {.scale = kOne, .anchored = glm::vec2(0, 40)},
     false,
     End{.scale = glm::vec3(0, 1, 1), .anchored = glm::vec2(kWidth, 40)}},
    {"LightSpeedOut", 1, 1, Mode::Restart, {.scale = glm::vec3(0, 0.9f, 1), .anchored = glm::vec2(-kWidth, 40)}},
    {"Hinge",
     1,
     1,
     Mode::Restart,
     {.euler = glm::vec3(0, 0, -90), .pivot = glm::vec2(0, 1)},
     false,
     End{.pivot = glm::vec2(0, 1)}},
    {"FadeInLeft", 1, 1, Mode::Restart, {.alpha = 1.f}, false, End{.anchored = glm::vec2(-70, 40), .alpha = 0.f}},
    {"FadeInRight", 1, 1, Mode::Restart, {.alpha = 1.f}, false, End{.anchored = glm::vec2(130, 40), .alpha = 0.f}},
    {"FadeInUp", 1, 1, Mode::Restart, {.alpha = 1.f}, false, End{.anchored = glm::vec2(30, -60), .alpha = 0.f}},
    {"FadeInDown", 1, 1, Mode::Restart, {.alpha = 1.f}, false, End{.anchored = glm::vec2(30, 140), .alpha = 0.f}},
    {"FadeOutLeft", 1, 1, Mode::Restart, {.anchored = glm::vec2(-70, 40), .alpha = 0.f}},
    {"FadeOutRight", 1, 1, Mode::Restart, {.anchored = glm::vec2(130, 40), .alpha = 0.f}},
    {"FadeOutUp", 1, 1, Mode::Restart, {.anchored = glm::vec2(30, 140), .alpha = 0.f}},
    {"FadeOutDown", 1, 1, Mode::Restart, {.anchored = glm::vec2(30, -60), .alpha = 0.f}},
    {"Bounce", 1, 1, Mode::Restart, {}},
    {"Tada", 1.2f, 1.2f, Mode::Restart, {.scale = kOne}},
    {"Jello", 1, 1, Mode::Restart, {}},
    {"HeartBeat", 1, 1, Mode::Restart, {.scale = kOne}},
    {"RollIn",
     1,
     1,
     Mode::Restart,
     {.anchored = glm::vec2(0, 40), .euler = glm::vec3(0), .alpha = 1.f},
     false,
     End{.anchored = glm::vec2(-kWidth, 40), .euler = glm::vec3(0, 0, -120), .alpha = 0.f}},
    {"RollOut", 1, 1, Mode::Restart, {.anchored = glm::vec2(kWidth, 40), .euler = glm::vec3(0, 0, 120), .alpha = 0.f}},
    {"ZoomInDown",
     1,
     1,
     Mode::Restart,
     {.scale = kOne},
     false,
     End{.scale = glm::vec3(0.1f), .anchored = glm::vec2(30, 140)}},
    {"ZoomInUp",
     1,
     1,
     Mode::Restart,
     {.scale = kOne},
     false,
     End{.scale = glm::vec3(0.1f), .anchored = glm::vec2(30, -60)}},
    {"ZoomOutDown", 1, 1, Mode::Restart, {.scale = glm::vec3(0.1f), .anchored = glm::vec2(30, -60)}},
    {"ZoomOutUp", 1, 1, Mode::Restart, {.scale = glm::vec3(0.1f), .anchored = glm::vec2(30, 140)}},
    {"SlideLeft", 1, 1, Mode::Restart, {}, false, End{.anchored = glm::vec2(130, 40)}},
    {"SlideRight", 1, 1, Mode::Restart, {}, false, End{.anchored = glm::vec2(-70, 40)}},
};

// Converts at 60 frames a second. Rounding matters because a product such as 0.2f × 2 × 60 may
// land just beside the whole number, and plain truncation could lose a frame.
int framesOf(float seconds) { return static_cast<int>(std::lround(seconds * 60.f)); }

class ElementEffect : public ::testing::TestWithParam<Row> {};

// Follows one play through its preset, a moment under way, its last running frame, its end and
// half a second beyond. The frame numbers given to at() count from the start of the play and have
// to rise.
TEST_P(ElementEffect, PlaysOnceForItsLengthAndEndsInItsState) {
  const Row& row = GetParam();
  Element e(fieldsFor(row, false));
  // However many steps an effect has, it is held as one handle. The assertion stops the test here
  // because everything after it relies on there being a play.
  ASSERT_EQ(e.anim->tweens().size(), 1u);
  // Built from the constants and not from s0, because s0 may already contain a preset.
  const State before{kScale0, kAnchored0, {}, glm::quat(1, 0, 0, 0), kColor0, glm::vec2(0.5f)};
  const int length = framesOf(row.play * kD);
  if (row.preset) {
    EXPECT_TRUE(same(e.s0, expected(*row.preset, before))) << "the preset";
  } else {
    EXPECT_TRUE(same(e.s0, before)) << "wrote a preset";
  }

  // A third of the way avoids moments when an effect passes through its start pose. Wave runs in
  // four legs of 30 frames, so at the half it is back home, but at frame 40 it is ten frames into
  // its second leg.
  const State third = e.at(length / 3);
  if (row.still) {
    EXPECT_LT(angleBetween(third.rotation, glm::quat(1, 0, 0, 0)), 0.05f) << "a turn showed";
  } else {
    EXPECT_FALSE(same(third, e.s0)) << "nothing moved";
  }
  // Still running one frame before the length and finished on it: together these two checks pin
  // the duration to a single frame.
  e.at(length - 1);
  EXPECT_TRUE(e.running()) << "ended early";
  const State end = e.at(length);
  EXPECT_FALSE(e.running()) << "still running after " << row.play << " d";
  EXPECT_TRUE(same(end, expected(row.end, before)));
  // same() has compared the anchored position only, so the rise in world units is measured
  // separately, from the state at the start of the play.
  if (row.end.worldRise) {
    EXPECT_NEAR(end.world.y - e.s0.world.y, *row.end.worldRise, 1e-2f);
  }
  // Thirty more frames would reveal a tween that goes on writing after it reports its end.
  EXPECT_TRUE(same(e.at(length + 30), end)) << "moved after its end";
}

// Tells the loop modes apart by sampling at equal distances from the first turn. With a leg of 120
// frames, h is 30 and the samples fall on frames 30, 90 and 150: a Yoyo loop shows the same state
// at 150 as at 90, a Restart loop the same as at 30.
TEST_P(ElementEffect, RepeatsForeverInItsLoopMode) {
  const Row& row = GetParam();
  Element e(fieldsFor(row, true));
  const int leg = framesOf(row.leg * kD);
  // At least one frame, since with h = 0 the samples would fall on the turn itself and the modes
  // could not be told apart.
  const int h = std::max(1, leg / 4);
  const State early = e.at(h);
  const State beforeTurn = e.at(leg - h);
  const State afterTurn = e.at(leg + h);
  if (row.mode == Mode::Yoyo)
    EXPECT_TRUE(same(afterTurn, beforeTurn)) << "the next loop does not play backwards";
  else
    EXPECT_TRUE(same(afterTurn, early)) << "the next loop does not start over";
  // One frame past the fourth leg, because a single play of Wave already lasts four legs; stopping
  // earlier could not tell it from an endless one.
  e.at(4 * leg + 1);
  EXPECT_TRUE(e.running());
}

// The effect names become the test names, so one effect can be picked with a test filter.
// GoogleTest requires them to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(AllSixtyNine, ElementEffect, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.member); });

// --- eases and timing of each tween -------------------------------------------------------

// One animated property, sampled while its tween runs from the play's first frame.
enum class Probe { ScaleX, ScaleY, AnchoredX, AnchoredY, Alpha, Green, TurnX, TurnY, TurnZ };

// One tween as the test expects to see it. Wobble's third step has part 0.25 and at 0.5, so with d
// = 2 s it covers frames 60 to 90 of the play.
struct Curve {
  Probe probe;
  // In the probe's own unit: degrees for turns, anchored units for positions, plain factors for
  // scales and colour channels.
  float from, to;
  float part;  // the tween lasts part × d
  vorn::tween::Ease ease;
  float at = 0;  // and begins at × d into the play
};

// The curves of one effect may follow one another, like Shine's two halves, or overlap, like
// RollIn's turn, move and fade.
struct EaseRow {
  const char* member;
  std::vector<Curve> curves;  // a sequence's tweens, each in its own time
};
void PrintTo(const EaseRow& r, std::ostream* os) { *os << r.member; }

float valueOf(const State& s, Probe p) {
  switch (p) {
    case Probe::ScaleX:
      return s.scale.x;
    case Probe::ScaleY:
      return s.scale.y;
    case Probe::AnchoredX:
      return s.anchored.x;
    case Probe::AnchoredY:
      return s.anchored.y;
    case Probe::Alpha:
      return s.color.a;
    case Probe::Green:
      return s.color.g;
    // The turn probes end up here. The test never asks for them, because it compares turns as
    // orientations.
    default:
      return 0.f;
  }
}

// Anything that is not TurnX or TurnY gets the z axis, so call it for turn probes only.
glm::vec3 turnAxis(Probe p) {
  return p == Probe::TurnX ? glm::vec3(1, 0, 0) : p == Probe::TurnY ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
}

using E = vorn::tween::Ease;
constexpr float W = kWidth;
// Not every effect has a row. RotateIn and RotateOut show no motion to sample, Jump and Bounce are
// followed by JumpsHopOverTheirEasedProgress, and Shake and Jello are covered by the end-state
// table alone. Effects that swing out and back, such as Pulse and Wave, list just their first leg.
const EaseRow kEaseRows[] = {
    {"Shine", {{Probe::ScaleX, 0.8f, 0.5f, 0.5f, E::OutQuad}, {Probe::ScaleX, 0.5f, 1, 0.5f, E::InQuad, 0.5f}}},
    {"Rotate", {{Probe::TurnZ, 0, 360, 1, E::OutQuad}}},  // the library's default ease
    {"AntiRotate", {{Probe::TurnZ, 0, -360, 1, E::OutQuad}}},
    {"ScaleUp", {{Probe::ScaleX, 0.8f, 1.5f, 1, E::OutBounce}}},
    {"ScaleDown", {{Probe::ScaleX, 0.8f, 0.5f, 1, E::InOutBack}}},
    {"MoveUp", {{Probe::AnchoredY, 40, 90, 1, E::OutBounce}}},
    {"MoveDown", {{Probe::AnchoredY, 40, -10, 1, E::OutBounce}}},
    {"FadeIn", {{Probe::Alpha, 0.5f, 1, 1, E::InOutQuad}}},
    {"FadeOut", {{Probe::Alpha, 0.5f, 0, 1, E::InOutQuad}}},
    {"ColorChange", {{Probe::Green, 0.4f, 0, 1, E::InOutQuad}}},
    {"Pulse", {{Probe::ScaleX, 0.8f, 1.2f, 0.5f, E::OutQuad}}},
    {"FlipX", {{Probe::TurnY, 0, 180, 1, E::OutQuad}}},
    {"FlipY", {{Probe::TurnX, 0, 180, 1, E::OutQuad}}},
    {"Swing", {{Probe::TurnZ, 0, 15, 0.5f, E::InOutSine}}},
    {"Wobble",
     {{Probe::TurnZ, 0, 10, 0.25f, E::InOutSine},
      {Probe::TurnZ, 10, -10, 0.25f, E::InOutSine, 0.25f},
      {Probe::TurnZ, -10, 5, 0.25f, E::InOutSine, 0.5f},
      {Probe::TurnZ, 5, 0, 0.25f, E::InOutSine, 0.75f}}},
    {"Blink", {{Probe::Alpha, 0.5f, 0, 0.5f, E::OutQuad}, {Probe::Alpha, 0, 1, 0.5f, E::OutQuad, 0.5f}}},
    {"RotateAround", {{Probe::TurnZ, 0, 360, 1, E::OutQuad}}},
    {"Skew", {{Probe::TurnZ, 0, 20, 0.5f, E::InOutSine}}},
    {"BounceIn", {{Probe::ScaleX, 0, 1, 1, E::OutBounce}}},
    {"Wave", {{Probe::TurnZ, 0, 15, 0.25f, E::InOutSine}}},
    {"SlideIn", {{Probe::AnchoredX, -W, 0, 1, E::OutQuad}}},
    {"SlideOut", {{Probe::AnchoredX, 30, W, 1, E::InQuad}}},
    {"Spin", {{Probe::TurnZ, 0, 360, 1, E::Linear}}},
    {"Flash", {{Probe::Alpha, 0.5f, 0, 0.25f, E::OutQuad}, {Probe::Alpha, 0, 1, 0.25f, E::OutQuad, 0.25f}}},
    {"BounceOut", {{Probe::ScaleX, 0.8f, 0, 1, E::InBounce}}},
    {"RubberBand",
     {{Probe::ScaleX, 0.8f, 1.25f, 0.25f, E::OutQuad},
      {Probe::ScaleY, 0.9f, 0.75f, 0.25f, E::OutQuad},
      {Probe::ScaleX, 1.25f, 0.75f, 0.25f, E::OutQuad, 0.25f},
      {Probe::ScaleY, 1.25f, 1, 0.5f, E::OutQuad, 0.5f}}},
    {"SwingRight", {{Probe::TurnZ, 0, -AnimationScript::kSideSwingAngle, 0.5f, E::InOutSine}}},
    {"SwingLeft", {{Probe::TurnZ, 0, AnimationScript::kSideSwingAngle, 0.5f, E::InOutSine}}},
    {"ZoomIn", {{Probe::ScaleX, 0.8f, 1.5f, 1, E::OutQuad}}},
    {"ZoomOut", {{Probe::ScaleX, 0.8f, 0.5f, 1, E::OutQuad}}},
    {"SlideUp", {{Probe::AnchoredY, 40, 90, 1, E::OutQuad}}},
    {"SlideDown", {{Probe::AnchoredY, 40, -10, 1, E::OutQuad}}},
    {"ColorPulse", {{Probe::Green, 0.4f, 0.92156863f, 0.5f, E::OutQuad}}},
    {"FadeToBlack", {{Probe::Alpha, 0.5f, 0, 1, E::InOutQuad}}},
    {"Ripple", {{Probe::ScaleX, 0.8f, 0.5f, 0.5f, E::OutQuad}, {Probe::ScaleX, 0.5f, 1, 0.5f, E::InQuad, 0.5f}}},
    {"Stretch", {{Probe::ScaleX, 0.8f, 1.2f, 1, E::OutQuad}, {Probe::ScaleY, 0.9f, 1, 1, E::OutQuad}}},
    {"RotateBounce", {{Probe::TurnZ, 0, 360, 1, E::OutBounce}}},
    {"ElasticMove", {{Probe::AnchoredX, 30, 31.2f, 1, E::OutElastic}}},
    {"FlipInX", {{Probe::ScaleX, 0, 1, 1, E::OutBack}}},
    {"FlipInY", {{Probe::ScaleY, 0, 1, 1, E::OutBack}}},
    {"FlipOutX", {{Probe::ScaleX, 0.8f, 0, 1, E::InBack}}},
    {"FlipOutY", {{Probe::ScaleY, 0.9f, 0, 1, E::InBack}}},
    {"LightSpeedIn", {{Probe::AnchoredX, W, 0, 1, E::Linear}, {Probe::ScaleX, 0, 1, 1, E::OutQuad}}},
    {"LightSpeedOut", {{Probe::ScaleX, 0.8f, 0, 1, E::InQuad}, {Probe::AnchoredX, 30, -W, 1, E::Linear}}},
    {"Hinge", {{Probe::TurnZ, 0, -90, 1, E::InBack}}},
    {"FadeInLeft", {{Probe::Alpha, 0, 1, 1, E::OutQuad}, {Probe::AnchoredX, -70, 30, 1, E::OutQuad}}},
    {"FadeInRight", {{Probe::Alpha, 0, 1, 1, E::OutQuad}, {Probe::AnchoredX, 130, 30, 1, E::OutQuad}}},
    {"FadeInUp", {{Probe::Alpha, 0, 1, 1, E::OutQuad}, {Probe::AnchoredY, -60, 40, 1, E::OutQuad}}},
    {"FadeInDown", {{Probe::Alpha, 0, 1, 1, E::OutQuad}, {Probe::AnchoredY, 140, 40, 1, E::OutQuad}}},
    {"FadeOutLeft", {{Probe::Alpha, 0.5f, 0, 1, E::OutQuad}, {Probe::AnchoredX, 30, -70, 1, E::InQuad}}},
    {"FadeOutRight", {{Probe::Alpha, 0.5f, 0, 1, E::OutQuad}, {Probe::AnchoredX, 30, 130, 1, E::InQuad}}},
    {"FadeOutUp", {{Probe::Alpha, 0.5f, 0, 1, E::OutQuad}, {Probe::AnchoredY, 40, 140, 1, E::InQuad}}},
    {"FadeOutDown", {{Probe::Alpha, 0.5f, 0, 1, E::OutQuad}, {Probe::AnchoredY, 40, -60, 1, E::InQuad}}},
    {"Tada", {{Probe::ScaleX, 0.8f, 1.1f, 0.2f, E::OutQuad}, {Probe::ScaleX, 1.1f, 1, 0.2f, E::InQuad, 0.2f}}},
    {"HeartBeat", {{Probe::ScaleX, 0.8f, 1.3f, 0.5f, E::InQuad}, {Probe::ScaleX, 1.3f, 1, 0.5f, E::OutQuad, 0.5f}}},
    {"RollIn",
     {{Probe::TurnZ, -120, 0, 1, E::OutQuad},
      {Probe::AnchoredX, -W, 0, 1, E::OutQuad},
      {Probe::Alpha, 0, 1, 1, E::OutQuad}}},
    {"RollOut",
     {{Probe::TurnZ, 0, 120, 1, E::InQuad},
      {Probe::AnchoredX, 30, W, 1, E::InQuad},
      {Probe::Alpha, 0.5f, 0, 1, E::OutQuad}}},
    {"ZoomInDown", {{Probe::ScaleX, 0.1f, 1, 1, E::OutQuad}, {Probe::AnchoredY, 140, 40, 1, E::OutQuad}}},
    {"ZoomInUp", {{Probe::ScaleX, 0.1f, 1, 1, E::OutQuad}, {Probe::AnchoredY, -60, 40, 1, E::OutQuad}}},
    {"ZoomOutDown", {{Probe::ScaleX, 0.8f, 0.1f, 1, E::InQuad}, {Probe::AnchoredY, 40, -60, 1, E::InQuad}}},
    {"ZoomOutUp", {{Probe::ScaleX, 0.8f, 0.1f, 1, E::InQuad}, {Probe::AnchoredY, 40, 140, 1, E::InQuad}}},
    {"SlideLeft", {{Probe::AnchoredX, 130, 30, 1, E::OutQuad}}},
    {"SlideRight", {{Probe::AnchoredX, -70, 30, 1, E::OutQuad}}},
};

class ElementEase : public ::testing::TestWithParam<EaseRow> {};

// Samples at a quarter, a half and three quarters of each tween: the curve, its length and
// its direction show there (the end-state table cannot tell OutQuad from InQuad).
TEST_P(ElementEase, EachTweenFollowsItsEaseOverItsLength) {
  const EaseRow& row = GetParam();
  // Filler around the member name, which is all that fieldsFor reads.
  const Row base{row.member, 1, 1, Mode::Restart, {}};
  for (const Curve& c : row.curves) {
    // A new element for each curve: curves of one effect can overlap in time, and the frames of a
    // play only run forwards.
    Element e(fieldsFor(base, false));
    // The shortest steps of a quarter d have 30 frames and are sampled at 7, 15 and 22 after
    // integer division, which is why the ease is evaluated at k / n and not at the nominal
    // quarters.
    const int n = framesOf(c.part * kD);
    const int begin = framesOf(c.at * kD);
    for (int k : {n / 4, n / 2, 3 * n / 4}) {
      const State s = e.at(begin + k);
      // Shine's first half goes from 0.8 to 0.5. At its middle OutQuad has covered 0.75 of the way
      // and gives 0.575, where InQuad would have covered 0.25 and given 0.725, far outside the
      // tolerance.
      const float v = c.from + (c.to - c.from) * vorn::tween::evaluate(c.ease, float(k) / float(n));
      if (c.probe == Probe::TurnX || c.probe == Probe::TurnY || c.probe == Probe::TurnZ) {
        // An angle read back from a rotation is ambiguous, 270 degrees being the same as -90, so
        // the expected angle is turned into a rotation and the two orientations are compared.
        const glm::quat want = glm::angleAxis(glm::radians(v), turnAxis(c.probe));
        EXPECT_LT(angleBetween(s.rotation, want), 0.1f) << "frame " << k << " of " << n << ": turned to " << v;
      } else {
        // The tolerance grows with the distance travelled: 0.002 for changes up to one unit, but
        // 2.56 for SlideIn's 1280 units.
        EXPECT_NEAR(valueOf(s, c.probe), v, 2e-3f * std::max(1.f, std::abs(c.to - c.from)))
            << "curve " << int(c.probe) << ", frame " << k << " of " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTween, ElementEase, ::testing::ValuesIn(kEaseRows),
                         [](const auto& info) { return std::string(info.param.member); });

// A jump's ease runs over the whole jump: the hops follow the eased progress.
TEST(ElementAnimator, JumpsHopOverTheirEasedProgress) {
  struct Case {
    const char* member;
    float power;
    int hops;
  };
  // The heights and hop counts are the effects' defaults, since the scene data sets only the
  // duration.
  for (const Case c : {Case{"Jump", 50, 1}, Case{"Bounce", 30, 2}}) {
    Element e(fieldsFor(Row{c.member, 1, 1, Mode::Restart, {}}, false));
    const float y0 = e.s0.world.y;
    for (int k : {15, 30, 50, 90}) {  // of 120 frames
      // The ease is applied to the whole jump before it is divided into hops. For Bounce at frame
      // 50 the eased progress is about 0.66, times 2 hops is 1.32: the element is 0.32 into its
      // second hop.
      const float p = vorn::tween::evaluate(E::OutQuad, float(k) / 120.f) * float(c.hops);
      const float f = p - std::floor(p);
      // A parabola that is zero at both ends of a hop and reaches the full power at its middle.
      // Jump at frame 30 has f = 0.4375, which gives 50 × 4 × 0.4375 × 0.5625, or about 49.2.
      EXPECT_NEAR(e.at(k).world.y - y0, c.power * 4.f * f * (1.f - f), 1e-2f) << c.member << " frame " << k;
    }
  }
}

// Durations of 0 or below (a slip in a scene file): each loop takes one frame, so a single
// play ends within Wave's four frames and an endless one steps on instead of spinning.
TEST(ElementAnimator, ZeroAndNegativeDurationsEndAtOnceOrLoopOncePerFrame) {
  for (const Row& row : kRows) {
    for (const char* d : {"0", "-1"}) {
      for (bool repeat : {false, true}) {
        GameHarness g;
        // runOnStart is left at its default, so the play begins by itself with the frames that
        // follow.
        g.script(std::string("new /C canvas\nnew /C/E image\nadd /C/E AnimationScript {\"selectedAnimation\": \"") +
                 row.member + "\", \"" + durationField(row.member) + "\": " + d +
                 ", \"shouldRepeat\": " + (repeat ? "true" : "false") + "}");
        g.frames(4);
        auto* a = g.at("/C/E").getComponent<AnimationScript>();
        ASSERT_EQ(a->tweens().size(), 1u) << row.member;
        // After four frames a single play has to be over and a repeated one still alive, which is
        // exactly the value of repeat.
        EXPECT_EQ(a->tweens()[0].isActive(), repeat) << row.member << " " << d;
        const glm::vec3 sc = g.at("/C/E").transform().localScale();
        const glm::vec2 p = g.at("/C/E").rectTransform()->anchoredPosition;
        // Dividing elapsed time by a zero duration would show up here as an infinity or NaN in the
        // scale or position.
        EXPECT_TRUE(std::isfinite(sc.x) && std::isfinite(sc.y) && std::isfinite(p.x) && std::isfinite(p.y))
            << row.member;
      }
    }
  }
}

TEST(ElementAnimator, TableCoversEveryEffectInOrder) {
  // The sizes are asserted before the loop, which indexes both lists with the same i.
  ASSERT_EQ(std::size(kRows), 69u);
  const auto names = ImagsEffects::enumNames(AnimationScript::AnimationType{});
  ASSERT_EQ(names.size(), 69u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_STREQ(kRows[i].member, names[i].name) << "value " << i;
    EXPECT_EQ(names[i].value, static_cast<int>(i)) << names[i].name;  // scene files may give the number
  }
  EXPECT_EQ(static_cast<int32_t>(AnimationScript::AnimationType::SlideRight), 68);
  static_assert(sizeof(AnimationScript::AnimationType) == 4);
}

// --- rules of play ---------------------------------------------------------------------------

TEST(ElementAnimator, ANewComponentShinesOnceWhenItStarts) {
  // Empty scene data leaves the defaults in force: Shine, one second, played on start. The scale
  // dips from 1 to 0.5 by frame 30, the tween is still active at frame 59 and is over at frame 60.
  GameHarness g;
  g.script("new /C canvas\nnew /C/E image\nadd /C/E AnimationScript {}");
  auto* a = g.at("/C/E").getComponent<AnimationScript>();
  g.frames(30);
  EXPECT_NEAR(g.at("/C/E").transform().localScale().x, 0.5f, 1e-4f);
  g.frames(29);
  EXPECT_TRUE(a->tweens()[0].isActive());
  g.frames(1);
  EXPECT_FALSE(a->tweens()[0].isActive());
  EXPECT_EQ(g.at("/C/E").transform().localScale(), glm::vec3(1.f));
}

TEST(ElementAnimator, ShineRepeatedCyclesOncePerSecond) {
  GameHarness g;
  g.script("new /C canvas\nnew /C/E image\nadd /C/E AnimationScript {\"shouldRepeat\": true}");
  // Several cycles are checked, so that an error adding up from loop to loop would show.
  for (int cycle = 0; cycle < 3; ++cycle) {
    g.frames(30);
    EXPECT_NEAR(g.at("/C/E").transform().localScale().x, 0.5f, 1e-4f) << cycle;
    g.frames(30);
    EXPECT_NEAR(g.at("/C/E").transform().localScale().x, 1.f, 1e-4f) << cycle;
  }
}

TEST(ElementAnimator, StartAndEnableBothSetPlayTwiceTheSecondFromTheFirstsPreset) {
  GameHarness g;
  // The object is disabled before the component is added, so that the enable at the end of the
  // script is the component's first.
  g.script(
      "new /C canvas\nnew /C/E image\nset /C/E anchored 30 40\ndisable /C/E\n"
      "add /C/E AnimationScript {\"runOnEnable\": true, \"selectedAnimation\": \"FadeInLeft\"}\nenable /C/E");
  EXPECT_FLOAT_EQ(g.at("/C/E").rectTransform()->anchoredPosition.x, -70.f);  // the enable's preset
  g.frames(1);                                                               // the start plays again
  auto* a = g.at("/C/E").getComponent<AnimationScript>();
  // The second play has taken the place of the first; two handles here would mean two tweens
  // writing the same position.
  EXPECT_EQ(a->tweens().size(), 1u);
  g.simulate(1.0);
  // A play takes the element's position at that moment as its home. The enable had already moved
  // it from 30 to -70, so the play from the start moment ends at -70 and not at 30.
  EXPECT_NEAR(g.at("/C/E").rectTransform()->anchoredPosition.x, -70.f, 1e-3f);  // home is the first preset
  EXPECT_FALSE(a->tweens()[0].isActive());
}

TEST(ElementAnimator, NoSwitchNoPlay) {
  GameHarness g;
  // BounceIn is chosen because a play writes scale 0 at once, so a scale still at 1 shows that not
  // even a preset was applied.
  g.script(
      "new /C canvas\nnew /C/E image\n"
      "add /C/E AnimationScript {\"runOnStart\": false, \"selectedAnimation\": \"BounceIn\"}");
  g.frames(10);
  g.script("disable /C/E\nenable /C/E");
  g.frames(10);
  EXPECT_TRUE(g.at("/C/E").getComponent<AnimationScript>()->tweens().empty());
  EXPECT_EQ(g.at("/C/E").transform().localScale(), glm::vec3(1.f));
}

TEST(ElementAnimator, ReEnablingAReplacesTheRunningLoopFromWhereItStands) {
  GameHarness g;
  g.script(
      "new /C canvas\nnew /C/E image\nset /C/E anchored 0 0\n"
      "add /C/E AnimationScript {\"runOnStart\": false, \"runOnEnable\": true, \"shouldRepeat\": true,"
      " \"selectedAnimation\": \"SlideUp\", \"slideUpDuration\": 1}");
  g.frames(30);  // the enable came before the first frame; half way up
  const float caught = g.at("/C/E").rectTransform()->anchoredPosition.y;
  ASSERT_GT(caught, 10.f);
  ASSERT_LT(caught, 50.f);
  auto* a = g.at("/C/E").getComponent<AnimationScript>();
  // A copy of the handle, kept because the component's list will hold the new play after the
  // enable; the copy still tells whether the old loop runs.
  const vorn::tween::Tween old = a->tweens()[0];
  g.script("disable /C/E");
  g.frames(5);  // disabled: the loop plays on
  const float later = g.at("/C/E").rectTransform()->anchoredPosition.y;
  EXPECT_GT(later, caught);
  g.script("enable /C/E");
  // The old loop must be stopped before the new one begins, or both would write the height in the
  // same frame.
  EXPECT_FALSE(old.isActive());
  EXPECT_EQ(g.at("/C/E").rectTransform()->anchoredPosition.y, later);  // not put back
  g.frames(60);
  // The new loop climbs its 50 units from the height it was caught at, so neither the original 0
  // nor the old top of 50 matters any longer.
  EXPECT_NEAR(g.at("/C/E").rectTransform()->anchoredPosition.y, later + 50.f, 1e-3f);
  g.frames(60);
  EXPECT_NEAR(g.at("/C/E").rectTransform()->anchoredPosition.y, later, 1e-3f);  // Yoyo home
}

TEST(ElementAnimator, AValueOutsideTheEffectsStopsThePreviousPlayAndBuildsNothing) {
  // The nearest values on either side of the valid range of 0 to 68.
  for (int bad : {69, -1}) {
    Element e("{\"runOnStart\": false, \"selectedAnimation\": \"Spin\", \"shouldRepeat\": true}");
    e.at(10);
    const vorn::tween::Tween spin = e.anim->tweens()[0];
    e.anim->selectedAnimation = static_cast<AnimationScript::AnimationType>(bad);
    e.g.script("call AnimationScript.PlaySelectedAnimation");
    EXPECT_TRUE(e.anim->tweens().empty()) << bad;
    EXPECT_FALSE(spin.isActive()) << bad;
    // Taken right after the call and compared twenty frames later: the element stays at the angle
    // the stopped spin left it at.
    const State stopped = e.snap();
    EXPECT_TRUE(same(e.at(30), stopped)) << bad;
  }
}

TEST(ElementAnimator, SettingsChangedDuringAPlayWaitForTheNextPlay) {
  Element e("{\"runOnStart\": false, \"selectedAnimation\": \"ZoomIn\", \"zoomInDuration\": 1}");
  e.at(10);
  e.anim->zoomInScale = 3.f;
  e.anim->zoomInDuration = 5.f;
  // Scale and duration were read when the play was built: it ends at the default 1.5 after the
  // original 60 frames, although the fields now say 3 and 5 seconds.
  EXPECT_NEAR(e.at(60).scale.x, 1.5f, 1e-4f);
  EXPECT_FALSE(e.running());
}

TEST(ElementAnimator, PanelsAnimateWhileTheGameIsPaused) {
  GameHarness g;
  // With a time scale of 0 scaled time stands still, so the finished zoom below shows that the
  // animator runs on unscaled time.
  g.rt().setTimeScale(0.f);
  g.script("new /C canvas\nnew /C/E image\nadd /C/E AnimationScript {\"selectedAnimation\": \"ZoomIn\"}");
  g.simulate(1.0);
  EXPECT_NEAR(g.at("/C/E").transform().localScale().x, 1.5f, 1e-4f);
}

TEST(ElementAnimator, ADestroyedElementsLoopIsDroppedUntouched) {
  GameHarness g;
  g.script(
      "new /C canvas\nnew /C/E image\nnew /C/F image\n"
      "add /C/E AnimationScript {\"selectedAnimation\": \"Blink\", \"shouldRepeat\": true}\n"
      "add /C/F AnimationScript {\"selectedAnimation\": \"Spin\", \"shouldRepeat\": true}");
  g.frames(20);
  auto& tweens = g.rt().system<TweenDriver>()->manager();
  EXPECT_EQ(tweens.activeCount(), 2u);
  g.at("/C/E").destroy();
  g.at("/C/F").destroy();
  // Frames have to pass after the destruction: the loops would still be due to write, and the
  // driver has to let go of them instead.
  g.frames(3);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST(ElementAnimator, HingeKeepsItsTopLeftPivotWhenKilled) {
  Element e("{\"runOnStart\": false, \"selectedAnimation\": \"Hinge\"}");
  e.at(20);
  e.anim->selectedAnimation = AnimationScript::AnimationType::ZoomIn;
  e.g.script("call AnimationScript.PlaySelectedAnimation");
  // Frames are still counted from Hinge's start, so 80 is 60 after the second play began, when
  // ZoomIn's default second is over. Replacing Hinge does not give the element its old pivot back,
  // and the anchored position stays unchanged.
  EXPECT_EQ(e.at(80).pivot, glm::vec2(0.f, 1.f));
  EXPECT_EQ(e.snap().anchored, kAnchored0);
}

TEST(ElementAnimator, TadasShakeStartsWhenTheScaleHasPeaked) {
  // With d = 1.5 s the scale peaks at 0.3 s, frame 18, and the whole effect lasts 1.2 × 1.5 = 1.8
  // s, frame 108.
  Element e("{\"runOnStart\": false, \"selectedAnimation\": \"Tada\", \"tadaDuration\": 1.5}");
  const State peak = e.at(18);  // d / 5 = 0.3 s
  EXPECT_NEAR(peak.scale.x, 1.1f, 1e-4f);
  EXPECT_LT(angleBetween(peak.rotation, glm::quat(1, 0, 0, 0)), 1e-3f);
  EXPECT_GT(angleBetween(e.at(24).rotation, glm::quat(1, 0, 0, 0)), 0.01f);
  e.at(107);
  EXPECT_TRUE(e.running());
  e.at(108);  // 1.2 d
  EXPECT_FALSE(e.running());
}

TEST(ElementAnimator, AnElementWithoutImageFadesNothing) {
  GameHarness g;
  g.script("new /C canvas\nnew /C/E empty\nadd /C/E AnimationScript {\"selectedAnimation\": \"FadeInUp\"}");
  // Ten frames more than the default duration of one second, so the move has certainly finished.
  g.frames(70);
  auto* a = g.at("/C/E").getComponent<AnimationScript>();
  EXPECT_EQ(a->tweens().size(), 1u);
  EXPECT_NEAR(g.at("/C/E").rectTransform()->anchoredPosition.y, 0.f, 1e-3f);  // the move still runs
}

// Under a parent drawn at twice the size a world unit is half an anchored unit.
TEST(ElementAnimator, MoveUpAndDownGoInWorldUnitsSlideUpAndDownInAnchoredUnits) {
  struct Case {
    const char* member;
    float worldRise, anchoredRise;
  };
  // The parent's scale of 2 separates the units. MoveUp's 50 is a world distance and changes the
  // anchored height by 25; SlideUp's 50 is an anchored distance and raises the element by 100 in
  // the world. Without the scaled parent both would look alike.
  for (const Case c :
       {Case{"MoveUp", 50, 25}, Case{"MoveDown", -50, -25}, Case{"SlideUp", 100, 50}, Case{"SlideDown", -100, -50}}) {
    GameHarness g;
    g.script(std::string("new /C canvas\nnew /C/P empty\nset /C/P scale 2 2 1\nnew /C/P/E image\n"
                         "add /C/P/E AnimationScript {\"selectedAnimation\": \"") +
             c.member + "\"}");
    vorn::SceneObject& e = g.at("/C/P/E");
    // Measured before the first frame, as the play begins with it.
    const float world0 = e.transform().position().y;
    const float anchored0 = e.rectTransform()->anchoredPosition.y;
    g.simulate(1.0);
    EXPECT_NEAR(e.transform().position().y - world0, c.worldRise, 1e-2f) << c.member;
    EXPECT_NEAR(e.rectTransform()->anchoredPosition.y - anchored0, c.anchoredRise, 1e-2f) << c.member;
  }
}

// The rectangle and the handles belong to the component: scene data naming them is refused,
// so a play never animates another element's rectangle.
TEST(ElementAnimator, SceneDataCannotSetTheRectangleOrTheHandles) {
  // A minimal reader that lets the test feed JSON straight into single fields and see the error
  // text.
  struct Reader : vorn::FieldReader {
    explicit Reader(vorn::Runtime& r) : rt(r) {}
    void fail(std::string m) override {
      // Keeps the first message, so a later failure cannot hide the original cause.
      if (error.empty()) error = std::move(m);
    }
    void resolveLater(std::string path, std::function<void(vorn::SceneObject*, vorn::FieldReader&)> assign) override {
      // Looks the object up at once instead of later, which works because /C/F already exists when
      // the fields are read.
      assign(rt.find(path), *this);
    }
    vorn::Runtime& runtime() override { return rt; }
    vorn::Runtime& rt;
    std::string error;
  };
  // Left unplayed, so the fields are offered before the component has been through its first
  // frame.
  Element e("{\"runOnStart\": false, \"runOnEnable\": true, \"selectedAnimation\": \"ZoomIn\"}", false);
  e.g.script("new /C/F image");
  const vorn::TypeInfo* t = vorn::TypeRegistry::global().find("AnimationScript");
  ASSERT_NE(t, nullptr);
  const std::pair<const char*, const char*> cases[] = {{"rectTransform", "\"/C/F\""}, {"activeTweens", "[]"}};
  for (auto [field, json] : cases) {
    Reader r(e.g.rt());
    t->field(field)->read(*e.anim, nlohmann::json::parse(json), r);
    EXPECT_EQ(r.error, std::string("\"") + field + "\" is set by the component itself, not by scene data");
  }
  // Besides the error text, the outcome counts: the play that follows has to scale /C/E while
  // /C/F, named in the refused data, keeps its size.
  e.g.script("disable /C/E\nenable /C/E");
  e.g.simulate(1.0);
  EXPECT_NEAR(e.g.at("/C/E").transform().localScale().x, 1.5f, 1e-4f);
  EXPECT_EQ(e.g.at("/C/F").transform().localScale(), glm::vec3(1.f));
}

TEST(ElementAnimator, EveryTuningFieldStartsAtItsDefault) {
  AnimationScript a;
  const vorn::TypeInfo* t = vorn::TypeRegistry::global().find("AnimationScript");
  ASSERT_NE(t, nullptr);
  nlohmann::json got = nlohmann::json::object();
  // Collects the registered fields of a fresh component under their names. The names are the keys,
  // so two fields sharing one would make the count below come out short.
  for (const auto& f : t->fields) got[f.name] = f.write(a);
  EXPECT_EQ(got.size(), 116u);  // three switches, rect, selection, list and 110 tuning values
  EXPECT_EQ(got["selectedAnimation"], "Shine");
  EXPECT_EQ(got["runOnStart"], true);
  EXPECT_EQ(got["shakeVibrato"], 20);
  EXPECT_EQ(got["jumpNumJumps"], 1);
  EXPECT_EQ(got["colorChangeColor"], nlohmann::json({1.f, 0.f, 0.f, 1.f}));
  // The green part, 235 / 255 or about 0.9216, is also the target of ColorPulse in kEaseRows; the
  // two have to change together.
  EXPECT_EQ(got["colorPulseColor"], nlohmann::json({1.f, 235.f / 255.f, 4.f / 255.f, 1.f}));
  // A selection of the defaults. Many numbers in kRows and kEaseRows rest on them, so a changed
  // default shows up both here and in the effects' own tests.
  const std::pair<const char*, float> values[] = {{"shineStrength", 0.5f},      {"scaleUpStrength", 1.5f},
                                                  {"scaleDownStrength", 0.5f},  {"moveUpDistance", 50},
                                                  {"shakeStrength", 10},        {"shakeRandomness", 90},
                                                  {"pulseScale", 1.2f},         {"jumpPower", 50},
                                                  {"swingStrength", 15},        {"wobbleStrength", 10},
                                                  {"skewStrength", 20},         {"waveStrength", 15},
                                                  {"zoomInScale", 1.5f},        {"zoomOutScale", 0.5f},
                                                  {"slideDownDistance", 50},    {"rippleStrength", 0.5f},
                                                  {"stretchScale", 1.2f},       {"elasticMoveStrength", 1.2f},
                                                  {"fadeOutDownDistance", 100}, {"tadaScaleStrength", 1.1f},
                                                  {"tadaRotationStrength", 3},  {"heartBeatScaleStrength", 1.3f},
                                                  {"zoomOutUpDistance", 100},   {"slideRightDistance", 100}};
  // A misspelt name cannot slip through: the lookup would yield null, and converting null to a
  // float throws.
  for (auto [name, v] : values) EXPECT_FLOAT_EQ(got[name].get<float>(), v) << name;
  int durations = 0;
  for (auto& [name, v] : got.items())
    if (name.size() > 8 && name.ends_with("Duration")) {
      // Reached only by names with something in front of "Duration", which is itself eight letters
      // long.
      ++durations;
      EXPECT_EQ(v, 1.f) << name;
    }
  EXPECT_EQ(durations, 69);  // one per effect
}

}  // namespace
