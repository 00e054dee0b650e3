// A monkey plays the whole game: random presses anywhere on the screen and on the buttons
// that are up, random keys held and let go, and now and then a jump to another scene, all
// from a fixed seed. After every step the game's invariants must hold. Run under the asan
// preset too; VORN_MONKEY_STEPS sets a longer walk.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "Assets/Scripts/StuntVornCarSc.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

// SDL scancodes of the keys the game reads: arrows, WASD, space, shift, escape, return.
constexpr int kKeys[] = {82, 81, 80, 79, 26, 4, 22, 7, 44, 225, 41, 40};

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Walk {
  int steps = 0, presses = 0, buttonPresses = 0, keys = 0, sceneChanges = 0;
  int visited[3] = {0, 0, 0};
};

TEST(Monkey, RandomPlayKeepsTheInvariants) {
  const char* env = std::getenv("VORN_MONKEY_STEPS");
  const int steps = env ? std::atoi(env) : 3000;
  GameHarness g;
  g.start(0);
  std::mt19937 rng(20261225);
  auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Walk w;
  bool keyDown[std::size(kKeys)] = {};
  for (int step = 0; step < steps; ++step) {
    vorn::Runtime& rt = g.rt();
    const int what = roll(100);
    if (what < 40) {
      // A tap anywhere: most land on nothing, some on buttons, some on covers.
      const glm::vec2 at{static_cast<float>(roll(1280)), static_cast<float>(roll(720))};
      rt.input().pointerDown(0, at);
      g.frames(1 + roll(3));
      rt.input().pointerUp(0, at);
      ++w.presses;
    } else if (what < 75) {
      // One of the buttons that is up and can be pressed, through the pointer.
      std::vector<vorn::SceneObject*> up;
      for (vorn::Component* c : rt.componentsOf<vorn::Button>())
        if (c && !c->destroyed() && c->object().activeInHierarchy())
          if (static_cast<vorn::Button*>(c)->interactable) up.push_back(&c->object());
      if (!up.empty()) {
        w.buttonPresses += g.tryPress(*up[static_cast<size_t>(roll(static_cast<int>(up.size())))]);
      }
    } else if (what < 95) {
      const size_t k = static_cast<size_t>(roll(static_cast<int>(std::size(kKeys))));
      keyDown[k] = !keyDown[k];
      rt.input().setKey(kKeys[k], keyDown[k]);
      ++w.keys;
    } else {
      rt.loadScene(roll(3));
      ++w.sceneChanges;
    }
    g.frames(1 + roll(20));
    ++w.steps;
    vorn::Runtime& now = g.rt();
    if (now.activeScene() >= 0 && now.activeScene() < 3) ++w.visited[now.activeScene()];

    const std::string where = "step " + std::to_string(step) + " in scene " + std::to_string(now.activeScene());
    const int coins = g.prefs().getInt("coins");
    ASSERT_GE(coins, 0) << where;
    ASSERT_LE(coins, INT_MAX) << where;
    const int progress = g.prefs().getInt("stuntlevelcomplete");
    ASSERT_TRUE(progress >= 0 && progress <= 20) << where << ": progress " << progress;
    const float scale = now.timeScale();
    ASSERT_TRUE(scale == 0.f || scale == 0.3f || scale == 1.f) << where << ": time scale " << scale;
    ASSERT_TRUE(now.sceneFailure().empty()) << where << ": " << now.sceneFailure();
    for (vorn::Component* c : now.componentsOf<StuntVornCarSc>()) {
      if (!c || c->destroyed()) continue;
      ASSERT_TRUE(finite(c->object().transform().position())) << where;
      if (auto* rb = c->object().getComponent<vorn::Rigidbody>()) {
        ASSERT_TRUE(finite(rb->velocity())) << where;
        ASSERT_TRUE(finite(rb->angularVelocity())) << where;
      }
    }
  }
  std::printf(
      "monkey: %d steps, %d taps, %d button presses, %d keys, %d scene changes; steps in scenes 0/1/2: "
      "%d/%d/%d\n",
      w.steps, w.presses, w.buttonPresses, w.keys, w.sceneChanges, w.visited[0], w.visited[1], w.visited[2]);
  // The walk must reach every scene, or it tests less than it claims.
  EXPECT_GT(w.visited[1], 0);
  EXPECT_GT(w.visited[2], 0);
}

}  // namespace
