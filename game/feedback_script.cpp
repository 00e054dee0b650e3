/*
 * Adds scenario words about what the player hears and sees: engine and music sound, live
 * particles, the interface language and label texts, plus one that fires a booster. The handlers
 * capture nothing and look up the system they need from the runner's runtime when the word runs,
 * so registering does not require those systems to exist yet. A missing system or a wrong usage
 * gives Outcome::bad; an expectation that was evaluated and did not hold gives Outcome::fail with
 * the actual state.
 */
#include "game/feedback_script.h"

#include <iostream>

#include "Assets/Scripts/GameAudio.h"
#include "Assets/Scripts/driving_events.h"
#include "engine/render/particles.h"
#include "engine/ui/strings.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_manager.h"

namespace vornstunt {

namespace {

using vorn::Args;
using vorn::Outcome;
using vorn::ScenarioRunner;

// Shared by the engine and music words; what is the noun used in the messages, and playing is the
// state read just before the call. One comparison serves both words: with playing false, "silent"
// gives false == false and passes, while "playing" gives false == true and fails with "silent" as
// the actual state.
Outcome playingOrSilent(const std::string& what, bool playing, const Args& w) {
  if (w.size() != 1 || (w[0] != "playing" && w[0] != "silent"))
    return Outcome::bad("usage: expect " + what + " playing|silent");
  if (playing == (w[0] == "playing")) return Outcome::pass();
  return Outcome::fail(what + " " + w[0], playing ? "playing" : "silent");
}

}  // namespace

// Call it once the runner exists and before the script runs, since a script can use these words
// only after they are added.
void addFeedbackScriptCommands(ScenarioRunner& runner) {
  runner.addExpectation("engine", "expect engine playing|silent   the player car's engine voice is heard (or not)",
                        [](ScenarioRunner& r, const Args& w) {
                          GameAudio* a = GameAudio::of(r.runtime());
                          // The audio is looked up before the words are checked, so without it
                          // even a misspelt line reports "no game audio".
                          if (!a) return Outcome::bad("no game audio");
                          return playingOrSilent("engine", a->enginePlaying(), w);
                        });
  runner.addExpectation("music", "expect music playing|silent    the music loop is heard (or not)",
                        [](ScenarioRunner& r, const Args& w) {
                          GameAudio* a = GameAudio::of(r.runtime());
                          if (!a) return Outcome::bad("no game audio");
                          return playingOrSilent("music", a->musicPlaying(), w);
                        });
  // The name holds two words, so w starts after "engine" and has just the quantity to print.
  runner.addCommand("print engine",
                    "print engine pitch|gear|rpm     the player car's engine voice pitch factor (gear, revs)",
                    [](ScenarioRunner& r, const Args& w) {
                      GameAudio* a = GameAudio::of(r.runtime());
                      if (!a) return Outcome::bad("no game audio");
                      if (w.size() != 1) return Outcome::bad("usage: print engine pitch|gear|rpm");
                      // The value goes to standard output and is not compared with anything.
                      // std::endl flushes it at once, so it is visible even if a later step of the
                      // script ends the run.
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
  runner.addExpectation("particles",
                        "expect particles KIND OP N       live particles of nitro|smoke|dust|sparks|confetti|lines",
                        [](ScenarioRunner& r, const Args& w) {
                          vorn::ParticleSystem* ps = vorn::ParticleSystem::of(r.runtime());
                          if (!ps) return Outcome::bad("no particle system");
                          // The word count is tested before w is indexed. A wrong count leaves
                          // both values empty, so it ends in the same usage message as an unknown
                          // kind or a value that is not a number.
                          const auto kind = w.size() == 3 ? vorn::particleKindNamed(w[0]) : std::nullopt;
                          const auto want = w.size() == 3 ? ScenarioRunner::parseValue(w[2]) : std::nullopt;
                          if (!kind || !want || !want->is_number())
                            return Outcome::bad("usage: expect particles nitro|smoke|dust|sparks|confetti|lines OP N");
                          const int live = ps->live(*kind);
                          // compare has three results: empty for an operator it does not know,
                          // otherwise true or false. The emptiness test must come first, because
                          // reading *ok from an empty optional is undefined. With "smoke == 5" and
                          // 3 live particles the result is false, and the failure reports
                          // "particles smoke == 5" against "3".
                          const auto ok = ScenarioRunner::compare(live, w[1], *want);
                          if (!ok) return Outcome::bad("expect particles: unknown comparison \"" + w[1] + "\"");
                          if (*ok) return Outcome::pass();
                          return Outcome::fail("particles " + w[0] + " " + w[1] + " " + w[2], std::to_string(live));
                        });
  runner.addCommand("lang",
                    "lang zh|en                      show the interface in Chinese or English (scripts start in zh)",
                    [](ScenarioRunner& r, const Args& w) {
                      vorn::StringTable* t = vorn::StringTable::of(r.runtime());
                      if (!t) return Outcome::bad("no string tables");
                      // The code must be exactly zh or en, so setLanguage is not reached with
                      // another word.
                      if (w.size() != 1 || (w[0] != "zh" && w[0] != "en")) return Outcome::bad("usage: lang zh|en");
                      t->setLanguage(w[0]);
                      return Outcome::pass();
                    });
  runner.addExpectation("shown", "expect shown ADDRESS == \"TEXT\"   what a label shows in the language in use",
                        [](ScenarioRunner& r, const Args& w) {
                          // Unlike the lang command, a missing table is no error here: the label's
                          // own text is then compared as it stands.
                          vorn::StringTable* t = vorn::StringTable::of(r.runtime());
                          if (w.size() != 3 || w[1] != "==")
                            return Outcome::bad("usage: expect shown ADDRESS == \"TEXT\"");
                          std::string err;
                          // On failure the runner fills err with the reason, which is passed on as
                          // the message.
                          vorn::SceneObject* o = r.object(w[0], err);
                          if (!o) return Outcome::bad(err);
                          auto* label = o->getComponent<vorn::Label>();
                          if (!label) return Outcome::bad(w[0] + " has no label");
                          // A quoted word keeps its opening quote as the mark that it was quoted.
                          const std::string want = !w[2].empty() && w[2][0] == '"' ? w[2].substr(1) : w[2];
                          // The comparison uses the text after the table has put it into the
                          // current language, so the same label can need a different expected text
                          // after lang en.
                          const std::string shown = t ? t->display(label->text) : label->text;
                          if (shown == want) return Outcome::pass();
                          return Outcome::fail("shown \"" + want + "\"", "\"" + shown + "\"");
                        });
  runner.addCommand("booster",
                    "booster                        fire a booster zone under the player car (stand-in trigger)",
                    [](ScenarioRunner& r, const Args& w) {
                      if (!w.empty()) return Outcome::bad("usage: booster");
                      vorn::Runtime& rt = r.runtime();
                      vorn::VehicleManager* m = vorn::VehicleManager::of(rt);
                      // A missing manager and a manager without an active player vehicle both end
                      // as "no player car".
                      vorn::VehicleController* vc = m ? m->activePlayerVehicle(rt) : nullptr;
                      if (!vc) return Outcome::bad("no player car");
                      // The event is raised directly at the car's present position, so the car
                      // does not have to drive through a zone.
                      driving_events::booster(rt, vc->transform().position());
                      return Outcome::pass();
                    });
}

}  // namespace vornstunt
