/*
 * Judges a drawn picture against a stored PNG by counting the pixels that are too far off, and
 * accepts it while their share stays small. compareWithGolden first asks goldenUpdateRequested; in
 * that mode it stores the picture and compares nothing. Otherwise it loads the golden, hands both
 * pictures to compareImages and, on a mismatch, writes the drawn picture out and builds a longer
 * message around the one it got back.
 */
#include "engine/render/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vorn {

namespace fs = std::filesystem;

bool goldenUpdateRequested() {
  // Unset, empty and exactly "0" mean no; other text, even "false", means yes.
  const char* v = std::getenv("VORN_UPDATE_GOLDENS");
  return v && *v && std::string(v) != "0";
}

GoldenResult compareImages(const Picture& actual, const Picture& expected, const GoldenOptions& options,
                           Picture* diff) {
  GoldenResult r;
  // Returns before `diff` is touched, so a caller's empty diff stays empty; compareWithGolden
  // relies on that.
  if (actual.width != expected.width || actual.height != expected.height) {
    r.message = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " differs from " +
                std::to_string(expected.width) + "x" + std::to_string(expected.height);
    r.badFraction = 1.0;
    return r;
  }
  if (diff) *diff = Picture(actual.width, actual.height);
  size_t bad = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const uint8_t* a = actual.at(x, y);
      const uint8_t* e = expected.at(x, y);
      int d = 0;
      // A pixel is as far off as its worst channel, alpha included: differences of 3, 30, 0 and 0
      // give 30, beyond the default tolerance of 24.
      for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a[c]) - int(e[c])));
      r.maxDelta = std::max(r.maxDelta, d);
      const bool off = d > options.channelTolerance;
      bad += off ? 1 : 0;
      if (diff) {
        uint8_t* o = diff->at(x, y);
        if (off) {
          o[0] = 255, o[1] = 0, o[2] = 0;
        } else {
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(a[c] / 4);
        }
        o[3] = 255;
      }
    }
  const size_t total = size_t(actual.width) * size_t(actual.height);
  r.badFraction = total ? double(bad) / double(total) : 0.0;
  // The limit itself passes: at the default 0.004 a 100x100 picture may have 40 bad pixels, but
  // not 41.
  r.ok = r.badFraction <= options.maxBadFraction;
  r.message = std::to_string(bad) + " of " + std::to_string(total) + " pixels differ by more than " +
              std::to_string(options.channelTolerance) + " (largest difference " + std::to_string(r.maxDelta) + ")";
  return r;
}

GoldenResult compareWithGolden(const Picture& actual, const std::string& goldenPath, const GoldenOptions& options) {
  GoldenResult r;
  if (goldenUpdateRequested()) {
    std::error_code ec;
    fs::create_directories(fs::path(goldenPath).parent_path(), ec);
    const auto written = writePng(goldenPath, actual);
    r.ok = written.ok();
    r.regenerated = r.ok;
    r.message = r.ok ? goldenPath + ": golden rewritten" : written.error();
    return r;
  }
  std::string outDir = options.outputDir;
  if (outDir.empty()) {
    const char* env = std::getenv("VORN_GOLDEN_OUT");
    outDir = env && *env ? env : fs::current_path().string();
  }
  const std::string stem = fs::path(goldenPath).stem().string();
  const std::string actualPath = (fs::path(outDir) / (stem + ".actual.png")).string();
  const std::string diffPath = (fs::path(outDir) / (stem + ".diff.png")).string();

  auto expected = readPng(goldenPath);
  // `r.ok` is still false here, so a golden that cannot be read fails the comparison.
  if (!expected) {
    const auto written = writePng(actualPath, actual);
    r.message = expected.error() + (written ? "; picture written to " + actualPath : "; " + written.error()) +
                " (set VORN_UPDATE_GOLDENS=1 to store it)";
    return r;
  }
  Picture diff;
  r = compareImages(actual, *expected, options, &diff);
  if (!r.ok) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const auto written = writePng(actualPath, actual);
    // After a size mismatch there is no difference picture, and success() stands in for its write.
    const auto diffWritten = diff.empty() ? success() : writePng(diffPath, diff);
    r.message = goldenPath + ": " + r.message + "; see " + actualPath + " and " + diffPath;
    if (!written || !diffWritten) r.message += " (" + written.error() + diffWritten.error() + ")";
  }
  return r;
}

}  // namespace vorn
