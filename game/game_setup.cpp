#include "game/game_setup.h"

#include <iostream>

#include "ads/ad_network.h"
#include "ads/ad_overlay.h"
#include "ads/ads_script.h"
#include "ads/ads_system.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"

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

void configureSession(vorn::GameSession& session) {
  vorn::registerUiTypes();
  vorn::registerAudioTypes();
  vorn::ads::registerAdsTypes();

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

vorn::GameDescription describeGame() {
  vorn::GameDescription g;
  g.name = "Vorn Stunt";
  g.scenes = sceneFiles();
  g.configure = configureSession;
  g.scriptCommands = addScriptCommands;
  return g;
}

}  // namespace vornstunt
