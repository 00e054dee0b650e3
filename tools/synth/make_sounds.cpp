// Writes the game's effect clips and music loops as mono 22050 Hz 16-bit WAV files.
// Everything is synthesized here from oscillators, filtered noise from a fixed-seed generator
// and a small step sequencer, so the output is the same bytes on every machine.
//
//   make_sounds OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;
using Buffer = std::vector<double>;

int frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A small deterministic noise source (xorshift), so no library's generator decides the bytes.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  double white() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<double>(s_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t s_;
};

struct OnePole {
  double a = 0, y = 0;
  OnePole(double hz) : a(1.0 - std::exp(-2.0 * kPi * hz / kRate)) {}
  double low(double x) { return y += a * (x - y); }
  double high(double x) { return x - low(x); }
};

// Band-pass biquad (constant peak gain); its centre may move per sample.
struct Band {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x, double hz, double q) {
    const double w = 2.0 * kPi * std::clamp(hz, 20.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1 + alpha;
    const double y = (alpha * x - alpha * x2 + 2 * std::cos(w) * y1 - (1 - alpha) * y2) / a0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

double saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }
double square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0; }
double tri(double phase) { return 1.0 - 4.0 * std::abs(phase - std::floor(phase) - 0.5); }
// 0 → 1 over `attack`, then an exponential fall with time constant `decay`.
double perc(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

void normalize(Buffer& b, double peakDb) {
  double peak = 0;
  for (double v : b) peak = std::max(peak, std::abs(v));
  if (peak <= 0) return;
  const double g = std::pow(10.0, peakDb / 20.0) / peak;
  for (double& v : b) v *= g;
}

// Short fades at both ends so one-shots start and stop without a click.
void edgeFades(Buffer& b, double in = 0.003, double out = 0.02) {
  const int fi = std::min<int>(frames(in), static_cast<int>(b.size()));
  const int fo = std::min<int>(frames(out), static_cast<int>(b.size()));
  for (int i = 0; i < fi; ++i) b[static_cast<size_t>(i)] *= static_cast<double>(i) / fi;
  for (int i = 0; i < fo; ++i) b[b.size() - 1 - static_cast<size_t>(i)] *= static_cast<double>(i) / fo;
}

// Folds a tail of `extra` samples back over the start, so a noise loop has no seam.
Buffer loopFold(const Buffer& longer, int length) {
  Buffer out(longer.begin(), longer.begin() + length);
  const int extra = static_cast<int>(longer.size()) - length;
  for (int i = 0; i < extra; ++i) {
    const double t = static_cast<double>(i) / extra;
    out[static_cast<size_t>(i)] = out[static_cast<size_t>(i)] * t + longer[static_cast<size_t>(length + i)] * (1 - t);
  }
  return out;
}

bool writeWav(const std::filesystem::path& file, const Buffer& b) {
  std::vector<int16_t> pcm(b.size());
  for (size_t i = 0; i < b.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767.0));
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::ofstream f(file, std::ios::binary);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    f.put(static_cast<char>(v & 0xFF));
    f.put(static_cast<char>(v >> 8));
  };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
  return static_cast<bool>(f);
}

// --- effect clips ---------------------------------------------------------------------------

Buffer nitro() {  // a gassy burst: noise swept down through a band, over a low pop
  Buffer b(static_cast<size_t>(frames(0.7)));
  Noise n(11);
  Band band;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 3200.0 * std::exp(-t * 2.5) + 700;
    b[i] = band.run(n.white(), hz, 1.2) * perc(t, 0.008, 0.22) * 1.6 +
           std::sin(2 * kPi * (70 * t + 40 * t * t)) * perc(t, 0.004, 0.08);
  }
  edgeFades(b);
  normalize(b, -1);
  return b;
}

Buffer nitroHiss() {  // the steady hiss while nitrous is held (loops)
  const int length = frames(1.0), extra = frames(0.1);
  Buffer b(static_cast<size_t>(length + extra));
  Noise n(12);
  OnePole hp(1800), lp(7000);
  Band band;
  for (size_t i = 0; i < b.size(); ++i) {
    const double w = n.white();
    b[i] = lp.low(hp.high(w)) * 0.7 + band.run(w, 4200, 2.0) * 0.5;
  }
  Buffer out = loopFold(b, length);
  normalize(out, -4);
  return out;
}

