#include "engine/app/game_session.h"

#include <cstdio>
#include <cstdlib>

#include "engine/audio/mixer_audio.h"
#include "engine/audio/recording_audio.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/recording_platform.h"
#include "engine/prefs/data_dir.h"
#include "engine/prefs/sqlite_prefs.h"
#include "engine/reflect/type_registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"

#ifndef VORN_DEFAULT_ASSET_ROOT
#define VORN_DEFAULT_ASSET_ROOT ""
#endif

namespace vorn {

GameSession::GameSession(SessionOptions options, const Configure& configure) : options_(std::move(options)) {
  previousRecorder_ = setLogRecorder(&log_);
  if (options_.memoryPrefs)
    prefs_ = std::make_unique<MemoryPrefs>();
  else
    prefs_ = std::make_unique<SqlitePrefs>(prefsPath(options_.dataDir));

  std::unique_ptr<AudioBackend> device = options_.realAudio ? MixerAudio::open() : nullptr;
  if (options_.testDoubles && device) {
    audio_ = std::make_unique<AudioSystem>(std::move(device));
    auto plat = std::make_unique<RecordingPlatform>();
    recordingPlatform_ = plat.get();
    platform_ = std::move(plat);
  } else if (options_.testDoubles) {
    auto rec = std::make_unique<RecordingAudio>();
    recordingAudio_ = rec.get();
    audio_ = std::make_unique<AudioSystem>(std::move(rec));
    auto plat = std::make_unique<RecordingPlatform>();
    recordingPlatform_ = plat.get();
    platform_ = std::move(plat);
  } else {
    std::unique_ptr<AudioBackend> backend = device ? std::move(device) : MixerAudio::open();
    if (!backend) {
      // No sound device at all: the game still runs, silently, and says so once.
      logError("no sound device could be opened; the game runs without sound");
      backend = std::make_unique<RecordingAudio>();
    }
    audio_ = std::make_unique<AudioSystem>(std::move(backend));
    platform_ = std::make_unique<DesktopPlatform>(options_.launchBrowser);
  }
  // A deleted or damaged sound file leaves that sound silent; the game still starts.
  audio_->setMissingClipsSilent(true);
  audio_->loadClips(options_.assetRoot / "Assets" / "Audio");

  runtime_ = std::make_unique<Runtime>();
  runtime_->setPrefs(prefs_.get());
  runtime_->setAudio(audio_.get());
  runtime_->setPlatform(platform_.get());
  runtime_->input().windowSize = options_.windowSize;
  TypeRegistry::global().attachTo(*runtime_);
  runtime_->setSceneLoader(makeSceneLoader(options_.assetRoot.string(), options_.scenes));
  runtime_->addSystem(&ui_);
  runtime_->onFrameEnd([this] { prefs_->commit(); });
  if (configure) configure(*this);
}

GameSession::~GameSession() {
  for (auto it = shutdown_.rbegin(); it != shutdown_.rend(); ++it) (*it)();
  prefs_->commit();
  runtime_->clear();
  runtime_.reset();  // and the systems it owns
  prefs_->commit();
  setLogRecorder(previousRecorder_);
}

System& GameSession::addSystem(std::unique_ptr<System> system) { return runtime_->addSystem(std::move(system)); }

void GameSession::mark() {
  log_.mark();
  audio_->markCounts();
  if (recordingAudio_) recordingAudio_->mark();
  if (recordingPlatform_) recordingPlatform_->mark();
  for (auto& fn : marks_) fn();
}

bool GameSession::boot() { return runtime_->loadSceneNow(0); }

void GameSession::frame(float seconds) {
  runtime_->frame(seconds);
  for (auto& fn : perFrame_) fn();
  showSaveNotice();
}

void GameSession::showSaveNotice() {
  // The menu (build index 1) says it as long as it shows; the log said it once at start.
  const std::string problem = prefs_->saveProblem();
  if (problem.empty() || runtime_->activeScene() != 1 || saveNotice_.get()) return;
  SceneObject& root = runtime_->createObject("SaveNotice", nullptr, true);
  root.addComponent<Canvas>().sortingOrder = 900;
  SceneObject& bar = runtime_->createObject("Bar", &root, true);
  RectTransform& r = *bar.rectTransform();
  // Between the title and the play button, clear of the coins, the banner and the buttons.
  r.anchorMin = {0.5f, 1.f};
  r.anchorMax = {0.5f, 1.f};
  r.pivot = {0.5f, 1.f};
  r.anchoredPosition = {0.f, -282.f};
  r.setSizeDelta({900.f, 34.f});
  Image& back = bar.addComponent<Image>();
  back.color = {0.45f, 0.08f, 0.06f, 0.85f};
  back.shape = ImageShape::Rounded;
  back.cornerRadius = 8.f;
  back.raycastTarget = false;  // the menu's buttons beneath still take presses
  SceneObject& text = runtime_->createObject("Text", &bar, true);
  text.rectTransform()->anchorMin = {0.f, 0.f};
  text.rectTransform()->anchorMax = {1.f, 1.f};
  text.rectTransform()->setSizeDelta({-24.f, 0.f});
  Label& l = text.addComponent<Label>();
  l.text = "progress cannot be saved: " + problem;
  l.fontSize = 18.f;
  l.color = {1.f, 0.95f, 0.9f, 1.f};
  l.raycastTarget = false;
  saveNotice_ = Ref<SceneObject>(&root);
}

std::filesystem::path findAssetRoot(const std::filesystem::path& override, const char* argv0) {
  namespace fs = std::filesystem;
  auto has = [](const fs::path& p) { return !p.empty() && fs::exists(p / "Assets" / "Scenes"); };
  if (!override.empty()) return override;
  if (const char* env = std::getenv("VORN_ASSETS"); env && *env) return env;
  // Where the program itself lives: /proc's link first, as argv[0] may be a bare name
  // found on PATH.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = fs::canonical(fs::path(argv0), ec);
  const fs::path bin = ec ? fs::path() : exe.parent_path();
  // An installed program finds its data beside its prefix, wherever that prefix is.
  if (!bin.empty() && has(bin.parent_path() / "share" / "vornstunt")) return bin.parent_path() / "share" / "vornstunt";
  if (has(VORN_DEFAULT_ASSET_ROOT)) return VORN_DEFAULT_ASSET_ROOT;
  fs::path dir = bin;
  for (int i = 0; i < 3 && !dir.empty(); ++i, dir = dir.parent_path())
    if (has(dir)) return dir;
  // Nothing found: the installed place, so the message names where the data belongs.
  if (!bin.empty()) return bin.parent_path() / "share" / "vornstunt";
  return fs::current_path();
}

std::optional<std::string> missingGameData(const std::filesystem::path& root, const std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  for (const std::string& f : files) {
    const fs::path p = root / f;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return p.string() + ": missing";
    if (FILE* in = std::fopen(p.c_str(), "rb"))
      std::fclose(in);
    else
      return p.string() + ": cannot be read";
  }
  return std::nullopt;
}

}  // namespace vorn
