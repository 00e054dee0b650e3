#include "game/game_setup.h"

#include <cstdlib>
#include <iostream>

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/DrivingEffects.h"
#include "Assets/Scripts/GameAudio.h"
#include "Assets/Scripts/LanguageVorn.h"
#include "Assets/Scripts/CarRoster.h"
#include "Assets/Scripts/StuntCourse.h"
#include "ads/ad_network.h"
#include "ads/ad_overlay.h"
#include "ads/ads_script.h"
#include "ads/ads_system.h"
#include "engine/app/desktop_loop.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics_system.h"
#include "engine/render/gl_context.h"
#include "engine/render/particles.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/render/picture.h"
#include "engine/core/log.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"
#include "vehicle/vehicle_script.h"
#include "engine/ui/strings.h"
#include "engine/ui/widgets.h"
#include "game/feedback_script.h"

namespace vornstunt {

const std::vector<std::string>& sceneFiles() {
  static const std::vector<std::string> scenes = {"Assets/Scenes/boot.json", "Assets/Scenes/menu.json",
                                                  "Assets/Scenes/driving.json"};
  return scenes;
}

namespace {

struct AdsParts {
  std::unique_ptr<vorn::ads::AdNetwork> network;
  std::unique_ptr<vorn::ads::AdsSystem> system;
};

}  // namespace

namespace {

// The words of both languages, and the one to show: --lang, else (outside tests and scripts,
// which always start in Chinese) the player's saved choice, else the system locale.
std::unique_ptr<vorn::StringTable> makeStrings(vorn::GameSession& session) {
  auto strings = std::make_unique<vorn::StringTable>();
  for (const char* lang : {"zh", "en"}) {
    const auto file = session.options().assetRoot / "Assets" / "Strings" / (std::string(lang) + ".json");
    if (std::string err = strings->load(lang, file.string()); !err.empty()) vorn::logError(err);
  }
  std::string lang = session.options().language;
  if (lang.empty() && !session.options().testDoubles) {
    lang = LanguageVorn::saved(session.prefs());
    if (lang.empty()) lang = vorn::languageFromLocale(std::getenv("LC_ALL"), std::getenv("LANG"));
  }
  strings->setLanguage(lang.empty() ? "zh" : lang);
  return strings;
}

}  // namespace

void configureSession(vorn::GameSession& session) {
  vorn::registerUiTypes();
  vorn::registerAudioTypes();
  vorn::ads::registerAdsTypes();
  vorn::registerPhysicsTypes();
  vorn::registerRenderTypes();
  vorn::registerVehicleTypes();
  CarRoster::setAssetRoot(session.options().assetRoot.string());
  StuntCourse::assetRoot = session.options().assetRoot;

  session.addSystem(std::make_unique<vorn::PhysicsSystem>());
  session.addSystem(std::make_unique<vorn::VehicleManager>());
  session.addSystem(std::make_unique<TweenDriver>());
  session.addSystem(std::make_unique<GameAudio>());
  session.addSystem(makeStrings(session));
  session.addSystem(std::make_unique<DrivingEffects>());
  session.addSystem(std::make_unique<vorn::ParticleSystem>());

  // The simulated ad network; its callbacks come from a worker thread.
  auto ads = std::make_shared<AdsParts>();
  ads->network = std::make_unique<vorn::ads::AdNetwork>();
  if (!session.options().adsSettings.empty())
    if (auto err = ads->network->configure(session.options().adsSettings))
      vorn::logError("--ads: " + *err);
  ads->system = std::make_unique<vorn::ads::AdsSystem>(session.runtime(), *ads->network);
  session.onShutdown([ads] {
    ads->system.reset();
    ads->network.reset();
  });
}

namespace {

void addScriptCommands(vorn::ScenarioRunner& runner, std::function<vorn::GameSession&()> session) {
  vorn::addVehicleScriptCommands(runner);
  addFeedbackScriptCommands(runner);
  auto network = [session]() -> vorn::ads::AdNetwork* {
    auto* s = vorn::ads::AdsSystem::of(session().runtime());
    return s ? &s->network() : nullptr;
  };
  runner.addCommand("ads", "ads fill|latency|fail-load|fail-open|adapter|earn|close|set ...  (simulated ad network)",
                    [network](vorn::ScenarioRunner&, const vorn::Args& a) {
                      auto* n = network();
                      if (!n) return vorn::Outcome::bad("no ad network");
                      auto err = vorn::ads::runAdsCommand(*n, a);
                      return err ? vorn::Outcome::bad(*err) : vorn::Outcome::pass();
                    });
  runner.addExpectation("ad", "ad banner visible|hidden, ad showing KIND|none, ad loaded KIND, ad shown KIND count OP N, ad consent KEY == true",
                        [network](vorn::ScenarioRunner&, const vorn::Args& a) {
                          auto* n = network();
                          if (!n) return vorn::Outcome::bad("no ad network");
                          auto err = vorn::ads::checkAdExpectation(*n, a);
                          return err ? vorn::Outcome::fail("ad " + (a.empty() ? std::string() : a[0]), *err)
                                     : vorn::Outcome::pass();
                        });
}

}  // namespace

namespace {

// The drawing side: made once a GL context exists (window or offscreen).
struct Drawing {
  std::unique_ptr<vorn::Renderer> renderer;
  std::unique_ptr<vorn::RenderSystem> system;
  vorn::Runtime* runtime = nullptr;

