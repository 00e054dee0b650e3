/*
 * Plays one-shots as SDL_mixer chunks on mixer channels and renders the engine voices itself in
 * the music hook. Clips given to loadClip are converted to the device's format on a converter
 * thread; chunkOf takes that result, or converts on the spot, when a one-shot first needs it.
 * convertMutex_ guards the queue and its results, voiceMutex_ the engine voices and their listener
 * volume. The chunks, channel table and source volumes have no lock, so the calls that use them
 * must come from one thread.
 */
#include "engine/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace vorn {

namespace {
std::atomic<bool> gOpen{false};
// freeChannel doubles the count when all are busy: 32, 64, 128, then 256 at most.
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::open(int frequency) {
  // The exchange tests and claims the device in one step, so two threads cannot both get past it.
  // Each failure below gives the claim back.
  if (gOpen.exchange(true)) {
    logError("audio: the sound device is open already");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logError(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
    gOpen = false;
    return nullptr;
  }
  // Ask for exactly 16-bit stereo; SDL converts to whatever the device has.
  if (Mix_OpenAudioDevice(frequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    logError(std::string("audio: cannot open the sound device (") + Mix_GetError() + "); playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gOpen = false;
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  return std::unique_ptr<MixerAudio>(new MixerAudio(rate, channels));
}

MixerAudio::MixerAudio(int rate, int channels) : rate_(rate), deviceChannels_(channels) {
  channels_.resize(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)));
  // From here the audio thread may call mixVoices, so the members it reads must already be set.
  Mix_HookMusic(&MixerAudio::mixVoices, this);
#ifndef __EMSCRIPTEN__
  // SDL picks its converters on the first conversion it builds: here, before two threads can.
  SDL_AudioCVT warm;
  SDL_BuildAudioCVT(&warm, AUDIO_S16SYS, 1, rate_ / 2, AUDIO_S16SYS, static_cast<Uint8>(deviceChannels_), rate_);
  // Whether converter_ is joinable is also how the other methods tell if there is a converter
  // thread at all.
  converter_ = std::thread([this] { runConverter(); });
#endif
}

// The order matters: the converter thread is joined while the members it uses still exist, the
// hook is removed so that no callback reaches this object, and channels are halted before their
// chunks are freed. gOpen is released last, once the device can be opened again.
MixerAudio::~MixerAudio() {
  if (converter_.joinable()) {
    {
      std::lock_guard lock(convertMutex_);
      // Set under the lock, or the converter could test the flag, miss the change and then sleep
      // through the notification.
      stopConverter_ = true;
    }
    convertChanged_.notify_all();
    converter_.join();
  }
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [clip, c] : chunks_) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gOpen = false;
}

void MixerAudio::loadClip(const AudioClip& clip) {
  // One thread only (the browser): converted when first played, so that clips heard only as
  // loops are never converted at all.
  if (!converter_.joinable()) return;
  {
    std::lock_guard lock(convertMutex_);
    // Only the pointer is queued, so the clip must stay alive and in place until it has been
    // converted.
    toConvert_.push_back(&clip);
  }
  convertChanged_.notify_all();
}

// Holds the lock except during the conversion itself, so loadClip and takeConverted are not held
// up by a long clip. A stop request wins over clips still queued.
void MixerAudio::runConverter() {
  std::unique_lock lock(convertMutex_);
  for (;;) {
    convertChanged_.wait(lock, [this] { return stopConverter_ || !toConvert_.empty(); });
    if (stopConverter_) return;
    const AudioClip* clip = toConvert_.front();
    toConvert_.pop_front();
    // Set before unlocking: the clip is in neither the queue nor the results now, and
    // takeConverted needs this to know it should wait.
    converting_ = clip;
    lock.unlock();
    Converted done = convert(*clip, rate_, deviceChannels_);
    lock.lock();
    // voiceOnly may have been called for this clip while the lock was open; the result is then
    // thrown away.
    if (!voiceOnly_.contains(clip)) converted_[clip] = std::move(done);
    converting_ = nullptr;
    convertChanged_.notify_all();
  }
}

MixerAudio::Converted MixerAudio::takeConverted(const AudioClip& clip) {
  std::unique_lock lock(convertMutex_);
  if (auto q = std::find(toConvert_.begin(), toConvert_.end(), &clip); q != toConvert_.end()) {
    // Wanted before its turn: converted on this thread rather than waiting for the others.
    toConvert_.erase(q);
    lock.unlock();
    return convert(clip, rate_, deviceChannels_);
  }
  // If the converter thread is busy with this very clip, waiting for it is cheaper than converting
  // it twice.
  convertChanged_.wait(lock, [&] { return converting_ != &clip; });
  if (auto it = converted_.find(&clip); it != converted_.end()) {
    Converted done = std::move(it->second);
    converted_.erase(it);
    return done;
  }
  // Also reached when voiceOnly took the clip out of the queue or dropped its result.
  lock.unlock();
  return convert(clip, rate_, deviceChannels_);  // never queued
}

// Uses no members, so the converter thread and a caller may run it at the same time. Failure comes
// back as text in `error` for chunkOf to log.
MixerAudio::Converted MixerAudio::convert(const AudioClip& clip, int rate, int deviceChannels) {
  Converted out;
  std::vector<int16_t> silence;
  const std::vector<int16_t>* samples = &clip.samples;
  int srcRate = clip.sampleRate, srcChannels = clip.channels;
  if (clip.samples.empty() || srcRate <= 0 || srcChannels <= 0) {
    // A clip without samples still lasts its length, silently.
    srcRate = rate;
    srcChannels = 1;
    // A length of 0.5 s at 44100 Hz gives 22050 zero samples; a length of 0 still gives one, so
    // the buffer is not empty.
    silence.assign(static_cast<size_t>(std::max(1.f, clip.length * static_cast<float>(rate))), 0);
    samples = &silence;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(srcChannels), srcRate, AUDIO_S16SYS,
                        static_cast<Uint8>(deviceChannels), rate) < 0) {
    out.error = "audio: clip \"" + clip.name + "\" cannot be converted (" + SDL_GetError() + ")";
    return out;
  }
  const int bytes = static_cast<int>(samples->size() * sizeof(int16_t));
  // SDL converts in place, so the buffer must hold the largest intermediate step: 2000 source
  // bytes with a len_mult of 4 need 8000.
  out.pcm.resize(static_cast<size_t>(bytes) * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(out.pcm.data(), samples->data(), static_cast<size_t>(bytes));
  cvt.buf = out.pcm.data();
  cvt.len = bytes;
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    out.error = "audio: clip \"" + clip.name + "\" cannot be converted (" + SDL_GetError() + ")";
    out.pcm.clear();
    return out;
  }
  // The conversion needs room for a float copy at the device's rate; the clip keeps only its
  // converted sound, not that room.
  out.pcm.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : bytes));
  out.pcm.shrink_to_fit();
  return out;
}

