#pragma once
// Runs the game's real scenes headless for tests: recording audio and platform, in-memory
// preferences, the simulated ad network, fixed 1/60 s frames. Buttons are pressed through
// the interface's pointer path, as a player would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads/ads_system.h"
#include "engine/app/game_session.h"
#include "engine/app/scenario_runner.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/recording_audio.h"
#include "engine/platform/recording_platform.h"
#include "engine/prefs/prefs.h"
#include "game/game_setup.h"

class GameHarness {
 public:
  /// Changes to the session's options (the command line's), applied at every (re)start.
  using Options = std::function<void(vorn::SessionOptions&)>;
  explicit GameHarness(Options options = {}) : options_(std::move(options)) { rebuild(); }

  vorn::GameSession& session() { return *session_; }
  vorn::Runtime& rt() { return session_->runtime(); }
  vorn::Prefs& prefs() { return session_->prefs(); }
  vorn::RecordingAudio& audio() { return *session_->recordingAudio(); }
  vorn::RecordingPlatform& platform() { return *session_->recordingPlatform(); }
  vorn::LogRecorder& log() { return session_->log(); }
  vorn::ads::AdNetwork& ads() { return rt().system<vorn::ads::AdsSystem>()->network(); }

  /// Boot scene, then scene `index` at once (as the scenario command "start N").
  void start(int index) {
    session_->boot();
    if (index != 0) rt().loadSceneNow(index);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) session_->frame(1.f / 60.f);
  }
  /// Runs frames for `seconds` of unscaled time.
  void simulate(double seconds) { frames(static_cast<int>(std::llround(seconds * 60.0))); }

  /// The object at `path`; fails the test when there is none.
  vorn::SceneObject& at(const std::string& path) {
    vorn::SceneObject* o = rt().find(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return o ? *o : placeholder();
  }
  /// Clicks the button at `path` through pointer events; fails the test when it is covered,
  /// inactive or not interactable.
  void press(const std::string& path) {
    vorn::Outcome o = runner().clickObject(at(path));
    EXPECT_TRUE(o.ok) << path << ": expected " << o.expected << ", got " << o.got << o.error;
  }
  /// Runs one scenario-script line (commands or "expect ...").
  void script(const std::string& text) { EXPECT_TRUE(runner().runText(text, "inline")); }
  /// Runs script lines that may be refused; whether they all passed (messages on stderr).
  bool tryScript(const std::string& text) { return runner().runText(text, "inline"); }
  /// Presses `object` through pointer events; false (no failure) when it is covered.
  bool tryPress(vorn::SceneObject& object) { return runner().clickObject(object).ok; }

  /// Preferences kept across a restart of the game (a new session on the same values).
  void restart() {
    vorn::PrefMap kept = static_cast<vorn::CachedPrefs&>(prefs()).values();
    rebuild(std::move(kept));
  }
  /// The same, started with other options.
  void restart(Options options) {
    options_ = std::move(options);
    restart();
  }

 private:
  void rebuild(vorn::PrefMap values = {}) {
    runner_.reset();
    session_.reset();
    vorn::SessionOptions o;
    o.assetRoot = VORN_SOURCE_DIR;
    o.scenes = vornstunt::sceneFiles();
    o.testDoubles = true;
    o.memoryPrefs = true;
    o.launchBrowser = false;
    if (options_) options_(o);
    session_ = std::make_unique<vorn::GameSession>(o, vornstunt::configureSession);
    auto& p = static_cast<vorn::CachedPrefs&>(session_->prefs());
    for (auto& [k, v] : values) {
      if (v.type == vorn::PrefValue::Type::Int)
        p.setInt(k, v.i);
      else if (v.type == vorn::PrefValue::Type::Blob)
        p.setBlob(k, v.b);
      else
        p.setFloat(k, v.f);
    }
  }
  vorn::ScenarioRunner& runner() {
    if (!runner_) {
      vorn::ScenarioRunner::Hooks h;
      h.runtime = [this]() -> vorn::Runtime& { return rt(); };
      h.frame = [this] { session_->frame(1.f / 60.f); };
      h.boot = [this] { session_->boot(); };
      h.restart = [this] { restart(); };
      h.mark = [this] { session_->mark(); };
      h.soundCount = [this](const std::string& n) { return session_->audio().oneShotCount(n); };
      h.soundClips = [this] {
        std::vector<std::string> names;
        for (const vorn::AudioClip* c : session_->audio().clips()) names.push_back(c->name);
        return names;
      };
      h.listenerVolume = [this] { return session_->audio().listenerVolume(); };
      h.sourceVolume = [](vorn::SceneObject&) { return std::optional<float>(); };
      h.vibrations = [this] { return platform().vibrations(); };
      h.lastUrl = [this] { return platform().lastUrl(); };
      h.clipboard = [this] { return platform().getClipboard(); };
      h.quitRequested = [this] { return session_->quitRequested(); };
      h.setPrefInt = [this](const std::string& k, int v) { prefs().setInt(k, v); };
      h.setPrefFloat = [this](const std::string& k, float v) { prefs().setFloat(k, v); };
      h.getPref = [this](const std::string& k, bool isInt) -> std::optional<nlohmann::json> {
        if (!prefs().hasKey(k)) return std::nullopt;
        if (isInt) return nlohmann::json(prefs().getInt(k));
        return nlohmann::json(prefs().getFloat(k));
      };
      runner_ = std::make_unique<vorn::ScenarioRunner>(h);
      vornstunt::describeGame().scriptCommands(*runner_, [this]() -> vorn::GameSession& { return *session_; });
    }
    return *runner_;
  }
  vorn::SceneObject& placeholder() { return rt().createObject("(missing)"); }

  Options options_;
  std::unique_ptr<vorn::GameSession> session_;
  std::unique_ptr<vorn::ScenarioRunner> runner_;
};
