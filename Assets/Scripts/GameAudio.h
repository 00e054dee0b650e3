#pragma once
// The game's sound beyond the shared clip table: the player car's engine through a gearbox,
// the driving effects (nitrous, squeal, wind, landings, rails, crashes, the booster), the
// checkpoint chime, the finish fanfare and the music loops. One per runtime; it reads the
// car each frame and never waits on the sound device.
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "vehicle/gearbox.h"
#include "vehicle/vehicle_controller.h"

class GameAudio final : public vorn::System {
 public:
  /// Music loudness under the master volume, 0..1; saved by the settings panels.
  static constexpr const char* kMusicKey = "MusicVolume";
  static constexpr float kDefaultMusic = 0.5f;

  /// The one registered on `runtime`, or nullptr.
  static GameAudio* of(vorn::Runtime& runtime);

  // Events from the course and the run controller.
  void booster();
  void checkpoint();
  void finish();

  // Read-outs for tests and scripts.
  /// The player car's engine voice is heard now.
  bool enginePlaying() const;
  /// Pitch factor of the engine voice (last set), 0 when there is none.
  float enginePitch() const;
  bool musicPlaying() const;
  int gear() const { return gearbox_.gear(); }
  float rpm() const { return gearbox_.rpm(); }
  /// Semitones above the common engine note for car body `index` (a table; wraps around).
  static int bodySemitones(int index);

  void afterRoutines(vorn::Runtime& rt) override;
  void sceneLoaded(vorn::Runtime& rt, int buildIndex) override;

 private:
  struct Sources {
    vorn::SourceId effects = 0, engine = 0, hiss = 0, wind = 0, music = 0;
  };
  bool ensureSources(vorn::Runtime& rt);
  void play(const char* clip, float scale);
  void loop(vorn::SourceId source, const char* clip, float pitch, float volume);
  void silenceCar();
  void updateCar(vorn::VehicleController* vc, float dt);
  void updateMusic(vorn::Runtime& rt);

  vorn::AudioSystem* audio_ = nullptr;
  Sources src_;
  vorn::Ref<vorn::VehicleController> car_;
  vorn::Gearbox gearbox_;
  int body_ = 0;
  bool nitrous_ = false;
  float air_ = 0.f;        // seconds in the air
  float fallSpeed_ = 0.f;  // downward speed while in the air, m/s
  glm::vec3 lastVelocity_{0.f};
  glm::vec3 lastPosition_{0.f};
  bool haveLast_ = false;
  float squealWait_ = 0.f, scrapeWait_ = 0.f, crashWait_ = 0.f;
  std::string music_;
};
