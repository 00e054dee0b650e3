// Measures a raw recording of the sound device (signed 16-bit, interleaved): the share of its
// whole seconds whose loudness (RMS, dBFS) is above a floor. Exits 1 below the share asked.
//
//   disk_loudness FILE RATE CHANNELS FLOOR_DB MIN_SHARE
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: disk_loudness FILE RATE CHANNELS FLOOR_DB MIN_SHARE\n");
    return 2;
  }
  const int rate = std::atoi(argv[2]), channels = std::atoi(argv[3]);
  const double floorDb = std::atof(argv[4]), minShare = std::atof(argv[5]);
  std::ifstream f(argv[1], std::ios::binary);
  if (!f || rate <= 0 || channels <= 0) {
    std::fprintf(stderr, "disk_loudness: cannot read %s\n", argv[1]);
    return 2;
  }
  const size_t perSecond = static_cast<size_t>(rate) * static_cast<size_t>(channels);
  std::vector<int16_t> second(perSecond);
  int seconds = 0, loud = 0;
  double quietest = 0;
  while (f.read(reinterpret_cast<char*>(second.data()), static_cast<std::streamsize>(perSecond * 2))) {
    double sum = 0;
    for (int16_t s : second) sum += static_cast<double>(s) * s;
    const double db = 20.0 * std::log10(std::sqrt(sum / static_cast<double>(perSecond)) / 32768.0 + 1e-12);
    if (seconds == 0 || db < quietest) quietest = db;
    ++seconds;
    loud += db > floorDb;
  }
  if (seconds < 5) {
    std::fprintf(stderr, "disk_loudness: only %d s recorded in %s\n", seconds, argv[1]);
    return 1;
  }
  const double share = static_cast<double>(loud) / seconds;
  std::printf("%d of %d seconds above %.0f dBFS (%.1f%%); quietest %.1f dBFS\n", loud, seconds, floorDb, share * 100,
              quietest);
  return share >= minShare ? 0 : 1;
}
