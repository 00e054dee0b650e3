// The decorative motions: the shine's two-state sweep, the balloons' bobbing and the two
// turntables, with the time each one follows.
#include <gtest/gtest.h>

#include <string>

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "engine/core/math.h"
#include "tests/Assets/Scripts/effect_player.h"

namespace {

// A shine image on a canvas between two markers 300 units apart; the Shiner sits on its own
// object, so hiding the image leaves it running.
struct ShineRig {
  explicit ShineRig(const std::string& fields = "") {
    g.script(
        "new /C canvas\nnew /C/A empty\nnew /C/B empty\nnew /C/Shine image\nnew /C/S empty\n"
        "set /C/A position 100 50 0\nset /C/B position 400 50 0\nset /C/Shine position 100 50 0\n"
        "add /C/S Shiner {\"imageToMove\": \"/C/Shine\", \"startPosition\": \"/C/A\", "
        "\"targetPosition\": \"/C/B\"" +
        fields + "}");
  }
  float x() { return g.at("/C/Shine").transform().position().x; }
  bool shown() { return g.at("/C/Shine").activeSelf(); }
  size_t tweens() { return g.rt().system<TweenDriver>()->manager().activeCount(); }
  // Runs to `seconds` after the rig was built.
  void to(float seconds) {
    const int f = static_cast<int>(seconds * 60.f + 0.5f);
    g.frames(f - frame);
    frame = f;
  }
  GameHarness g;
  int frame = 0;
};

TEST(Shiner, DefaultsSweepShownHideReturnUnseenAndSweepAgainEveryThreeSeconds) {
  ShineRig r;
  // A few frames of slack around each change: the first move starts with the first frame,
  // and a move started by the timed call steps in the frame the call comes due.
  struct Mark {
    float at;
    bool shown;
    float x;
    float tol;
  };
  const Mark marks[] = {
      {0.5f, true, 250, 6},  {0.97f, true, 400, 12},     {1.03f, false, 400, 0.01f}, {1.47f, false, 400, 0.01f},
      {2.f, false, 250, 12}, {2.47f, false, 100, 12},    {2.53f, true, 100, 0.01f},  {2.95f, true, 100, 0.01f},
      {3.5f, true, 250, 12}, {4.03f, false, 400, 0.01f}, {5.53f, true, 100, 0.01f},
  };
  for (const Mark& m : marks) {
    r.to(m.at);
    EXPECT_EQ(r.shown(), m.shown) << "at " << m.at << " s";
    EXPECT_NEAR(r.x(), m.x, m.tol) << "at " << m.at << " s";
  }
}

TEST(Shiner, EachMoveHeadsForWhereItsMarkerIsWhenTheMoveStarts) {
  ShineRig r;
  r.to(0.5f);
  r.g.script("set /C/B position 400 250 0\nset /C/A position 0 -50 0");
  r.to(1.03f);
  EXPECT_NEAR(r.g.at("/C/Shine").transform().position().y, 50.f, 0.01f);  // this sweep's goal was read at 0
  r.to(2.6f);
  const glm::vec3 p = r.g.at("/C/Shine").transform().position();
  EXPECT_NEAR(p.x, 0.f, 0.01f);  // the return read the start marker's new place
  EXPECT_NEAR(p.y, -50.f, 0.01f);
  r.to(4.03f);
  EXPECT_NEAR(r.g.at("/C/Shine").transform().position().y, 250.f, 0.01f);
}

// Start and enabling each begin a chain of moves; chains run side by side.
TEST(Shiner, StartAndEnablingEachBeginAChain) {
  struct Case {
    const char* fields;
    size_t chains;
  };
  const Case cases[] = {
      {", \"runOnStart\": true, \"runOnEnable\": false", 1},
      {", \"runOnStart\": false, \"runOnEnable\": true", 1},
      {", \"runOnStart\": true, \"runOnEnable\": true", 2},
      {", \"runOnStart\": false, \"runOnEnable\": false", 0},
  };
  for (const Case& c : cases) {
    ShineRig r(c.fields);
    r.to(0.2f);
    EXPECT_EQ(r.tweens(), c.chains) << c.fields;
  }
  ShineRig r(", \"runOnStart\": false, \"runOnEnable\": true");
  r.to(0.2f);
  r.g.script("disable /C/S\nenable /C/S");
  r.to(0.4f);
  EXPECT_EQ(r.tweens(), 2u);  // each re-enabling adds one
  r.g.script("disable /C/S\nenable /C/S");
  r.to(0.6f);
  EXPECT_EQ(r.tweens(), 3u);
}

TEST(Shiner, MissingImageOrMarkerStartsNothing) {
  GameHarness g;
  g.script("new /C canvas\nnew /C/A empty\nnew /C/S empty\nadd /C/S Shiner {\"startPosition\": \"/C/A\"}");
  g.frames(120);
  EXPECT_EQ(g.rt().system<TweenDriver>()->manager().activeCount(), 0u);
}

// --- balloons ---------------------------------------------------------------------------------

TEST(BallonsUpanddownani, RisesItsDistanceAndFallsBackForeverEvenWhilePaused) {
  for (const float timeScale : {1.f, 0.f}) {
    GameHarness g;
    g.rt().setTimeScale(timeScale);
    g.script(
        "new /P empty\nset /P position 0 20 0\nnew /P/B empty\nset /P/B position 3 5 0\n"
        "add /P/B BallonsUpanddownani {\"moveDistance\": 40, \"moveDuration\": 0.5}");
    float top = -1e9f, bottom = 1e9f;
    int tops = 0;
    bool rising = true;
    float last = 5.f;
    for (int f = 1; f <= 240; ++f) {  // 4 s: four rises and four falls
      g.frames(1);
      const glm::vec3 p = g.at("/P/B").transform().position();
      EXPECT_FLOAT_EQ(p.x, 3.f);
      if (f == 10) {  // a third of the first rise, on the tweens' default ease
        EXPECT_NEAR(p.y, 5.f + 40.f * vorn::tween::evaluate(vorn::tween::kDefaultEase, 1.f / 3.f), 1e-3f);
      }
      top = std::max(top, p.y);
      bottom = std::min(bottom, p.y);
      if (rising && p.y < last) ++tops;
      rising = p.y >= last;
      last = p.y;
    }
    EXPECT_NEAR(top, 45.f, 1e-3f) << timeScale;  // world y 5 up by 40
    EXPECT_NEAR(bottom, 5.f, 0.5f) << timeScale;
    EXPECT_EQ(tops, 4) << timeScale;
  }
}

// --- turntables ---------------------------------------------------------------------------------

struct Turn {
  const char* type;
  float speed;
  glm::vec3 axis;
};
void PrintTo(const Turn& t, std::ostream* os) { *os << t.type << ' ' << t.speed; }

class Turntable : public ::testing::TestWithParam<Turn> {};

// Turns about its own axis (the object starts tilted) at its speed in game time: at time
// scale 0.5 it goes half as fast, at 0 it stands.
TEST_P(Turntable, TurnsAboutItsOwnAxisAtItsSpeedInGameTime) {
  const Turn& c = GetParam();
  GameHarness g;
  g.script("new /T empty\nset /T rotation 30 0 0\nadd /T " + std::string(c.type) +
           " {\"Speed\": " + std::to_string(c.speed) + "}");
  const glm::quat r0 = g.at("/T").transform().localRotation();
  float angle = 0.f;
  auto expectAt = [&](float deltaTime, int frames) {
    g.frames(frames);
    angle += c.speed * deltaTime * static_cast<float>(frames);
    const glm::quat want = r0 * vorn::quatFromEuler(c.axis * angle);
    EXPECT_LT(angleBetween(g.at("/T").transform().localRotation(), want), 0.05f) << "after " << angle;
  };
  expectAt(1.f / 60.f, 60);
  g.rt().setTimeScale(0.5f);
  expectAt(0.5f / 60.f, 120);
  g.rt().setTimeScale(0.f);
  expectAt(0.f, 60);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Turntable,
                         ::testing::Values(Turn{"CarRotatar", 30, {0, 1, 0}}, Turn{"CarRotatar", -30, {0, 1, 0}},
                                           Turn{"Rotater", 90, {0, 0, 1}}, Turn{"Rotater", -90, {0, 0, 1}}),
                         [](const auto& info) {
                           return std::string(info.param.type) + (info.param.speed < 0 ? "Back" : "Forward");
                         });

TEST(Turntable, CarRotatarAtThirtyTurnsOnceInTwelveSeconds) {
  GameHarness g;
  g.script("new /T empty\nadd /T CarRotatar {\"Speed\": 30}");
  g.frames(360);
  EXPECT_LT(angleBetween(g.at("/T").transform().rotation(), vorn::quatFromEuler({0, 180, 0})), 0.05f);
  g.frames(360);
  EXPECT_LT(angleBetween(g.at("/T").transform().rotation(), glm::quat(1, 0, 0, 0)), 0.05f);
}

}  // namespace
