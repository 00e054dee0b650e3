#include "game/game_setup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/DrivingEffects.h"
#include "Assets/Scripts/GameAudio.h"
#include "Assets/Scripts/LanguageVorn.h"
#include "Assets/Scripts/StuntCourse.h"
#include "Assets/Scripts/VornQuality.h"
#include "ads/ad_network.h"
#include "ads/ad_overlay.h"
#include "ads/ads_script.h"
#include "ads/ads_system.h"
#include "courses/CarRoster.h"
#include "engine/app/desktop_loop.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl_context.h"
#include "engine/render/particles.h"
#include "engine/render/picture.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/ui/strings.h"
#include "engine/ui/widgets.h"
#include "game/fair_run_script.h"
#include "game/feedback_script.h"
#include "game/game_icon.h"
#include "game/run_script.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"
#include "vehicle/vehicle_script.h"
#include "vorn_version.h"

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
  VornQuality::runOverride = vorn::parseQuality(session.options().quality);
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
    if (auto err = ads->network->configure(session.options().adsSettings)) vorn::logError("--ads: " + *err);
  ads->system = std::make_unique<vorn::ads::AdsSystem>(session.runtime(), *ads->network);
  session.onShutdown([ads] {
    ads->system.reset();
    ads->network.reset();
  });
}