Buffer wind() {  // air rushing past, with slow gusts that fit the loop exactly
  const int length = frames(4.0), extra = frames(0.25);
  Buffer b(static_cast<size_t>(length + extra));
  Noise n(13);
  OnePole lp1(900), lp2(500);
  Band band;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double gust = 0.75 + 0.25 * std::sin(2 * kPi * 0.5 * t) + 0.1 * std::sin(2 * kPi * 1.25 * t);
    const double w = n.white();
    b[i] = (lp2.low(lp1.low(w)) * 3.0 + band.run(w, 700 + 250 * std::sin(2 * kPi * 0.25 * t), 3.0) * 0.6) * gust;
  }
  Buffer out = loopFold(b, length);
  normalize(out, -3);
  return out;
}

Buffer squeal() {  // rubber on tarmac: a wavering high tone with a rough edge
  Buffer b(static_cast<size_t>(frames(0.45)));
  Noise n(14);
  Band band;
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 1150 + 45 * std::sin(2 * kPi * 9 * t) + 20 * n.white();
    phase += hz / kRate;
    const double env = std::min(1.0, t / 0.03) * std::min(1.0, (0.45 - t) / 0.12);
    b[i] =
        (std::sin(2 * kPi * phase) * 0.6 + std::sin(4 * kPi * phase) * 0.25 + band.run(n.white(), 2300, 4) * 0.8) * env;
  }
  edgeFades(b);
  normalize(b, -1);
  return b;
}

Buffer land() {  // a heavy thump: a falling low sine and a dull knock
  Buffer b(static_cast<size_t>(frames(0.45)));
  Noise n(15);
  OnePole lp(350);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (45 + 60 * std::exp(-t * 18)) / kRate;
    b[i] = std::sin(2 * kPi * phase) * perc(t, 0.003, 0.12) + lp.low(n.white()) * 2.5 * perc(t, 0.001, 0.04);
  }
  edgeFades(b, 0.001);
  normalize(b, -1);
  return b;
}

Buffer scrape() {  // metal dragged on metal: crackling high band and two ringing partials
  Buffer b(static_cast<size_t>(frames(0.4)));
  Noise n(16);
  Band band;
  double crackle = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (i % 180 == 0) crackle = 0.4 + 0.6 * std::abs(n.white());
    const double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.4 - t) / 0.1);
    b[i] = (band.run(n.white(), 3600, 2.5) * crackle * 1.5 + std::sin(2 * kPi * 2730 * t) * 0.12 +
            std::sin(2 * kPi * 4150 * t) * 0.08) *
           env;
  }
  edgeFades(b);
  normalize(b, -2);
  return b;
}

Buffer crash() {  // an impact: a low boom, crunching noise and metal that rings out
  Buffer b(static_cast<size_t>(frames(0.9)));
  Noise n(17);
  OnePole lp(1500);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (38 + 50 * std::exp(-t * 10)) / kRate;
    const double crunch = std::tanh(lp.low(n.white()) * 6) * perc(t, 0.002, 0.15);
    const double ring =
        (std::sin(2 * kPi * 1370 * t) + 0.7 * std::sin(2 * kPi * 2210 * t)) * perc(t, 0.002, 0.3) * 0.15;
    b[i] = std::sin(2 * kPi * phase) * perc(t, 0.002, 0.2) + crunch * 0.8 + ring;
  }
  edgeFades(b, 0.001);
  normalize(b, -1);
  return b;
}

Buffer booster() {  // the booster's surge: a rising buzz and a rushing whoosh
  Buffer b(static_cast<size_t>(frames(1.1)));
  Noise n(18);
  Band band;
  OnePole lp(2500);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 110 * std::pow(4.0, std::min(t / 0.7, 1.0));
    phase += hz / kRate;
    const double env = std::min(1.0, t / 0.08) * std::exp(-std::max(0.0, t - 0.6) / 0.18);
    b[i] = (lp.low(saw(phase) + 0.5 * saw(phase * 1.007)) * 0.6 + band.run(n.white(), 400 + hz * 4, 1.5) * 0.9) * env;
  }
  edgeFades(b);
  normalize(b, -1);
  return b;
}