// Returns the cached chunk or makes it on first use. Failures are not cached, so a later call
// tries again.
const MixerAudio::Chunk* MixerAudio::chunkOf(const AudioClip& clip) {
  if (auto it = chunks_.find(&clip); it != chunks_.end()) return &it->second;
  Converted done = converter_.joinable() ? takeConverted(clip) : convert(clip, rate_, deviceChannels_);
  if (!done.error.empty()) {
    logError(done.error);
    return nullptr;
  }
  Chunk c;
  c.pcm = std::move(done.pcm);
  // SDL_mixer does not copy these bytes. Moving the Chunk into the map keeps the vector's heap
  // buffer, so the pointer stays good.
  c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
  if (!c.chunk) {
    logError("audio: clip \"" + clip.name + "\" cannot be loaded (" + Mix_GetError() + ")");
    return nullptr;
  }
  return &chunks_.emplace(&clip, std::move(c)).first->second;
}

std::vector<int16_t> MixerAudio::deviceSamples(const AudioClip& clip) {
  const Chunk* c = chunkOf(clip);
  if (!c) return {};
  std::vector<int16_t> out(c->pcm.size() / sizeof(int16_t));
  std::memcpy(out.data(), c->pcm.data(), out.size() * sizeof(int16_t));
  return out;
}