  bool attach(vorn::Runtime& rt, vorn::GlContext* window) {
    renderer = std::make_unique<vorn::Renderer>();
    if (!renderer->ok()) {
      vorn::logError("the renderer could not start: " + renderer->error());
      renderer.reset();
      return false;
    }
    system = std::make_unique<vorn::RenderSystem>(*renderer, window);
    system->addOverlay([&rt](vorn::UiDrawList& ui, glm::vec2 frame) {
      if (auto* fx = DrivingEffects::of(rt)) fx->drawOverlay(ui, frame);
    });
    runtime = &rt;
    rt.addSystem(system.get());
    return true;
  }
  void detach() {
    if (runtime && system) runtime->removeSystem(system.get());
    system.reset();
    renderer.reset();
  }
  ~Drawing() { detach(); }
};

int runWindow(vorn::GameSession& session, const vorn::AppOptions& options) {
  auto drawing = std::make_shared<Drawing>();
  vorn::WindowHooks hooks;
  hooks.attach = [&session, drawing](vorn::GlContext& ctx) {
    drawing->attach(session.runtime(), &ctx);
  };
  hooks.screenshot = [drawing](const std::string& path) {
    return drawing->system && vorn::writePng(path, drawing->system->screenshot());
  };
  hooks.detach = [drawing] { drawing->detach(); };
  return vorn::runWindowLoop(session, options, hooks);
}

bool screenshot(vorn::GameSession& session, const std::string& path, int width, int height) {
  std::string error;
  auto context = vorn::GlContext::offscreen(width, height, &error);
  if (!context) {
    vorn::logError("no offscreen drawing: " + error);
    return false;
  }
  Drawing drawing;
  if (!drawing.attach(session.runtime(), nullptr)) return false;
  drawing.system->setFrameSize({width, height});
  drawing.system->drawFrame(session.runtime());
  std::string writeError;
  const bool ok = vorn::writePng(path, drawing.system->screenshot(), &writeError);
  if (!ok) vorn::logError(writeError);
  drawing.detach();
  return ok;
}

}  // namespace

vorn::GameDescription describeGame() {
  vorn::GameDescription g;
  g.name = "Vorn Stunt";
  g.scenes = sceneFiles();
  g.configure = configureSession;
  g.scriptCommands = addScriptCommands;
  g.runWindow = runWindow;
  g.screenshot = screenshot;
  g.demoScript = "Assets/Demo/demo.scn";
  return g;
}

}  // namespace vornstunt
