// The driving effects as a player sees them, and what they cost the frame: nitrous flames,
// smoke and skid marks, speed lines and the booster flash, the finish fireworks.
#include "Assets/Scripts/DrivingEffects.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particles.h"
#include "engine/render/render_components.h"
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

class Effects : public GamePictures<> {
 protected:
  void begin() {
    g.prefs().setInt("stuntLevel", 0);
    g.start(2);
    g.simulate(4.6);
  }
  void begin19() {
    g.start(2);
    g.simulate(4.6);
  }
  vorn::ParticleSystem& particles() { return *vorn::ParticleSystem::of(g.rt()); }
  /// Draws the frame as the game does, the booster flash over everything.
  void look(const std::string& name) {
    vorn::RenderSystem draw(*renderer_);
    draw.setFrameSize({kW, kH});
    draw.addOverlay(
        [this](vorn::UiDrawList& ui, glm::vec2 frame) { DrivingEffects::of(g.rt())->drawOverlay(ui, frame); });
    draw.drawFrame(g.rt());
    lastStats = draw.stats();
    const vorn::GoldenResult r = vorn::compareWithGolden(
        draw.screenshot(), std::string(VORN_SOURCE_DIR) + "/tests/Assets/Scripts/golden/" + name + ".png");
    EXPECT_TRUE(r.ok) << r.message;
  }
};

TEST_F(Effects, NitrousAndBoosterAtSpeed) {
  begin();
  g.script("drive throttle 1 nitro 1");
  g.simulate(2.0);
  g.script("booster");
  g.frames(12);
  g.script("expect particles nitro > 20\nexpect particles lines > 0");
  look("effects_boost");
}

TEST_F(Effects, HandbrakeSlideLeavesSmokeAndMarks) {
  begin();
  g.script("drive throttle 1");
  g.simulate(2.5);
  g.script("drive throttle 0.5 handbrake 1 steer 1");
  g.simulate(0.7);
  g.script("expect particles smoke > 5");
  EXPECT_GT(particles().skidMarks(), 10);
  look("effects_slide");
}

TEST_F(Effects, FinishFireworks) {
  begin();
  g.script("teleport complete");
  g.simulate(1.2);
  g.script("expect particles confetti > 50\nexpect particles sparks > 30");
  look("effects_finish");
}

// A field of grass beside the road, its top level with the road: wheels on it raise dust,
// thicker the faster they go; on the road at the same speed they raise none.
TEST_F(Effects, WheelsOnAFieldBesideTheRoadRaiseDustAndOnTheRoadNone) {
  begin();
  vorn::SceneObject& car = g.at("/Cars/Car0");
  auto& body = *car.getComponent<vorn::Rigidbody>();
  auto& controller = *car.getComponent<vorn::VehicleController>();
  ASSERT_TRUE(controller.physics() && controller.physics()->wheelInContact(0));
  const float surface = controller.physics()->wheelContactPoint(0).y;
  const glm::vec3 start = body.position();
  const glm::quat facing = body.rotation();
  const glm::vec3 fwd = facing * glm::vec3(0, 0, -1), right = facing * glm::vec3(1, 0, 0);
  vorn::SceneObject& field = g.rt().createObject("Field");
  glm::vec3 middle = start + right * 30.f + fwd * 60.f;
  middle.y = surface - 0.5f;
  field.transform().setPositionAndRotation(middle, facing);
  field.addComponent<vorn::BoxCollider>().setSize({40.f, 1.f, 240.f});
  auto& grass = field.addComponent<vorn::MeshRenderer>();
  grass.size = {40.f, 1.f, 240.f};
  grass.color = glm::vec4(0.36f, 0.55f, 0.27f, 1.f);

  // The same drive on the road, then on the grass: put down at rest height, at 70 km/h.
  auto driveFrom = [&](const glm::vec3& at) {
    car.transform().setPositionAndRotation(at, facing);
    body.setVelocity(fwd * (70.f / 3.6f));
    g.script("drive throttle 0.7");
    g.simulate(1.0);
  };
  driveFrom(start);
  EXPECT_TRUE(controller.physics()->grounded());
  g.script("expect particles dust == 0");
  driveFrom(start + right * 30.f);
  ASSERT_GT(controller.physics()->speedKmh(), 50.f);
  EXPECT_EQ(controller.physics()->wheelsOnGround(), 4) << "on the grass, not falling off";
  g.script("expect particles dust > 20");
  look("effects_dirt");

  // Slower wheels raise less, and a car at rest none at all.
  const int fast = particles().live(vorn::ParticleKind::Dust);
  particles().clear();
  car.transform().setPositionAndRotation(start + right * 30.f, facing);
  body.setVelocity(fwd * (25.f / 3.6f));
  g.script("drive brake 0");
  g.simulate(1.0);
  EXPECT_LT(particles().live(vorn::ParticleKind::Dust), fast / 2);
  body.setVelocity(glm::vec3(0.f));
  g.script("drive brake 1");
  g.simulate(1.5);
  particles().clear();
  g.simulate(0.5);
  g.script("expect particles dust == 0");
}

