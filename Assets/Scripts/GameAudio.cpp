#include "Assets/Scripts/GameAudio.h"

#include <algorithm>
#include <cmath>

#include "Assets/Scripts/StuntModels.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "vehicle/vehicle_manager.h"

namespace {
constexpr float kSquealEvery = 0.3f;  // seconds between overlapping squeal clips while sliding
constexpr float kScrapeEvery = 0.25f;
constexpr float kCrashCooldown = 0.6f;
constexpr float kCrashKmh = 28.f;      // speed lost in one frame that counts as a crash
constexpr float kJumpSeconds = 0.25f;  // shorter flights are bumps, not landings
}  // namespace

GameAudio* GameAudio::of(vorn::Runtime& runtime) {
  for (vorn::System* s : runtime.systems())
    if (auto* a = dynamic_cast<GameAudio*>(s)) return a;
  return nullptr;
}

int GameAudio::bodySemitones(int index) {
  // Each body its own note: heavy cars low, light ones high, no two neighbours alike.
  static constexpr int kNotes[] = {0, 3, -2, 5, -4, 7, 2, -5, 4, 9};
  constexpr int n = static_cast<int>(std::size(kNotes));
  return kNotes[((index % n) + n) % n];
}

bool GameAudio::ensureSources(vorn::Runtime& rt) {
  if (!rt.hasAudio()) return false;
  if (audio_ == &rt.audio()) return true;
  audio_ = &rt.audio();
  src_ = {audio_->createSource(), audio_->createSource(), audio_->createSource(), audio_->createSource(),
          audio_->createSource()};
  // Heard only as loops: the music above all would otherwise be held twice.
  for (const char* name : {"engine_loop", "nitro_hiss", "wind", "music_menu", "music_drive"})
    audio_->voiceOnly(audio_->clip(name));
  return true;
}

void GameAudio::play(const char* clip, float scale) {
  if (audio_) audio_->playOneShot(src_.effects, audio_->clip(clip), scale);
}

void GameAudio::loop(vorn::SourceId source, const char* clip, float pitch, float volume) {
  if (!audio_) return;
  if (volume <= 0.001f) {
    if (audio_->engineVoice(source)) audio_->stopEngineVoice(source);
    return;
  }
  const vorn::AudioClip* c = clip ? audio_->clip(clip) : nullptr;
  if (clip && !c) return;  // a missing clip stays silent rather than humming a made-up tone
  audio_->setEngineVoice(source, {c, pitch, volume});
}

void GameAudio::booster() { play("booster", 1.f); }
void GameAudio::checkpoint() { play("checkpoint", 0.9f); }
void GameAudio::finish() { play("fanfare", 0.75f); }

bool GameAudio::enginePlaying() const { return audio_ && audio_->voiceAudible(src_.engine); }

float GameAudio::enginePitch() const {
  const vorn::EngineVoice* v = audio_ ? audio_->engineVoice(src_.engine) : nullptr;
  return v ? v->pitch : 0.f;
}

bool GameAudio::musicPlaying() const { return audio_ && audio_->voiceAudible(src_.music); }

void GameAudio::sceneLoaded(vorn::Runtime& rt, int buildIndex) {
  if (!ensureSources(rt)) return;
  music_ = buildIndex == 2 ? "music_drive" : "music_menu";
}

void GameAudio::silenceCar() {
  if (!audio_) return;
  for (vorn::SourceId s : {src_.engine, src_.hiss, src_.wind})
    if (audio_->engineVoice(s)) audio_->stopEngineVoice(s);
  nitrous_ = false;
  air_ = 0.f;
  haveLast_ = false;
}

void GameAudio::afterRoutines(vorn::Runtime& rt) {
  if (!ensureSources(rt)) return;
  auto& prefs = rt.prefs();
  const float master = std::clamp(prefs.getFloat("MaxSound", 1.f), 0.f, 1.f);
  for (vorn::SourceId s : {src_.effects, src_.engine, src_.hiss, src_.wind})
    if (audio_->sourceVolume(s) != master) audio_->setSourceVolume(s, master);
  updateMusic(rt);

  vorn::VehicleManager* manager = vorn::VehicleManager::of(rt);
  vorn::VehicleController* vc = manager ? manager->activePlayerVehicle(rt) : rt.findFirst<vorn::VehicleController>();
  if (vc != car_.get()) {
    silenceCar();
    car_ = vc;
    gearbox_.reset();
    body_ = 0;
    if (vc)
      if (StuntModels* models = StuntModels::instaSM.get())
        for (size_t i = 0; i < models->carModels.size(); ++i)
          if (models->carModels[i].get() == &vc->object()) body_ = static_cast<int>(i);
  }
  if (!vc || !vc->isActiveAndEnabled() || !vc->physics() || !vc->engineRunning()) {
    silenceCar();
    return;
  }
  updateCar(vc, rt.time().deltaTime);
}