size_t MixerAudio::heldBytes() const {
  size_t n = 0;
  // Capacity, not size, is what the memory costs. Results still waiting in converted_ are not
  // counted.
  for (const auto& [clip, c] : chunks_) n += c.pcm.capacity();
  return n;
}

float MixerAudio::sourceVolumeOf(SourceId source) const {
  auto it = sourceVolumes_.find(source);
  return it == sourceVolumes_.end() ? 1.f : it->second;
}

int MixerAudio::volumeOf(SourceId source, float scale) const {
  // With listener 0.5, source 0.8 and scale 1, 128 becomes 51.2 and rounds to 51.
  return static_cast<int>(std::lround(MIX_MAX_VOLUME * listener_ * sourceVolumeOf(source) * scale));
}

// Gives the lowest idle channel, growing the table when there is none; -1 means all 256 are busy.
// The added channels are idle, so the repeated search finds one.
int MixerAudio::freeChannel() {
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
  if (channels_.size() >= static_cast<size_t>(kMaxChannels)) return -1;
  channels_.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(channels_.size() * 2))));
  return freeChannel();
}

void MixerAudio::playOneShot(SourceId source, const AudioClip& clip, float scale) {
  const Chunk* c = chunkOf(clip);
  if (!c) return;
  const int ch = freeChannel();
  if (ch < 0) return;  // every channel busy: this one-shot is dropped, as a full mixer must
  channels_[static_cast<size_t>(ch)] = {source, scale};
  // A channel keeps its last volume, so it is set before playing or the sound could start at the
  // previous one's level.
  Mix_Volume(ch, volumeOf(source, scale));
  Mix_PlayChannel(ch, c->chunk, 0);
}

void MixerAudio::setSourceVolume(SourceId source, float volume) {
  // Remembered even when nothing plays, for later one-shots and engine voices of this source.
  sourceVolumes_[source] = volume;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].source == source) Mix_Volume(static_cast<int>(ch), volumeOf(source, channels_[ch].scale));
  std::lock_guard lock(voiceMutex_);
  for (auto& v : voices_)
    if (v->source == source) v->sourceVolume = volume;
}

// Halts one-shots only; engine voices end through stopEngineVoice. Entries keep their source after
// a sound ends, hence the check that the channel still plays.
void MixerAudio::stopSource(SourceId source) {
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].source == source && Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
}

void MixerAudio::setListenerVolume(float volume) {
  listener_ = volume;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].source != 0)
      Mix_Volume(static_cast<int>(ch), volumeOf(channels_[ch].source, channels_[ch].scale));
  std::lock_guard lock(voiceMutex_);
  // The audio thread reads this copy, so listener_ itself needs no lock.
  voiceListener_ = volume;
}

void MixerAudio::voiceOnly(const AudioClip& clip) {
  {
    std::lock_guard lock(convertMutex_);
    // setEngineVoice comes here on each call with a clip; only the first call for a clip does any
    // work.
    if (!voiceOnly_.insert(&clip).second) return;
    std::erase(toConvert_, &clip);
    converted_.erase(&clip);
  }
  auto it = chunks_.find(&clip);
  if (it == chunks_.end()) return;
  for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch)
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk) return;  // heard now: kept
  // Freeing a chunk that is playing would cut it off, which the loop above prevents.
  Mix_FreeChunk(it->second.chunk);
  chunks_.erase(it);
}

