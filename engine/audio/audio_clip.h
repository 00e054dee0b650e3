#pragma once
/// Sound clips: a name, a length and, when loaded from a file, their samples.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace vorn {

struct AudioClip {
  std::string name;
  /// Seconds.
  float length = 0.f;
  /// 0 when the clip carries no samples (a clip made up by a test).
  int sampleRate = 0;
  int channels = 0;
  /// Signed 16-bit samples, channels interleaved; may be empty.
  std::vector<int16_t> samples;
};

/// A clip, or a message saying why there is none.
using ClipResult = Result<AudioClip>;

/// Reads a PCM WAV (8 or 16 bits, 1 or 2 channels, any rate) from memory. `where` names the
/// source in error messages.
ClipResult readWav(std::string name, std::span<const uint8_t> bytes, const std::string& where);
/// Largest WAV file read.
inline constexpr std::uintmax_t kMaxWavBytes = 64u * 1024u * 1024u;
/// Reads a WAV file; the clip is named after the file's stem ("three.wav" → "three").
ClipResult loadWavFile(const std::filesystem::path& file);

}  // namespace vorn
