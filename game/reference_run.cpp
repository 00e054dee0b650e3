#include "game/reference_run.h"

#include "Assets/Scripts/RunTimer.h"
#include "engine/app/game_session.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"
#include "game/game_setup.h"
#include "vehicle/vehicle_script.h"

namespace vornstunt {

std::optional<RunRecord> referenceRun(const std::filesystem::path& assetRoot, int level, std::string& error,
                                      double limitSeconds) {
  vorn::SessionOptions o;
  o.assetRoot = assetRoot;
  o.scenes = sceneFiles();
  o.testDoubles = true;
  o.memoryPrefs = true;
  o.launchBrowser = false;
  vorn::GameSession session(o, configureSession);
  session.prefs().setInt("stuntLevel", level);
  session.prefs().setInt("currentstuntcar", 0);
  session.boot();
  vorn::Runtime& rt = session.runtime();
  rt.loadSceneNow(2);
  session.frame();
  if (auto r = vorn::vehicle_script::drive(rt, {"autopilot"}); !r.ok) {
    error = "level " + std::to_string(level + 1) + ": " + r.error;
    return std::nullopt;
  }
  const int frames = static_cast<int>(limitSeconds * 60.0);
  for (int i = 0; i < frames; ++i) {
    session.frame();
    RunTimer* timer = RunTimer::instance.get();
    if (timer && timer->finished()) return timer->record();
    // A fall too many ends the run with the exit panel, at time scale 0.
    if (rt.timeScale() == 0.f) break;
  }
  error = "level " + std::to_string(level + 1) + ": the reference driver did not reach the finish";
  return std::nullopt;
}

}  // namespace vornstunt