void MixerAudio::setEngineVoice(SourceId source, const EngineVoice& voice) {
  // Done before voiceMutex_ is taken, so the two mutexes are never held together.
  if (voice.clip) voiceOnly(*voice.clip);
  std::lock_guard lock(voiceMutex_);
  Voice* v = nullptr;
  for (auto& x : voices_)
    if (x->source == source) v = x.get();
  if (!v) {
    voices_.push_back(std::make_unique<Voice>());
    v = voices_.back().get();
    v->source = source;
    v->sourceVolume = sourceVolumeOf(source);
  }
  // The loop is set only for a new voice or another clip, so pitch and volume updates do not
  // restart it. loopSet covers a new voice without a clip, whose null pointer would otherwise look
  // unchanged.
  if (!v->loopSet || v->clip != voice.clip) {
    v->loopSet = true;
    v->clip = voice.clip;
    // The clip's own samples, not a copy: clips outlive the mixer.
    if (voice.clip)
      v->tone.setLoop(voice.clip->samples, voice.clip->channels, voice.clip->sampleRate);
    else
      v->tone.setLoop(std::vector<float>{}, 0);
    v->tone.restart();
  }
  v->pitch = voice.pitch;
  v->volume = voice.volume;
}

void MixerAudio::stopEngineVoice(SourceId source) {
  std::lock_guard lock(voiceMutex_);
  // The lock keeps a voice from being destroyed while mixVoices renders it.
  std::erase_if(voices_, [&](const auto& v) { return v->source == source; });
}

void MixerAudio::mixVoices(void* self, uint8_t* stream, int len) {
  auto* m = static_cast<MixerAudio*>(self);
  const int channels = std::max(1, m->deviceChannels_);
  // For 16-bit stereo, 4096 bytes are 1024 frames.
  const int frames = len / static_cast<int>(sizeof(int16_t)) / channels;
  // Cleared first, so that returning early leaves silence.
  std::memset(stream, 0, static_cast<size_t>(len));
  std::lock_guard lock(m->voiceMutex_);
  if (m->voices_.empty() || frames <= 0) return;
  // Sized once for the device's buffer; assign() only reallocates if a callback asks for more.
  m->scratch_.assign(static_cast<size_t>(frames), 0.f);
  for (auto& v : m->voices_)
    v->tone.render(m->scratch_.data(), frames, m->rate_, v->pitch, v->volume * v->sourceVolume * m->voiceListener_);
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (int f = 0; f < frames; ++f) {
    // Voices add up and can pass full scale: 0.7 + 0.6 is clamped to 1 and becomes 32767 instead
    // of overflowing the 16-bit sample.
    const auto s =
        static_cast<int16_t>(std::lround(std::clamp(m->scratch_[static_cast<size_t>(f)], -1.f, 1.f) * 32767.f));
    for (int c = 0; c < channels; ++c) out[f * channels + c] = s;
  }
}

int MixerAudio::playingCount(SourceId source) const {
  int n = 0;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    n += channels_[ch].source == source && Mix_Playing(static_cast<int>(ch));
  return n;
}

// A volume of -1 makes Mix_Volume report the level without changing it.
std::vector<int> MixerAudio::channelVolumes(SourceId source) const {
  std::vector<int> out;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    if (channels_[ch].source == source && Mix_Playing(static_cast<int>(ch)))
      out.push_back(Mix_Volume(static_cast<int>(ch), -1));
  return out;
}

double MixerAudio::playedSeconds(const AudioClip& clip) const {
  auto it = chunks_.find(&clip);
  if (it == chunks_.end() || rate_ <= 0 || deviceChannels_ <= 0) return 0.0;
  // In 16-bit stereo at 44100 Hz, 176400 bytes / 4 / 44100 is 1 second.
  return static_cast<double>(it->second.pcm.size()) / (sizeof(int16_t) * static_cast<size_t>(deviceChannels_)) / rate_;
}

int MixerAudio::engineVoiceCount() const {
  std::lock_guard lock(voiceMutex_);
  return static_cast<int>(voices_.size());
}

}  // namespace vorn
