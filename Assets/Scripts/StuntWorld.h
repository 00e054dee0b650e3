#pragma once
// The world around the shown level: its theme's sky, fog and light on the sun, a wide ground
// or sea in place of the course's own field, low-poly scenery on the horizon and clouds
// below the road on the high courses. Which level is in which theme is the worlds file's.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"
#include "engine/render/render_components.h"

struct WorldPlan;

class StuntWorld : public vorn::Component {
 public:
  /// The worlds file, from the asset root ("Assets/Worlds/worlds.json").
  std::string worlds;
  /// The level roots in level order; the active one is dressed.
  std::vector<vorn::Ref<vorn::SceneObject>> levels;
  /// The object with the scene's DirectionalLight.
  vorn::Ref<vorn::SceneObject> sun;
  /// Cameras whose far clip reaches out to the theme's fog.
  std::vector<vorn::Ref<vorn::SceneObject>> cameras;

  void onEnable() override;
  void update() override;
  void onDisable() override;

  /// The level dressed now (-1: none), and its theme's name.
  int shownLevel() const { return shown_; }
  std::string shownTheme() const;

  static void describe(vorn::TypeBuilder<StuntWorld>& t);

 private:
  void show(int level);
  void restore();

  bool loaded_ = false;
  std::shared_ptr<const WorldPlan> plan_;
  int shown_ = -1;
  std::vector<vorn::Ref<vorn::SceneObject>> made_;
  // What was there before, put back when the world is turned off.
  bool saved_ = false;
  struct Sky {
    glm::vec4 color, ambientSky, ambientGround, skyTop, skyHorizon, skyGround, fogColor;
    float intensity, fogStart, fogEnd;
  } before_{};
  std::vector<float> farBefore_;
  vorn::Ref<vorn::MeshRenderer> hiddenGround_;
};
