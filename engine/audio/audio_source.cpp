/*
 * Ties a scene component to one source of the audio system. Waking creates the source, and the
 * sound calls then go through audio(), which passes on a changed volume first, so a sound starts
 * at the current level. Destroying the component gives the source back. Scene data refers to clips
 * by name, and the codec at the end turns names into pointers and back.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"

namespace vorn {

namespace {
float unitVolume(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
}  // namespace

AudioSystem* AudioSource::audio() {
  // Checked each time: the app removes the audio system before it is destroyed.
  if (source_ == 0 || !runtime().hasAudio()) return nullptr;
  AudioSystem& a = runtime().audio();
  // The field may hold a raw value: 1.5 becomes 1 here, and NaN, which equals nothing, gets in and
  // becomes 0.
  if (volume_ != sentVolume_) {
    volume_ = unitVolume(volume_);
    a.setSourceVolume(source_, volume_);
    sentVolume_ = volume_;
  }
  return &a;
}

void AudioSource::awake() {
  if (!runtime().hasAudio()) return;
  source_ = runtime().audio().createSource();
  audio();
}

float AudioSource::volume() const { return unitVolume(volume_); }

void AudioSource::setVolume(float volume) {
  volume_ = unitVolume(volume);
  audio();
}

void AudioSource::playOneShot(const AudioClip* clip, float volumeScale) {
  // Only starting a sound needs an active component; the stop calls skip this check, so they still
  // work while it is disabled.
  if (!isActiveAndEnabled()) return;
  if (auto* a = audio()) a->playOneShot(source_, clip, volumeScale);
}

void AudioSource::stop() {
  if (auto* a = audio()) a->stop(source_);
}

void AudioSource::setEngineVoice(const EngineVoice& voice) {
  if (!isActiveAndEnabled()) return;
  if (auto* a = audio()) a->setEngineVoice(source_, voice);
}

void AudioSource::stopEngineVoice() {
  if (auto* a = audio()) a->stopEngineVoice(source_);
}

// A disabled source, or one on an inactive object, is silent.
void AudioSource::onDisable() {
  if (auto* a = audio()) {
    a->stop(source_);
    a->stopEngineVoice(source_);
  }
}

void AudioSource::onDestroy() {
  // The id must still be set here, because audio() returns null once it is 0.
  if (auto* a = audio()) a->destroySource(source_);
  source_ = 0;
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) { t.field("volume", &AudioSource::volume_); }

void registerAudioTypes(TypeRegistry& registry) { registerType<AudioSource>("AudioSource", registry); }

void FieldCodec<const AudioClip*>::read(const AudioClip*& v, const Json& j, FieldReader& r) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) return r.fail("expected a clip name, got " + detail::jsonKind(j));
  const std::string name = j.get<std::string>();
  if (!r.runtime().hasAudio()) return r.fail("clip \"" + name + "\": no audio system to look it up in");
  v = r.runtime().audio().clip(name);
  // A tolerated missing name leaves the field null and the read succeeds, so playing it later does
  // nothing.
  if (v || r.runtime().audio().silentIfMissing(name)) return;
  std::string known;
  for (const AudioClip* c : r.runtime().audio().clips()) known += (known.empty() ? "" : ", ") + c->name;
  r.fail("no clip named \"" + name + "\" (loaded: " + (known.empty() ? "none" : known) + ")");
}

Json FieldCodec<const AudioClip*>::write(const AudioClip* const& v) { return v ? Json(v->name) : Json(nullptr); }

}  // namespace vorn
