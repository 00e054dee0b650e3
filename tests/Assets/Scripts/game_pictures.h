#pragma once
// Golden pictures of the game's real scenes: one offscreen context and renderer per test
// suite, a GameHarness per test, and check(name) to draw the scene as it stands and compare
// it with tests/Assets/Scripts/golden/<name>.png (VORN_UPDATE_GOLDENS=1 rewrites them).
#include <gtest/gtest.h>

#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/golden.h"
#include "engine/render/render_system.h"
#include "tests/Assets/Scripts/game_harness.h"

template <int W = 640, int H = 360>
class GamePictures : public ::testing::Test {
 protected:
  static constexpr int kW = W, kH = H;

  static void SetUpTestSuite() {
    std::string error;
    context_ = vorn::GlContext::offscreen(kW, kH, &error).release();
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = new vorn::Renderer();
    ASSERT_TRUE(renderer_->ok()) << renderer_->error();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete context_;
    renderer_ = nullptr;
    context_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr);
    g.rt().input().windowSize = {kW, kH};
  }

  /// Runs one frame, draws it and compares it with the stored picture.
  void check(const std::string& name) {
    g.frames(1);
    vorn::RenderSystem draw(*renderer_);
    draw.setFrameSize({kW, kH});
    draw.drawFrame(g.rt());
    lastStats = draw.stats();
    const vorn::GoldenResult r = vorn::compareWithGolden(
        draw.screenshot(), std::string(VORN_SOURCE_DIR) + "/tests/Assets/Scripts/golden/" + name + ".png");
    EXPECT_TRUE(r.ok) << r.message;
  }

  GameHarness g;
  vorn::FrameStats lastStats;
  static inline vorn::GlContext* context_ = nullptr;
  static inline vorn::Renderer* renderer_ = nullptr;
};
