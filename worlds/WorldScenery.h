#pragma once
/// The meshes of a theme around one course: a wide ground (or sea), low-poly scenery on the
/// horizon (peaks, mesas, islands or a skyline) kept clear of the road, and clouds drifting
/// below the road where it runs high. Faceted, coloured per vertex, so each mesh draws with
/// one material. Pure maths, the same for the same course and theme.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "worlds/WorldFile.h"

struct WorldMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;  ///< metres
  std::vector<glm::vec4> colors;
  std::vector<uint32_t> indices;

  size_t triangleCount() const { return indices.size() / 3; }
  /// A flat triangle a-b-c (counter-clockwise seen from its front).
  void triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color,
                const glm::vec2& ua = {0, 0}, const glm::vec2& ub = {0, 0}, const glm::vec2& uc = {0, 0});
};

/// Where the course lies: points along its road and the ground's height under it.
struct WorldSite {
  std::vector<glm::vec3> road;
  float groundY = 0.f;
};

struct WorldMeshes {
  WorldMesh ground, scenery, clouds;
  float cloudY = 0.f;  ///< height of the cloud layer (no clouds: 0 and an empty mesh)
  float reach = 0.f;   ///< the scenery stands within this distance of the course's centre
};

class WorldScenery {
 public:
  /// Clouds are drawn only over courses whose road climbs this far above the ground.
  static constexpr float kCloudsAbove = 40.f;
  /// Scenery keeps this far from the nearest road point (plus its own size).
  static constexpr float kRoadClearance = 150.f;

  static WorldMeshes build(const WorldTheme& theme, const WorldSite& site, uint32_t seed);
};
