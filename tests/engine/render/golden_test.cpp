// The golden comparison helper: tolerance, size mismatch, and the pictures of a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/golden.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Every fourth byte is alpha and stays 255, so two solids of one size can differ only in their
// colour channels.
Picture solid(int w, int h, uint8_t v) {
  Picture img(w, h);
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = (i % 4 == 3) ? 255 : v;
  return img;
}

TEST(Golden, SmallDifferencesPassAndLargeOnesFail) {
  GoldenOptions o;
  o.channelTolerance = 10;
  o.maxBadFraction = 0.01;
  const Picture base = solid(100, 100, 100);
  Picture near = base;
  // A delta of 8 is under the tolerance of 10, so none of these 100 pixels counts as bad.
  for (int x = 0; x < 100; ++x) near.at(x, 5)[0] = 108;  // everywhere within tolerance
  EXPECT_TRUE(compareImages(near, base, o).ok);

  Picture speck = base;
  // 50 of 10,000 pixels is 0.005, under the 0.01 limit, so a delta of 100 still passes.
  for (int x = 0; x < 50; ++x) speck.at(x, 7)[1] = 200;  // 0.5% far off: accepted
  EXPECT_TRUE(compareImages(speck, base, o).ok);

  Picture stripe = base;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 3; ++y) stripe.at(x, y)[2] = 0;  // 3% far off: rejected
  Picture diff;
  // The stripe covers 300 of 10,000 pixels and takes one channel from 100 to 0, which gives the
  // 0.03 and the 100 below.
  const GoldenResult r = compareImages(stripe, base, o, &diff);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.maxDelta, 100);
  EXPECT_NEAR(r.badFraction, 0.03, 1e-9);
  EXPECT_EQ(diff.at(10, 1)[0], 255);  // differing pixel marked red
  EXPECT_EQ(diff.at(10, 50)[0], 25);  // others dimmed
}

// Both pictures are black, so only the extra row can make this fail.
TEST(Golden, DifferentSizesNeverMatch) { EXPECT_FALSE(compareImages(solid(10, 10, 0), solid(10, 11, 0), {}).ok); }

TEST(Golden, FailureWritesActualAndDifferencePictures) {
  if (goldenUpdateRequested()) GTEST_SKIP() << "goldens are being rewritten";
  const fs::path dir = fs::temp_directory_path() / "vorn_golden_test";
  // An assertion that fails returns before the cleanup at the end, and pictures left by such a run
  // would satisfy the exists checks.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string golden = (dir / "picture.png").string();
  ASSERT_TRUE(writePng(golden, solid(16, 16, 0)).ok());
  GoldenOptions o;
  // The failure pictures land beside the golden, so removing the one directory clears everything.
  o.outputDir = dir.string();
  EXPECT_TRUE(compareWithGolden(solid(16, 16, 0), golden, o).ok);
  const GoldenResult r = compareWithGolden(solid(16, 16, 255), golden, o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("picture.diff.png"), std::string::npos) << r.message;
  EXPECT_TRUE(fs::exists(dir / "picture.actual.png"));
  EXPECT_TRUE(fs::exists(dir / "picture.diff.png"));

  // A missing golden fails with a hint and keeps the picture.
  const GoldenResult missing = compareWithGolden(solid(4, 4, 9), (dir / "absent.png").string(), o);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("VORN_UPDATE_GOLDENS"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "absent.actual.png"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorn
