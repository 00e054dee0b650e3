#pragma once
// Golden pictures of the game's real scenes: one offscreen context and renderer per test
// suite, a GameHarness per test, and check(name) to draw the scene as it stands and compare
// it with tests/Assets/Scripts/golden/<name>.png (VORN_UPDATE_GOLDENS=1 rewrites them).
#include <gtest/gtest.h>

#include <string>

#include "engine/render/golden.h"
#include "engine/render/render_system.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "tests/engine/render/offscreen_suite.h"

template <int W = 640, int H = 360>
class GamePictures : public vorn::test::OffscreenSuite<W, H> {
  using Base = vorn::test::OffscreenSuite<W, H>;

 protected:
  using Base::kH;
  using Base::kW;
  using Base::renderer_;

  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    g.rt().input().windowSize = {kW, kH};
  }

  /// Runs `frames` frames, draws the last and compares it with the stored picture.
  void check(const std::string& name, int frames = 1) {
    g.frames(frames);
    vorn::RenderSystem draw(*renderer_);
    draw.setFrameSize({kW, kH});
    draw.setQuality(quality);
    draw.drawFrame(g.rt());
    lastStats = draw.stats();
    const vorn::GoldenResult r = vorn::compareWithGolden(
        draw.screenshot(), std::string(VORN_SOURCE_DIR) + "/tests/Assets/Scripts/golden/" + name + ".png");
    EXPECT_TRUE(r.ok) << r.message;
  }

  GameHarness g;
  vorn::FrameStats lastStats;
  /// The preset the pictures are drawn at (the stored ones without a suffix are High's).
  vorn::Quality quality = vorn::Quality::High;
};
