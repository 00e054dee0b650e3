#pragma once
/// Comparing drawn pictures with stored golden PNGs, for tests.
#include <string>

#include "engine/render/picture.h"

namespace vorn {

/// How close a picture must be to its golden.
struct GoldenOptions {
  int channelTolerance = 24;      ///< a pixel differs when a channel is further off than this
  double maxBadFraction = 0.004;  ///< share of differing pixels still accepted
  /// Folder for the actual and difference pictures of a failure; empty: $VORN_GOLDEN_OUT,
  /// else the working directory.
  std::string outputDir;
};

/// Outcome of a comparison; `message` says why it failed and where the pictures went.
struct GoldenResult {
  bool ok = false;
  bool regenerated = false;  ///< the golden was (re)written from the picture
  double badFraction = 0.0;
  int maxDelta = 0;
  std::string message;
};

/// True when VORN_UPDATE_GOLDENS is set to a non-empty value other than "0".
bool goldenUpdateRequested();

/// Compares `actual` with the PNG at `goldenPath`. With goldenUpdateRequested() the golden is
/// written instead. On failure `<name>.actual.png` and `<name>.diff.png` (differing pixels
/// red over a dimmed copy) are written to the output folder.
GoldenResult compareWithGolden(const Picture& actual, const std::string& goldenPath, const GoldenOptions& options = {});

/// Pixel-wise comparison of two pictures of one size; fills `diff` when given.
GoldenResult compareImages(const Picture& actual, const Picture& expected, const GoldenOptions& options,
                           Picture* diff = nullptr);

}  // namespace vorn
