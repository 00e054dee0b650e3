/*
 * Checks the WAV reader on files built byte by byte in memory and on the clips in the source tree.
 * A builder writes the header, a chunk to be skipped, the format chunk and the data chunk, and the
 * tests vary the format numbers, the sample bytes or the stated data size before they hand the
 * result to readWav. Accepted samples come back as signed 16-bit values for both stored widths,
 * and a refusal starts with the source name. The last test reads from disk, so it needs
 * VORN_SOURCE_DIR to lead to Assets/Audio.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

// Builds a WAV in memory: a fmt chunk from the arguments, then `data`.
std::vector<uint8_t> wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& data, int32_t dataSizeOverride = -1) {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    // WAV numbers are stored lowest byte first: 8000 is 0x1F40 and is written as 40 1F 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The overall size is left at 0, so a reader that trusted this field would fail on the files
  // that must load.
  put32(0);
  tag("WAVE");
  tag("LIST");  // a chunk readers must skip
  // The stated size is 3 but four bytes follow, as RIFF pads odd chunks. A reader that moved on by
  // 3 would land on the padding and miss the format chunk.
  put32(3);
  out.insert(out.end(), {'a', 'b', 'c', 0});  // odd size, padded
  tag("fmt ");
  put32(16);
  put16(format);
  put16(channels);
  put32(rate);
  // Bytes per second, then bytes per frame: stereo 16-bit at 8000 Hz gives 32000 and 4.
  put32(rate * channels * bits / 8);
  put16(static_cast<uint16_t>(channels * bits / 8));
  put16(bits);
  tag("data");
  put32(dataSizeOverride >= 0 ? static_cast<uint32_t>(dataSizeOverride) : static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(AudioClip, Reads16BitStereo) {
  // Two frames: (1, -2), (32767, -32768).
  auto bytes = wav(1, 2, 8000, 16, {1, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80});
  auto r = readWav("x", bytes, "mem");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->channels, 2);
  EXPECT_EQ(r->sampleRate, 8000);
  EXPECT_EQ(r->samples, (std::vector<int16_t>{1, -2, 32767, -32768}));
  // Length counts frames and not single samples: four samples in two channels are two frames.
  EXPECT_FLOAT_EQ(r->length, 2.f / 8000.f);
}

TEST(AudioClip, Reads8BitAsSignedSamples) {
  auto r = readWav("x", wav(1, 1, 11025, 8, {0, 128, 255}), "mem");
  ASSERT_TRUE(r) << r.error();
  // Stored 8-bit samples are unsigned with silence at 128, so each becomes (value - 128) * 256: 0
  // gives -32768 and 255 gives 32512.
  EXPECT_EQ(r->samples, (std::vector<int16_t>{-32768, 0, 127 << 8}));
}

TEST(AudioClip, CutOffDataKeepsWhatIsThere) {
  // The header claims 1000 bytes and only five follow.
  auto r = readWav("x", wav(1, 1, 8000, 16, {1, 0, 2, 0, 3}, 1000), "mem");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples, (std::vector<int16_t>{1, 2}));  // the odd byte is half a sample
}

TEST(AudioClip, RejectsWhatItCannotPlayNamingTheSource) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<uint8_t> noData = wav(1, 1, 8000, 16, {});
  // Four bytes of tag and four of size; with no samples behind them, the file now ends after the
  // format chunk.
  noData.resize(noData.size() - 8);  // drop the data chunk header
  const Case cases[] = {
      {"empty", {}, "clips/a.wav: not a WAV file"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "clips/a.wav: not a WAV file"},
      {"no data", noData, "clips/a.wav: no data chunk"},
      {"compressed", wav(2, 1, 8000, 4, {0}), "clips/a.wav: only uncompressed PCM is supported (format 2)"},
      {"24 bit", wav(1, 1, 8000, 24, {0, 0, 0}), "clips/a.wav: 24-bit samples; only 8 or 16 are supported"},
      {"6 channels", wav(1, 6, 8000, 16, {}), "clips/a.wav: 6 channels; only 1 or 2 are supported"},
      {"rate 0", wav(1, 1, 0, 16, {}), "clips/a.wav: sample rate 0 is out of range"},
  };
  for (const auto& c : cases) {
    auto r = readWav("a", c.bytes, "clips/a.wav");
    EXPECT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

// The clips the game ships: small mono 22050 Hz 16-bit files of a sensible length.
TEST(AudioClip, ShippedClipsLoad) {
  const std::filesystem::path dir = std::filesystem::path(VORN_SOURCE_DIR) / "Assets" / "Audio";
  uintmax_t total = 0;
  for (const char* name : {"three", "two", "one", "go", "crowd", "click", "engine_loop"}) {
    auto file = dir / (std::string(name) + ".wav");
    auto r = loadWavFile(file);
    // An assertion and not an expectation, because the lines below read the clip and there is none
    // after a failure.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->name, name);
    EXPECT_EQ(r->sampleRate, 22050) << name;
    EXPECT_EQ(r->channels, 1) << name;
    EXPECT_GT(r->length, 0.02f) << name;
    EXPECT_LT(r->length, 3.f) << name;
    total += std::filesystem::file_size(file);
  }
  // The limit is for all seven files together: 307200 bytes, or about 7 seconds of sound at 44100
  // bytes per second.
  EXPECT_LT(total, 300u * 1024u);
}

}  // namespace
}  // namespace vorn
