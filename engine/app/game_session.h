#pragma once
/// One run of the game: the runtime and the services around it (preferences on disk,
/// sound, device services, interface events), wired the same way for the window, the
/// headless runner, scenario scripts and the game's own tests.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"

namespace vorn {

class RecordingAudio;
class RecordingPlatform;
class MemoryPrefs;

struct SessionOptions {
  std::filesystem::path assetRoot;  ///< folder holding Assets/
  std::filesystem::path dataDir;    ///< save folder (prefs database)
  std::vector<std::string> scenes;  ///< scene file per build index
  /// Tests and scenario scripts: recording audio and platform instead of the devices.
  bool testDoubles = false;
  /// With test doubles: the real sound device all the same (a script heard through a driver).
  bool realAudio = false;
  /// Interface language ("zh", "en"); empty: from the system locale.
  std::string language;
  /// Tests only: preferences in memory (nothing on disk).
  bool memoryPrefs = false;
  /// The desktop platform opens a browser for links (off headless: the link is logged).
  bool launchBrowser = true;
  /// Extra settings handed to the game's configure step (e.g. "--ads" text).
  std::string adsSettings;
  /// The graphics preset of this run ("low", "medium", "high"; empty: the saved one).
  std::string quality;
  glm::vec2 windowSize{1280.f, 720.f};
};

class GameSession {
 public:
  /// Builds the services; `configure` then adds the game's systems (physics, tweens, ads,
  /// drawing) and may reach every service through the session.
  using Configure = std::function<void(GameSession&)>;
  GameSession(SessionOptions options, const Configure& configure);
  /// Commits the preferences, destroys every object, then the services.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  Runtime& runtime() { return *runtime_; }
  Prefs& prefs() { return *prefs_; }
  AudioSystem& audio() { return *audio_; }
  Platform& platform() { return *platform_; }
  UiSystem& ui() { return ui_; }
  LogRecorder& log() { return log_; }
  const SessionOptions& options() const { return options_; }
  /// The test doubles, when the session uses them (else nullptr).
  RecordingAudio* recordingAudio() const { return recordingAudio_; }
  RecordingPlatform* recordingPlatform() const { return recordingPlatform_; }

  /// Adds a system the runtime owns; they go with it, the last added first.
  System& addSystem(std::unique_ptr<System> system);
  /// Runs `fn` when the session ends, before the runtime is cleared (reverse order).
  void onShutdown(std::function<void()> fn) { shutdown_.push_back(std::move(fn)); }
  /// Runs `fn` after each frame (after the runtime's own end-of-frame work).
  void onFrame(std::function<void()> fn) { perFrame_.push_back(std::move(fn)); }
  /// Runs `fn` when the scenario runner says "mark".
  void onMark(std::function<void()> fn) { marks_.push_back(std::move(fn)); }
  void mark();

  /// Loads the boot scene (build index 0).
  bool boot();
  /// One frame of `seconds` real time.
  void frame(float seconds = 1.f / 60.f);
  bool quitRequested() const { return platform_->quitRequested(); }

 private:
  void showSaveNotice();
  SessionOptions options_;
  LogRecorder log_;
  LogRecorder* previousRecorder_ = nullptr;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<Platform> platform_;
  RecordingAudio* recordingAudio_ = nullptr;
  RecordingPlatform* recordingPlatform_ = nullptr;
  std::unique_ptr<Runtime> runtime_;
  UiSystem ui_;
  std::vector<std::function<void()>> shutdown_;
  std::vector<std::function<void()>> perFrame_;
  Ref<SceneObject> saveNotice_;  // on the menu while progress cannot be saved
  std::vector<std::function<void()>> marks_;
};

/// The folder holding Assets/: `override` when set, else $VORN_ASSETS, else an installed
/// program's ../share/vornstunt, else the source tree the program was built from, else the
/// program's own folder (or one above it).
std::filesystem::path findAssetRoot(const std::filesystem::path& override, const char* argv0);
/// The first of `files` (relative to `root`) that is missing or not a readable file, as a
/// message naming it; nothing when all are there.
std::optional<std::string> missingGameData(const std::filesystem::path& root, const std::vector<std::string>& files);

}  // namespace vorn