// A bell note: a sine and its inharmonic partials, struck.
double bell(double t, double hz) {
  if (t < 0) return 0;
  return (std::sin(2 * kPi * hz * t) + 0.4 * std::sin(2 * kPi * hz * 2.76 * t) * std::exp(-t * 6) +
          0.2 * std::sin(2 * kPi * hz * 5.4 * t) * std::exp(-t * 12)) *
         perc(t, 0.002, 0.35);
}

Buffer checkpoint() {  // a two-note chime
  Buffer b(static_cast<size_t>(frames(1.0)));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    b[i] = bell(t, noteHz(88)) + bell(t - 0.12, noteHz(95));
  }
  edgeFades(b, 0.001, 0.1);
  normalize(b, -2);
  return b;
}

// A brassy note: saw through a filter that opens with the note.
void brass(Buffer& b, double start, double length, int midi, double gain, bool wrap = false) {
  const double hz = noteHz(midi);
  OnePole lp(400);
  double phase = 0;
  const int n = frames(length + 0.25);
  const int at = frames(start);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env =
        t < length ? std::min(1.0, t / 0.03) * (0.8 + 0.2 * std::exp(-t * 4)) : 0.8 * std::exp(-(t - length) / 0.06);
    const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3);
    phase += hz * vib / kRate;
    lp.a = 1.0 - std::exp(-2.0 * kPi * (600 + 2400 * env) / kRate);
    const double s = lp.low(saw(phase) + 0.6 * saw(phase * 2.0)) * env * gain;
    size_t k = static_cast<size_t>(at + i);
    if (wrap) k %= b.size();
    if (k < b.size()) b[k] += s;
  }
}

Buffer fanfare() {  // a short brass fanfare for the finish line
  Buffer b(static_cast<size_t>(frames(2.6)));
  const double beat = 0.14;
  const int notes[] = {67, 67, 67, 72};
  for (int k = 0; k < 3; ++k) brass(b, k * beat, beat * 0.8, notes[k], 0.8);
  brass(b, 3 * beat, 0.35, 76, 0.8);
  brass(b, 3 * beat + 0.4, 1.4, 79, 0.7);
  brass(b, 3 * beat + 0.4, 1.4, 76, 0.5);
  brass(b, 3 * beat + 0.4, 1.4, 72, 0.5);
  edgeFades(b, 0.002, 0.15);
  normalize(b, -1);
  return b;
}

// --- music: a step sequencer over a chord loop; notes that ring past the end wrap around ---

struct Song {
  double bpm;
  int bars;
  std::vector<std::vector<int>> chords;  // one per bar, midi notes, root first
};

void kick(Buffer& b, double start, double gain) {
  double phase = 0;
  for (int i = 0; i < frames(0.25); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (50 + 110 * std::exp(-t * 30)) / kRate;
    b[static_cast<size_t>(frames(start) + i) % b.size()] += std::sin(2 * kPi * phase) * perc(t, 0.002, 0.07) * gain;
  }
}

void hat(Buffer& b, double start, double gain, Noise& n) {
  OnePole hp(6000);
  for (int i = 0; i < frames(0.06); ++i) {
    const double t = static_cast<double>(i) / kRate;
    b[static_cast<size_t>(frames(start) + i) % b.size()] += hp.high(n.white()) * perc(t, 0.001, 0.015) * gain;
  }
}

void snare(Buffer& b, double start, double gain, Noise& n) {
  OnePole lp(5000);
  for (int i = 0; i < frames(0.2); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double s =
        lp.low(n.white()) * perc(t, 0.001, 0.05) + std::sin(2 * kPi * 190 * t) * perc(t, 0.001, 0.03) * 0.5;
    b[static_cast<size_t>(frames(start) + i) % b.size()] += s * gain;
  }
}

