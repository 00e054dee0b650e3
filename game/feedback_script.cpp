#include "game/feedback_script.h"

#include <iostream>

#include "Assets/Scripts/GameAudio.h"
#include "Assets/Scripts/driving_events.h"
#include "engine/render/particles.h"
#include "vehicle/vehicle_manager.h"

namespace vornstunt {

namespace {

using vorn::Args;
using vorn::Outcome;
using vorn::ScenarioRunner;

Outcome playingOrSilent(const std::string& what, bool playing, const Args& w) {
  if (w.size() != 1 || (w[0] != "playing" && w[0] != "silent"))
    return Outcome::bad("usage: expect " + what + " playing|silent");
  if (playing == (w[0] == "playing")) return Outcome::pass();
  return Outcome::fail(what + " " + w[0], playing ? "playing" : "silent");
}

}  // namespace

void addFeedbackScriptCommands(ScenarioRunner& runner) {
  runner.addExpectation("engine", "expect engine playing|silent   the player car's engine voice is heard (or not)",
                        [](ScenarioRunner& r, const Args& w) {
                          GameAudio* a = GameAudio::of(r.runtime());
                          if (!a) return Outcome::bad("no game audio");
                          return playingOrSilent("engine", a->enginePlaying(), w);
                        });
  runner.addExpectation("music", "expect music playing|silent    the music loop is heard (or not)",
                        [](ScenarioRunner& r, const Args& w) {
                          GameAudio* a = GameAudio::of(r.runtime());
                          if (!a) return Outcome::bad("no game audio");
                          return playingOrSilent("music", a->musicPlaying(), w);
                        });
  runner.addCommand("print engine", "print engine pitch|gear|rpm     the player car's engine voice pitch factor (gear, revs)",
                    [](ScenarioRunner& r, const Args& w) {
                      GameAudio* a = GameAudio::of(r.runtime());
                      if (!a) return Outcome::bad("no game audio");
                      if (w.size() != 1) return Outcome::bad("usage: print engine pitch|gear|rpm");
                      if (w[0] == "pitch")
                        std::cout << a->enginePitch() << std::endl;
                      else if (w[0] == "gear")
                        std::cout << a->gear() << std::endl;
                      else if (w[0] == "rpm")
                        std::cout << a->rpm() << std::endl;
                      else
                        return Outcome::bad("usage: print engine pitch|gear|rpm");
                      return Outcome::pass();
                    });
  runner.addExpectation("particles", "expect particles KIND OP N       live particles of nitro|smoke|dust|sparks|confetti|lines",
                        [](ScenarioRunner& r, const Args& w) {
                          vorn::ParticleSystem* ps = vorn::ParticleSystem::of(r.runtime());
                          if (!ps) return Outcome::bad("no particle system");
                          const auto kind = w.size() == 3 ? vorn::particleKindNamed(w[0]) : std::nullopt;
                          const auto want = w.size() == 3 ? ScenarioRunner::parseValue(w[2]) : std::nullopt;
                          if (!kind || !want || !want->is_number())
                            return Outcome::bad("usage: expect particles nitro|smoke|dust|sparks|confetti|lines OP N");
                          const int live = ps->live(*kind);
                          const auto ok = ScenarioRunner::compare(live, w[1], *want);
                          if (!ok) return Outcome::bad("expect particles: unknown comparison \"" + w[1] + "\"");
                          if (*ok) return Outcome::pass();
                          return Outcome::fail("particles " + w[0] + " " + w[1] + " " + w[2], std::to_string(live));
                        });
  runner.addCommand("booster", "booster                        fire a booster zone under the player car (stand-in trigger)",
                    [](ScenarioRunner& r, const Args& w) {
                      if (!w.empty()) return Outcome::bad("usage: booster");
                      vorn::Runtime& rt = r.runtime();
                      vorn::VehicleManager* m = vorn::VehicleManager::of(rt);
                      vorn::VehicleController* vc = m ? m->activePlayerVehicle(rt) : nullptr;
                      if (!vc) return Outcome::bad("no player car");
                      driving_events::booster(rt, vc->transform().position());
                      return Outcome::pass();
                    });
}

}  // namespace vornstunt
