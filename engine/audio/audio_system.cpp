/*
 * Keeps the game's view of sound (clips, sources, volumes, voices, play counts) and forwards
 * changes to the backend. Values are clamped here first, so what is stored matches what the
 * backend was given. A source id is good from createSource until destroySource; calls with any
 * other id are ignored. Volumes are not multiplied together here, since the backend combines them.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <system_error>

#include "engine/core/log.h"

namespace vorn {

namespace {
// NaN is tested first because its comparisons are all false, so clamp would let it through.
float unitVolume(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  assert(backend_ && "an audio system needs a backend");
  backend_->setListenerVolume(listener_);
}

const AudioClip* AudioSystem::addClip(AudioClip clip) {
  if (auto it = clips_.find(clip.name); it != clips_.end()) {
    logError("audio: a clip named \"" + clip.name + "\" is already loaded; the second one is ignored");
    return it->second.get();
  }
  auto owned = std::make_unique<AudioClip>(std::move(clip));
  // The map owns the clip through a pointer, so this address holds while other clips are added.
  // The clip is in the table before the backend sees it.
  const AudioClip* p = owned.get();
  clips_.emplace(p->name, std::move(owned));
  backend_->loadClip(*p);
  return p;
}

int AudioSystem::loadClips(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().extension() == ".wav") files.push_back(e.path());
  }
  // A folder that cannot be opened gives an empty iteration, so the loop above is skipped and the
  // error is handled here.
  if (ec) {
    logError("audio: " + folder.string() + ": cannot list clips (" + ec.message() + ")");
    return 0;
  }
  std::sort(files.begin(), files.end());  // the same order on every machine
  int loaded = 0;
  for (const auto& f : files) {
    ClipResult r = loadWavFile(f);
    if (!r) {
      logError("audio: " + r.error() + "; that sound stays silent");
      damaged_.insert(f.stem().string());
      // Marked as reported because the line above already told the user; silentIfMissing then
      // stays quiet about this name.
      reported_.insert(f.stem().string());
      continue;
    }
    addClip(std::move(*r));
    ++loaded;
  }
  return loaded;
}

bool AudioSystem::silentIfMissing(std::string_view name) {
  const bool damaged = damaged_.find(name) != damaged_.end();
  // In strict mode an unknown name leaves without a log line, and the caller reports the failure
  // itself.
  if (!damaged && !missingSilent_) return false;
  // insert gives true only for a new name, so a clip named by ten scene objects is logged once.
  if (reported_.insert(std::string(name)).second)
    logError("audio: no clip named \"" + std::string(name) + "\"; that sound stays silent");
  return true;
}

const AudioClip* AudioSystem::clip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.get();
}

std::vector<const AudioClip*> AudioSystem::clips() const {
  std::vector<const AudioClip*> out;
  for (const auto& [name, c] : clips_) out.push_back(c.get());
  return out;
}

void AudioSystem::setListenerVolume(float volume) {
  listener_ = unitVolume(volume);
  backend_->setListenerVolume(listener_);
}

SourceId AudioSystem::createSource() {
  // Ids count up from 1, which leaves 0 to mean no source, and destroySource does not hand them
  // out again.
  SourceId id = nextSource_++;
  sources_.emplace(id, 1.f);
  backend_->setSourceVolume(id, 1.f);
  return id;
}

void AudioSystem::destroySource(SourceId source) {
  // An unknown or already destroyed id stops here, so destroying twice is harmless to the backend.
  if (sources_.erase(source) == 0) return;
  voices_.erase(source);
  backend_->stopSource(source);
  backend_->stopEngineVoice(source);
}

void AudioSystem::setSourceVolume(SourceId source, float volume) {
  auto it = sources_.find(source);
  if (it == sources_.end()) return;
  it->second = unitVolume(volume);
  backend_->setSourceVolume(source, it->second);
}

float AudioSystem::sourceVolume(SourceId source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? 0.f : it->second;
}

void AudioSystem::playOneShot(SourceId source, const AudioClip* clip, float volumeScale) {
  auto it = sources_.find(source);
  if (!clip || it == sources_.end()) return;
  auto c = counts_.find(clip->name);
  if (c == counts_.end()) c = counts_.emplace(clip->name, 0).first;
  // Counts requests by clip name, even at volume 0, and before the backend is involved.
  ++c->second;
  backend_->playOneShot(source, *clip, unitVolume(volumeScale));
}

void AudioSystem::stop(SourceId source) {
  if (sources_.count(source)) backend_->stopSource(source);
}

void AudioSystem::setEngineVoice(SourceId source, const EngineVoice& voice) {
  if (!sources_.count(source)) return;
  EngineVoice v = voice;
  v.volume = unitVolume(v.volume);
  // A stalled engine still hums: keep the pitch in a range every backend can play.
  v.pitch = std::isnan(v.pitch) ? 1.f : std::clamp(v.pitch, 0.1f, 8.f);
  // Stores the clamped voice, not the caller's: a pitch of 0 is kept as 0.1 and 20 as 8, so
  // engineVoice() reports what is played.
  voices_[source] = v;
  backend_->setEngineVoice(source, v);
}

void AudioSystem::stopEngineVoice(SourceId source) {
  if (!sources_.count(source)) return;
  voices_.erase(source);
  backend_->stopEngineVoice(source);
}

void AudioSystem::voiceOnly(const AudioClip* clip) {
  if (clip) backend_->voiceOnly(*clip);
}

const EngineVoice* AudioSystem::engineVoice(SourceId source) const {
  auto it = voices_.find(source);
  // The pointer follows later updates of this voice and is valid until the voice is stopped or its
  // source destroyed.
  return it == voices_.end() ? nullptr : &it->second;
}

bool AudioSystem::voiceAudible(SourceId source) const {
  const EngineVoice* v = engineVoice(source);
  return v && v->volume > 0.f && sourceVolume(source) > 0.f && listener_ > 0.f;
}

int AudioSystem::oneShotCount(std::string_view name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace vorn