// One plucked or held synth note, wrapping at the loop's end.
void voice(Buffer& b, double start, double length, int midi, double gain, double brightness,
           const std::function<double(double)>& wave, double release = 0.08) {
  const double hz = noteHz(midi);
  OnePole lp(brightness);
  double phase = 0;
  const int n = frames(length + release * 4);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = t < length ? std::min(1.0, t / 0.01) : std::exp(-(t - length) / release);
    phase += hz / kRate;
    b[static_cast<size_t>(frames(start) + i) % b.size()] += lp.low(wave(phase)) * env * gain;
  }
}

Buffer menuMusic() {  // calm: pads, a slow arpeggio, a soft kick on one and three
  const Song s{
      96,
      8,
      {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}}};
  const double beat = 60.0 / s.bpm, bar = beat * 4;
  Buffer b(static_cast<size_t>(frames(bar * s.bars)));
  Noise n(21);
  const auto pad = [](double p) { return saw(p) + saw(p * 1.005) * 0.8; };
  for (int k = 0; k < s.bars; ++k) {
    const auto& c = s.chords[static_cast<size_t>(k)];
    for (int note : c) voice(b, k * bar, bar * 0.95, note, 0.07, 900, pad, 0.3);
    voice(b, k * bar, bar * 0.9, c[0] - 24, 0.25, 300, tri, 0.2);
    for (int step = 0; step < 8; ++step) {
      const int note = c[static_cast<size_t>(step % 3)] + (step >= 4 ? 12 : 0) + 12;
      voice(b, k * bar + step * beat / 2, beat * 0.35, note, 0.08, 2500, square, 0.12);
    }
    kick(b, k * bar, 0.35);
    kick(b, k * bar + 2 * beat, 0.25);
    for (int h = 0; h < 4; ++h) hat(b, k * bar + h * beat + beat / 2, 0.06, n);
  }
  normalize(b, -3);
  return b;
}

Buffer driveMusic() {  // quick: a driving bass in eighths, four-on-the-floor, a lead riff
  const Song s{
      140,
      8,
      {{52, 55, 59}, {48, 52, 55}, {55, 59, 62}, {50, 54, 57}, {52, 55, 59}, {48, 52, 55}, {45, 48, 52}, {47, 50, 54}}};
  const double beat = 60.0 / s.bpm, bar = beat * 4;
  Buffer b(static_cast<size_t>(frames(bar * s.bars)));
  Noise n(22);
  const int riff[8] = {0, 2, 1, 2, 0, 2, 1, 3};  // chord tone per eighth; 3 is the octave
  for (int k = 0; k < s.bars; ++k) {
    const auto& c = s.chords[static_cast<size_t>(k)];
    for (int e = 0; e < 8; ++e)
      voice(b, k * bar + e * beat / 2, beat * 0.4, c[0] - 24 + (e % 2 ? 12 : 0), 0.3, 700, saw, 0.03);
    for (int q = 0; q < 4; ++q) kick(b, k * bar + q * beat, 0.6);
    snare(b, k * bar + beat, 0.3, n);
    snare(b, k * bar + 3 * beat, 0.3, n);
    for (int e = 0; e < 8; ++e) hat(b, k * bar + e * beat / 2 + beat / 4, 0.1, n);
    if (k % 2 == 1 || k >= 4)
      for (int e = 0; e < 8; ++e) {
        const int r = riff[e];
        const int note = (r == 3 ? c[0] + 12 : c[static_cast<size_t>(r)]) + 12;
        voice(b, k * bar + e * beat / 2, beat * 0.3, note, 0.09, 3000, square, 0.05);
      }
    for (int note : c) voice(b, k * bar, bar * 0.98, note, 0.04, 1200, saw, 0.1);
  }
  normalize(b, -3);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  const std::pair<const char*, Buffer (*)()> clips[] = {
      {"nitro", nitro},
      {"nitro_hiss", nitroHiss},
      {"wind", wind},
      {"squeal", squeal},
      {"land", land},
      {"scrape", scrape},
      {"crash", crash},
      {"booster", booster},
      {"checkpoint", checkpoint},
      {"fanfare", fanfare},
      {"music_menu", menuMusic},
      {"music_drive", driveMusic},
  };
  for (const auto& [name, make] : clips) {
    const auto file = out / (std::string(name) + ".wav");
    if (!writeWav(file, make())) {
      std::fprintf(stderr, "make_sounds: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
