#pragma once
// The game's real scenes set up as a player reaches them, for the benchmarks: the main menu,
// the garage, and a course driven by the reference driver once the countdown let go.
#include <memory>
#include <string>

#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "engine/app/game_session.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/game_setup.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_script.h"

namespace bench {

enum class Scene { Menu = 0, Garage = 1, Course1 = 2, Course20 = 3 };

inline const char* sceneName(Scene s) {
  switch (s) {
    case Scene::Menu:
      return "menu";
    case Scene::Garage:
      return "garage";
    case Scene::Course1:
      return "course1";
    case Scene::Course20:
      return "course20";
  }
  return "?";
}

/// With `realAudio` the real mixer plays (SDL's dummy driver will do) and holds its clips, as
/// the game's does.
inline std::unique_ptr<vorn::GameSession> session(glm::vec2 window, bool realAudio = false) {
  vorn::SessionOptions o;
  o.assetRoot = VORN_SOURCE_DIR;
  o.scenes = vornstunt::sceneFiles();
  o.testDoubles = true;  // no browser in a benchmark, and a sound device only when asked
  o.realAudio = realAudio;
  o.memoryPrefs = true;
  o.launchBrowser = false;
  o.windowSize = window;
  return std::make_unique<vorn::GameSession>(o, vornstunt::configureSession);
}

/// A session showing `scene`, settled (panels in, the car driving); empty with `error` set
/// when the scene could not be reached.
inline std::unique_ptr<vorn::GameSession> reach(Scene scene, glm::vec2 window, std::string& error,
                                                bool realAudio = false) {
  auto s = session(window, realAudio);
  s->runtime().input().windowSize = window;
  const bool driving = scene == Scene::Course1 || scene == Scene::Course20;
  s->prefs().setInt("stuntLevel", scene == Scene::Course20 ? 19 : 0);
  s->prefs().setInt("stuntlevelcomplete", 19);
  s->boot();
  s->runtime().loadSceneNow(driving ? 2 : 1);
  for (int i = 0; i < 60; ++i) s->frame(1.f / 60.f);
  if (scene == Scene::Garage) {
    auto* menu = VornStunt_MainMenu::instance.get();
    if (!menu) {
      error = "no main menu";
      return nullptr;
    }
    menu->GarageF();
    for (int i = 0; i < 60; ++i) s->frame(1.f / 60.f);
  }
  if (driving) {
    for (int i = 0; i < 240; ++i) s->frame(1.f / 60.f);  // past the countdown's release
    const vorn::Outcome o = vorn::vehicle_script::drive(s->runtime(), {"autopilot"});
    if (!o.ok) {
      error = o.error.empty() ? o.got : o.error;
      return nullptr;
    }
    for (int i = 0; i < 120; ++i) s->frame(1.f / 60.f);  // up to speed
  }
  return s;
}

/// The car's speed in km/h (0 without one), to show the frames drawn were of a moving car.
inline float carSpeedKmh(vorn::Runtime& rt) {
  auto* car = vorn::vehicle_script::playerCar(rt);
  vorn::Rigidbody* rb = car ? car->rigidbody() : nullptr;
  return rb ? glm::length(rb->velocity()) * 3.6f : 0.f;
}

}  // namespace bench
