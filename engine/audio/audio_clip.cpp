#include "engine/audio/audio_clip.h"

#include <fstream>

namespace vorn {

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
bool tagIs(const uint8_t* p, const char* tag) { return std::equal(p, p + 4, tag); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

ClipResult readWav(std::string name, std::span<const uint8_t> bytes, const std::string& where) {
  auto fail = [&](const std::string& why) -> ClipResult { return vorn::fail(where + ": " + why); };
  if (bytes.size() < 12 || !tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE"))
    return fail("not a WAV file");

  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    uint32_t size = le32(chunk + 4);
    size_t available = bytes.size() - pos - 8;
    if (tagIs(chunk, "fmt ")) {
      if (size > available) return fail("fmt chunk runs past the end of the file");
      fmt = chunk + 8;
      fmtSize = size;
    } else if (tagIs(chunk, "data")) {
      // A writer that was cut off leaves a data size larger than the file: keep what is there.
      data = chunk + 8;
      dataSize = static_cast<uint32_t>(std::min<size_t>(size, available));
      break;
    }
    if (size > available) break;
    pos += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!fmt || fmtSize < 16) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");

  uint16_t format = le16(fmt);
  if (format == kFormatExtensible && fmtSize >= 26) format = le16(fmt + 24);  // first two bytes of the sub-format GUID
  const int channels = le16(fmt + 2);
  const uint32_t rate = le32(fmt + 4);
  const int bits = le16(fmt + 14);
  if (format != kFormatPcm) return fail("only uncompressed PCM is supported (format " + std::to_string(format) + ")");
  if (channels < 1 || channels > 2) return fail(std::to_string(channels) + " channels; only 1 or 2 are supported");
  if (bits != 8 && bits != 16) return fail(std::to_string(bits) + "-bit samples; only 8 or 16 are supported");
  if (rate < 1000 || rate > 192000) return fail("sample rate " + std::to_string(rate) + " is out of range");

  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = static_cast<int>(rate);
  clip.channels = channels;
  const size_t bytesPerFrame = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
  const size_t frames = dataSize / bytesPerFrame;
  clip.samples.resize(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    clip.samples[i] = bits == 16 ? static_cast<int16_t>(le16(data + 2 * i))
                                 : static_cast<int16_t>((static_cast<int>(data[i]) - 128) << 8);  // 8-bit is unsigned
  }
  clip.length = static_cast<float>(static_cast<double>(frames) / rate);
  return clip;
}

ClipResult loadWavFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail(file.string() + ": cannot be read (" + ec.message() + ")");
  // The longest clip (the crowd) is under 100 KB; a huge file is not one of ours.
  if (size > kMaxWavBytes) return fail(file.string() + ": larger than 64 MB");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(file.string() + ": cannot be opened");
  // One read of the known size; byte by byte through a stream iterator costs more than the decoding.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return fail(file.string() + ": read error");
  bytes.resize(static_cast<size_t>(in.gcount()));  // a file cut short since it was measured
  return readWav(file.stem().string(), bytes, file.string());
}

}  // namespace vorn
