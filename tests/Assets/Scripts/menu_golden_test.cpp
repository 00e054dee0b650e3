// Golden pictures of the menu scene: the main menu, the garage with an owned and a locked
// car, the level selection and the coin-video popup, drawn offscreen as the game draws them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/golden.h"
#include "engine/render/render_system.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

constexpr int kW = 640, kH = 360;

class MenuPictures : public ::testing::Test {
 protected:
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

  // Lets the panels' entrance animations settle, then draws the scene and compares it with
  // tests/Assets/Scripts/golden/<name>.png.
  void check(const std::string& name) {
    g.simulate(1.0);
    vorn::RenderSystem draw(*renderer_);
    draw.setFrameSize({kW, kH});
    draw.drawFrame(g.rt());
    const vorn::Picture shot = draw.screenshot();
    const vorn::GoldenResult r =
        vorn::compareWithGolden(shot, std::string(VORN_SOURCE_DIR) + "/tests/Assets/Scripts/golden/" + name + ".png");
    EXPECT_TRUE(r.ok) << r.message;
  }

  GameHarness g;
  static vorn::GlContext* context_;
  static vorn::Renderer* renderer_;
};

vorn::GlContext* MenuPictures::context_ = nullptr;
vorn::Renderer* MenuPictures::renderer_ = nullptr;

TEST_F(MenuPictures, MainMenu) {
  g.prefs().setInt("coins", 12500);
  g.start(1);
  g.frames(2);
  check("menu_main");
}

TEST_F(MenuPictures, GarageWithTheOwnedFirstCar) {
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  check("menu_garage_owned");
}

TEST_F(MenuPictures, GarageWithALockedCar) {
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  g.press("/MenuCanvas/GaragePanel/SafeArea/CarButton3");
  check("menu_garage_locked");
}

TEST_F(MenuPictures, LevelSelectionAtProgressSix) {
  g.prefs().setInt("stuntlevelcomplete", 6);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.loadingF");
  check("menu_levels");
}

TEST_F(MenuPictures, CoinVideoPopup) {
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/WatchVideoButton");
  check("menu_coin_video");
}

}  // namespace