void GameAudio::updateCar(vorn::VehicleController* vc, float dt) {
  const vorn::CarPhysics& car = *vc->physics();
  const vorn::CarInput& in = car.input();
  // The body's own speed: the controller's read-out is zeroed by the run controller on the ground.
  const float speed = car.speedKmh();
  const float wheelKmh = std::abs(car.forwardSpeed()) * 3.6f;
  const bool grounded = car.grounded();
  const vorn::Rigidbody* rb = vc->rigidbody();
  const glm::vec3 velocity = rb ? rb->velocity() : glm::vec3(0.f);
  const glm::vec3 position = rb ? rb->position() : glm::vec3(0.f);

  // Engine: the gearbox turns road speed into revs; the body sets the note.
  gearbox_.update(wheelKmh, car.params().topSpeedKmh, in.throttle, dt);
  const float note = std::pow(2.f, static_cast<float>(bodySemitones(body_)) / 12.f);
  const float pitch = (0.55f + 1.1f * gearbox_.revs() + 0.05f * in.throttle) * note;
  const float volume = 0.3f + 0.3f * in.throttle + (car.nitrous() ? 0.1f : 0.f);
  loop(src_.engine, "engine_loop", pitch, volume);

  // Nitrous: a burst when it opens, a hiss while it stays open.
  const bool nitro = car.nitrous();
  if (nitro && !nitrous_) play("nitro", 0.9f);
  nitrous_ = nitro;
  loop(src_.hiss, "nitro_hiss", 1.f, nitro ? 0.45f : 0.f);

  // Wind: rises with speed, loudest in the air.
  const float rush = std::clamp(speed / 220.f, 0.f, 1.f);
  loop(src_.wind, "wind", 0.8f + 0.5f * rush, rush * (grounded ? 0.25f : 0.9f));

  if (dt <= 0.f) return;  // paused: no events, nothing moves
  const bool respawned = haveLast_ && glm::distance(position, lastPosition_) > 5.f;

  // Landing: the thump follows the speed the car came down with.
  if (!grounded) {
    air_ += dt;
    fallSpeed_ = std::max(fallSpeed_, -velocity.y);
  } else {
    if (air_ >= kJumpSeconds && !respawned && fallSpeed_ > 2.f) play("land", std::clamp(fallSpeed_ / 14.f, 0.25f, 1.f));
    air_ = 0.f;
    fallSpeed_ = 0.f;
  }

  // Tyres: overlapping squeals while they slide (drift, hard braking, sharp turns).
  squealWait_ = std::max(0.f, squealWait_ - dt);
  const float slip = grounded && speed > 15.f ? car.slip() : 0.f;
  if (slip > 0.35f && squealWait_ <= 0.f) {
    play("squeal", std::clamp(slip, 0.3f, 1.f) * 0.8f);
    squealWait_ = kSquealEvery;
  }

  // Rails: metal on metal while the body rubs one side-on.
  scrapeWait_ = std::max(0.f, scrapeWait_ - dt);
  if (car.sideContact() && speed > 10.f && scrapeWait_ <= 0.f) {
    play("scrape", std::clamp(speed / 120.f, 0.3f, 1.f));
    scrapeWait_ = kScrapeEvery;
  }

  // Crash: a sudden loss of speed that no brake can give.
  crashWait_ = std::max(0.f, crashWait_ - dt);
  if (haveLast_ && !respawned && crashWait_ <= 0.f) {
    const glm::vec2 before(lastVelocity_.x, lastVelocity_.z), now(velocity.x, velocity.z);
    const float lost = (glm::length(before) - glm::length(now)) * 3.6f;
    if (lost > kCrashKmh) {
      play("crash", std::clamp(lost / 80.f, 0.4f, 1.f));
      crashWait_ = kCrashCooldown;
    }
  }
  lastVelocity_ = velocity;
  lastPosition_ = position;
  haveLast_ = true;
}

void GameAudio::updateMusic(vorn::Runtime& rt) {
  if (music_.empty()) music_ = rt.activeScene() == 2 ? "music_drive" : "music_menu";
  auto& prefs = rt.prefs();
  const float master = std::clamp(prefs.getFloat("MaxSound", 1.f), 0.f, 1.f);
  const float music = std::clamp(prefs.getFloat(kMusicKey, kDefaultMusic), 0.f, 1.f);
  if (audio_->sourceVolume(src_.music) != master * music) audio_->setSourceVolume(src_.music, master * music);
  const vorn::EngineVoice* v = audio_->engineVoice(src_.music);
  const vorn::AudioClip* clip = audio_->clip(music_);
  if (clip && (!v || v->clip != clip)) audio_->setEngineVoice(src_.music, {clip, 1.f, 1.f});
}
