#pragma once
/// Triangle meshes on the CPU side and the procedural shapes the game is built from.
/// Shapes are centred on the origin in x and z; texture coordinates are in metres.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"

namespace vorn {

/// One vertex as the renderer stores it.
struct Vertex {
  glm::vec3 position{0.f};
  glm::vec3 normal{0.f, 1.f, 0.f};
  glm::vec2 uv{0.f};
  glm::u8vec4 color{255, 255, 255, 255};  ///< multiplies the material colour
};

/// Indexed triangle list.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  size_t triangleCount() const { return indices.size() / 3; }
  bool empty() const { return indices.empty(); }
  /// Axis-aligned bounds of the vertices (min > max when empty).
  void bounds(glm::vec3& min, glm::vec3& max) const;
  /// Appends `other` moved by `transform` (normals follow its inverse transpose).
  void append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.f));
  /// Sets every vertex colour.
  void setColor(const glm::vec4& color);
};

/// A run of a mesh's indices.
struct IndexRange {
  uint32_t first = 0, count = 0;
};

/// A run of a mesh's triangles drawn on its own: one of several surfaces that share buffers
/// (so that the shadow pass can draw neighbouring ones in one call).
struct Submesh {
  IndexRange indices;
  glm::vec3 min{0.f}, max{0.f};  ///< bounds of its vertices (min > max when empty)
};

/// An immutable mesh shared by renderers; the GPU copy is made on first draw. A draw-only
/// mesh gives up its CPU copy once the renderer has uploaded it.
class Mesh {
 public:
  /// Each range (clamped to the indices) becomes a submesh.
  explicit Mesh(MeshData data, bool drawOnly = false, const std::vector<IndexRange>& submeshes = {});
  /// The vertices and indices; empty once a draw-only mesh is uploaded.
  const MeshData& data() const { return data_; }
  bool drawOnly() const { return drawOnly_; }
  size_t vertexCount() const { return vertexCount_; }
  size_t indexCount() const { return indexCount_; }
  bool empty() const { return indexCount_ == 0; }
  /// Bounding sphere in mesh space, for culling.
  const glm::vec3& center() const { return center_; }
  float radius() const { return radius_; }
  /// Axis-aligned bounds in mesh space (min > max when empty).
  const glm::vec3& boundsMin() const { return min_; }
  const glm::vec3& boundsMax() const { return max_; }
  const std::vector<Submesh>& submeshes() const { return submeshes_; }

 private:
  friend class Renderer;
  /// Called by the renderer that holds the GPU copy.
  void releaseData() const;

  mutable MeshData data_;
  bool drawOnly_ = false;
  size_t vertexCount_ = 0, indexCount_ = 0;
  glm::vec3 center_{0.f};
  float radius_ = 0.f;
  glm::vec3 min_{0.f}, max_{0.f};
  std::vector<Submesh> submeshes_;
};
using MeshPtr = std::shared_ptr<const Mesh>;

/// Makes a shared mesh from data.
MeshPtr makeMesh(MeshData data);
/// Makes a mesh that is only ever drawn (never merged or read back): the renderer keeps its
/// only copy, on the GPU side.
MeshPtr makeDrawOnlyMesh(MeshData data, const std::vector<IndexRange>& submeshes = {});

// --- shapes -------------------------------------------------------------------------------

/// Box of `size`, centred on the origin.
MeshData makeBox(const glm::vec3& size);
/// Flat rectangle on y = 0 facing +y, `size.x` by `size.y` (along x and z).
MeshData makePlane(const glm::vec2& size);
/// Wedge: base `size.x` by `size.z` on y = 0, rising from height 0 at +z to `size.y` at -z
/// (a car driving forward, towards -z, climbs it).
MeshData makeWedge(const glm::vec3& size);
/// Ramp whose top follows a quarter curve from 0 at +z to `height` at -z (a kicker), in
/// `segments` steps; `curve` 0 is straight, 1 fully curved (steepest at the lip).
MeshData makeRamp(float width, float length, float height, int segments, float curve);
/// Cylinder along y, centred on the origin, with caps.
MeshData makeCylinder(float radius, float height, int segments);
/// Sphere centred on the origin.
MeshData makeSphere(float radius, int segments, int rings);

/// One point of an extrusion path: position and the up direction of the profile there.
struct PathPoint {
  glm::vec3 position{0.f};
  glm::vec3 up{0.f, 1.f, 0.f};
};

/// Sweeps a 2D profile (x to the path's right, y to its up) along a path of at least two
/// points. A closed profile is a loop and gets end caps when `caps` is set. Edges between
/// profile points are hard, so flat sides stay flat; u runs along the profile, v along
/// the path, both in metres. Returns empty data for a path or profile too short.
MeshData makeExtrusion(const std::vector<glm::vec2>& profile, bool closed, const std::vector<PathPoint>& path,
                       bool caps);

/// Triangulates a simple polygon (either winding) by ear clipping; indices into `polygon`,
/// counter-clockwise. Empty when it has fewer than three points.
std::vector<uint32_t> triangulatePolygon(const std::vector<glm::vec2>& polygon);

/// Meshes placed in the world with a material, for merging.
struct MeshInstance {
  const MeshData* mesh = nullptr;
  Material material;
  glm::mat4 transform{1.f};
};
/// One merged mesh per distinct material, in the order materials first appear.
struct MaterialBatch {
  Material material;
  MeshData mesh;
};
/// Merges static geometry so that each material draws with one call.
std::vector<MaterialBatch> mergeByMaterial(const std::vector<MeshInstance>& instances);

}  // namespace vorn
