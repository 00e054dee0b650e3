#pragma once
// One offscreen GL context and renderer for a whole test suite: making a context costs far
// more than a test, and every test of the suite draws at the same size.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace vorn::test {

template <int W, int H>
class OffscreenSuite : public ::testing::Test {
 protected:
  static constexpr int kW = W, kH = H;

  static void SetUpTestSuite() {
    auto made = GlContext::offscreen(kW, kH);
    ASSERT_TRUE(made) << made.error();
    context_ = made->release();
    renderer_ = new Renderer();
    ASSERT_TRUE(renderer_->status()) << renderer_->status().error();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete context_;
    renderer_ = nullptr;
    context_ = nullptr;
  }
  // A suite whose context failed fails each test here instead of drawing through null.
  void SetUp() override { ASSERT_NE(renderer_, nullptr) << "no offscreen renderer"; }

  static inline GlContext* context_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
};

}  // namespace vorn::test
