#pragma once
/// The worlds the levels are set in: each theme's sky, fog, light, ground, distant scenery
/// and clouds, and which level is in which theme. Read from one file
/// (Assets/Worlds/worlds.json) by a strict loader whose errors name the file, line and field.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/json_file.h"

/// What stands around a course on the horizon.
enum class WorldSceneryKind { Peaks, Mesas, Islands, Skyline };

/// How the ground is painted (cells in metres).
enum class WorldGroundPattern { None, Checker, Grid };

struct WorldTheme {
  std::string name;
  int line = 0;  ///< where it is written
  // sky gradient, and the colour under the horizon where no ground is drawn
  glm::vec3 skyTop{0.f}, skyHorizon{0.f}, skyBelow{0.f};
  glm::vec3 fogColor{0.f};
  float fogStart = 0.f, fogEnd = 0.f;
  glm::vec3 sun{0.f}, ambientSky{0.f}, ambientGround{0.f};
  glm::vec3 ground{0.f}, ground2{0.f};
  WorldGroundPattern groundPattern = WorldGroundPattern::None;
  float groundCell = 20.f;  ///< metres per pattern cell
  float groundShine = 0.f;  ///< specular strength (water glints)
  WorldSceneryKind scenery = WorldSceneryKind::Peaks;
  glm::vec3 sceneryColor{0.f}, sceneryColor2{0.f};  ///< rock and snow, sand and grass, walls and windows...
  int sceneryCount = 0;
  float sceneryMin = 0.f, sceneryMax = 0.f;  ///< heights in metres
  glm::vec3 cloudColor{1.f};
  int cloudCount = 0;
};

struct WorldPlan {
  std::string path;
  std::vector<WorldTheme> themes;
  std::vector<int> levels;  ///< theme index of each level, by level index
  const WorldTheme& themeOf(int level) const { return themes[static_cast<size_t>(levels[static_cast<size_t>(level)])]; }
};

class WorldFile {
 public:
  /// Reads a worlds file that must give a theme to each of `levelCount` levels.
  static std::optional<WorldPlan> load(const std::string& path, int levelCount, std::string& error);
  static std::optional<WorldPlan> parse(const vorn::JsonFile& file, int levelCount, std::string& error);
};