namespace {

bool screenshot(vorn::GameSession& session, const std::string& path, int width, int height);

void addScriptCommands(vorn::ScenarioRunner& runner, std::function<vorn::GameSession&()> session) {
  vorn::addVehicleScriptCommands(runner);
  fair_run_script::addCommands(runner);
  run_script::addCommands(runner);
  addFeedbackScriptCommands(runner);
  auto network = [session]() -> vorn::ads::AdNetwork* {
    auto* s = session().runtime().system<vorn::ads::AdsSystem>();
    return s ? &s->network() : nullptr;
  };
  runner.addCommand("ads", "ads fill|latency|fail-load|fail-open|adapter|earn|close|set ...  (simulated ad network)",
                    [network](vorn::ScenarioRunner&, const vorn::Args& a) {
                      auto* n = network();
                      if (!n) return vorn::Outcome::bad("no ad network");
                      auto err = vorn::ads::runAdsCommand(*n, a);
                      return err ? vorn::Outcome::bad(*err) : vorn::Outcome::pass();
                    });
  runner.addCommand(
      "screenshot", "screenshot FILE [WxH]           draw the current frame offscreen into a PNG (default 1280x720)",
      [session](vorn::ScenarioRunner&, const vorn::Args& a) {
        if (a.empty() || a.size() > 2) return vorn::Outcome::bad("screenshot FILE [WxH]");
        int w = 1280, h = 720;
        if (a.size() == 2) {
          char tail = 0;
          if (std::sscanf(a[1].c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
            return vorn::Outcome::bad("screenshot: the size is WIDTHxHEIGHT, got \"" + a[1] + "\"");
        }
        if (!screenshot(session(), a[0], w, h)) return vorn::Outcome::bad("screenshot: could not write " + a[0]);
        return vorn::Outcome::pass();
      });
  runner.addExpectation("ad",
                        "ad banner visible|hidden, ad showing KIND|none, ad loaded KIND, ad shown KIND count OP N, ad "
                        "consent KEY == true",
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

  bool attach(vorn::GameSession& session, vorn::GlContext* window, vorn::GlContext& context) {
    // Program binaries are kept with the saves; tests (saves in memory) keep none.
    const auto& o = session.options();
    const std::filesystem::path cache =
        o.memoryPrefs || o.dataDir.empty() ? std::filesystem::path() : o.dataDir / "programs.cache";
    renderer = std::make_unique<vorn::Renderer>(cache);
    if (!renderer->status()) {
      vorn::logError("the renderer could not start: " + renderer->status().error());
      renderer.reset();
      return false;
    }
    // A first start in a window picks the preset this driver can afford.
    vorn::Prefs& prefs = session.prefs();
    const vorn::Quality fallback = vorn::defaultQuality(context.rendererName(), context.versionName());
    if (window && !prefs.hasKey(VornQuality::kKey)) prefs.setInt(VornQuality::kKey, static_cast<int>(fallback));
    system = std::make_unique<vorn::RenderSystem>(*renderer, window);
    system->setQuality([&prefs, fallback] { return VornQuality::current(prefs, fallback); });
    runtime = &session.runtime();
    vorn::Runtime& rt = *runtime;
    system->addOverlay([&rt](vorn::UiDrawList& ui, glm::vec2 frame) {
      if (auto* fx = DrivingEffects::of(rt)) fx->drawOverlay(ui, frame);
    });
    runtime->addSystem(system.get());
    return true;
  }
  void detach() {
    if (runtime && system) runtime->removeSystem(system.get());
    system.reset();
    renderer.reset();
  }
  ~Drawing() { detach(); }
};

#ifdef __EMSCRIPTEN__
// The browser: tilt on a device without an orientation sensor steers with the arrows (the
// dashboard shows them), and the settings panel says so, once.
void noteTiltFallback(vorn::GameSession& session, bool& noted) {
  vorn::Runtime& rt = session.runtime();
  if (noted || rt.input().hasAccelerometer) return;
  auto* m = vorn::VehicleManager::of(rt);
  if (!m || m->mobileController() != static_cast<int>(vorn::MobileController::Tilt)) return;
  vorn::SceneObject* card = rt.find("/PanelCanvas/SettingsPanel/Card");
  if (!card || !card->activeInHierarchy()) return;
  noted = true;
  vorn::SceneObject& note = rt.createObject("TiltNote", card, true);
  vorn::RectTransform& r = *note.rectTransform();
  r.anchorMin = {0.f, 0.f};
  r.anchorMax = {1.f, 0.f};
  r.pivot = {0.5f, 0.f};
  r.sizeDelta = {-40.f, 40.f};
  r.anchoredPosition = {0.f, 12.f};
  auto& label = note.addComponent<vorn::Label>();
  label.text = "No tilt sensor here: steering with the arrows";
  label.fontSize = 24.f;
  label.color = {1.f, 0.85f, 0.3f, 1.f};
  vorn::logInfo("tilt: no orientation sensor; the arrows steer");
}
#endif

int runWindow(vorn::GameSession& session, const vorn::AppOptions& options) {
#ifdef __EMSCRIPTEN__
  session.runtime().input().tiltStandIn = false;
  auto noted = std::make_shared<bool>(false);
  session.onFrame([&session, noted] { noteTiltFallback(session, *noted); });
#endif
  auto drawing = std::make_shared<Drawing>();
  vorn::WindowHooks hooks;
  hooks.attach = [&session, drawing](vorn::GlContext& ctx) { drawing->attach(session, &ctx, ctx); };
  hooks.screenshot = [drawing](const std::string& path) {
    return drawing->system && vorn::writePng(path, drawing->system->screenshot()).ok();
  };
  hooks.detach = [drawing] { drawing->detach(); };
  hooks.icon = [] { return drawGameIcon(64); };
  return vorn::runWindowLoop(session, options, hooks);
}

bool screenshot(vorn::GameSession& session, const std::string& path, int width, int height) {
  auto context = vorn::GlContext::offscreen(width, height);
  if (!context) {
    vorn::logError("no offscreen drawing: " + context.error());
    return false;
  }
  Drawing drawing;
  if (!drawing.attach(session, nullptr, **context)) return false;
  drawing.system->setFrameSize({width, height});
  drawing.system->drawFrame(session.runtime());
  const auto written = vorn::writePng(path, drawing.system->screenshot());
  if (!written) vorn::logError(written.error());
  drawing.detach();
  return written.ok();
}

}  // namespace

vorn::GameDescription describeGame() {
  vorn::GameDescription g;
  g.name = "Vorn Stunt";
  g.version = VORN_VERSION;
  g.requiredFiles = {"Assets/Cars/roster.json"};  // the demo's script is checked when it is asked for
  for (int level = 1; level <= 20; ++level) {
    char name[40];
    std::snprintf(name, sizeof name, "Assets/Levels/course_%02d.json", level);
    g.requiredFiles.emplace_back(name);
  }
  g.scenes = sceneFiles();
  g.configure = configureSession;
  g.scriptCommands = addScriptCommands;
  g.runWindow = runWindow;
  g.screenshot = screenshot;
  g.demoScript = "Assets/Demo/demo.scn";
  return g;
}

}  // namespace vornstunt