// Every emitter full at once, every mark laid and the flash up: the frame stays in budget.
TEST_F(Effects, EveryEffectAtOnceStaysUnderSixtyDrawCalls) {
  begin();
  g.script("drive throttle 1 nitro 1");
  g.simulate(1.0);
  g.script("booster");
  vorn::ParticleSystem& ps = particles();
  const glm::vec3 at = g.at("/Cars/Car0").transform().position();
  for (int k = 0; k < vorn::kParticleKinds; ++k)
    for (int i = 0; i < 2000; ++i)
      ps.emit(static_cast<vorn::ParticleKind>(k),
              {at + glm::vec3(i % 20 - 10, 1 + i % 7, -(i % 30)), glm::vec3(0, 1, 0), glm::vec4(1), 0.2f, 5.f});
  for (int i = 0; i < 2 * vorn::ParticleSystem::kSkidMarks; ++i)
    ps.skid(at + glm::vec3(0, 0, -i * 0.3f), at + glm::vec3(0, 0, -i * 0.3f - 0.3f), 0.3f, glm::vec3(0, 1, 0));
  for (int k = 0; k < vorn::kParticleKinds; ++k) {
    const auto kind = static_cast<vorn::ParticleKind>(k);
    EXPECT_EQ(ps.live(kind), ps.budget(kind)) << vorn::particleKindName(kind) << " holds its budget";
  }
  EXPECT_EQ(ps.skidMarks(), vorn::ParticleSystem::kSkidMarks);
  EXPECT_GT(ps.dropped(), 0);
  g.frames(1);
  look("effects_everything");
  EXPECT_LT(lastStats.drawCalls, 60);
  // Off, the same frame draws exactly one call fewer: the particles'.
  const int on = lastStats.drawCalls;
  ps.setEnabled(false);
  vorn::RenderSystem draw(*renderer_);
  draw.setFrameSize({kW, kH});
  draw.drawFrame(g.rt());
  EXPECT_EQ(draw.stats().drawCalls, on - 1);
}

}  // namespace

namespace {

TEST_F(Effects, FinishBannerBouncesInOverTheFireworks) {
  begin();
  g.script("teleport complete");
  g.simulate(0.8);
  g.script("expect active /PanelCanvas/Celebrations/FinishBanner");
  look("effects_finish_banner");
  g.simulate(1.3);
  g.script(
      "expect inactive /PanelCanvas/Celebrations/FinishBanner\n"
      "expect active /PanelCanvas/LevelCompletePanel");
}

TEST_F(Effects, AfterTheLastLevelNextShowsTheEndingWithTheTotals) {
  g.prefs().setInt("stuntLevel", 19);
  g.prefs().setInt("stuntlevelcomplete", 19);
  g.prefs().setInt("coins", 48000);
  begin19();
  g.script("teleport complete");
  g.simulate(2.3);
  g.script("until ad showing interstitial0 within 1\nads close");
  g.simulate(0.5);
  g.press("/PanelCanvas/LevelCompletePanel/Card/Next");
  g.simulate(1.0);
  g.script(
      "expect scene == 2\nexpect pref int stuntLevel == 19\n"
      "expect active /PanelCanvas/Celebrations/AllLevelsPanel\n"
      "expect text /PanelCanvas/Celebrations/AllLevelsPanel/Card/Levels == \"LEVELS 20 / 20\"");
  look("effects_all_levels");
}

}  // namespace
