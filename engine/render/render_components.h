#pragma once
/// Scene components the renderer reads: meshes with materials, cameras, the sun and sky,
/// and the chase camera that follows the car.
#include <span>

#include "engine/core/runtime.h"
#include "engine/reflect/field_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/ui/widgets.h"

namespace vorn {

template <class T>
class TypeBuilder;

/// Shapes a MeshRenderer can make from its fields (scene files); Custom uses setMesh().
enum class MeshShape { Custom, Box, Plane, Wedge, Ramp, Cylinder, Sphere };
std::span<const EnumName> enumNames(MeshShape);
std::span<const EnumName> enumNames(Pattern);

/// Draws a mesh with a material at its object's transform.
class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  glm::vec3 size{1.f, 1.f, 1.f};  ///< box/wedge/ramp size; cylinder: radius x, height y; sphere: radius x
  int segments = 16;              ///< round shapes and ramp curves
  float curve = 1.f;              ///< ramp curvature, 0 straight to 1 quarter curve
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.f};
  glm::vec4 color2{0.2f, 0.2f, 0.2f, 1.f};
  Pattern pattern = Pattern::None;
  float patternScale = 1.f;
  float lineWidth = 0.1f;
  float specular = 0.15f;
  float emissive = 0.f;
  bool castShadows = true;
  /// Never moves once placed: merged with the other static pieces of its material.
  bool isStatic = false;

  /// Uses a mesh made by code (course pieces, extrusions), or one of its submeshes; sets the
  /// shape to Custom.
  void setMesh(MeshPtr mesh, int submesh = -1);
  /// The mesh given by setMesh (null for the built-in shapes, which the renderer shares).
  const MeshPtr& customMesh() const { return mesh_; }
  /// The submesh drawn, or -1 for the whole mesh.
  int submesh() const { return shape == MeshShape::Custom ? submesh_ : -1; }
  Material material() const;

  static void describe(TypeBuilder<MeshRenderer>& t);

 private:
  MeshPtr mesh_;
  int submesh_ = -1;
};

/// The mesh of a built-in shape with the given fields (see MeshRenderer); empty for Custom.
MeshData makeShape(MeshShape shape, const glm::vec3& size, int segments, float curve);

/// A view of the scene. The shown camera is the first active one; scenes switch cameras by
/// activating and deactivating their objects.
class Camera : public Component {
 public:
  float fieldOfView = 60.f;  ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1500.f;
  /// Seen only through SceneView elements of the interface, never as the main view.
  bool interfaceOnly = false;

  static void describe(TypeBuilder<Camera>& t);
};

/// An interface element that shows what `camera` sees inside its rectangle, in the
/// interface's draw order: elements drawn before it are the background, later ones cover it.
/// Its colour, when not clear, fills the rectangle first.
class SceneView : public Graphic {
 public:
  SceneView() {
    color = {0.f, 0.f, 0.f, 0.f};
    raycastTarget = false;
  }
  Ref<Camera> camera;

  static void describe(TypeBuilder<SceneView>& t);
};

/// The sun (shining along its object's forward), ambient light, sky and fog.
class DirectionalLight : public Component {
 public:
  glm::vec4 color{1.f, 0.96f, 0.88f, 1.f};
  float intensity = 0.85f;
  bool shadows = true;
  float shadowDistance = 70.f;
  glm::vec4 ambientSky{0.36f, 0.42f, 0.52f, 1.f};
  glm::vec4 ambientGround{0.22f, 0.2f, 0.18f, 1.f};
  glm::vec4 skyTop{0.25f, 0.48f, 0.85f, 1.f};
  glm::vec4 skyHorizon{0.72f, 0.84f, 0.95f, 1.f};
  glm::vec4 skyGround{0.42f, 0.45f, 0.48f, 1.f};  ///< below the horizon
  glm::vec4 fogColor{0.72f, 0.84f, 0.95f, 1.f};
  float fogStart = 150.f;
  float fogEnd = 900.f;

  static void describe(TypeBuilder<DirectionalLight>& t);
};

/// Keeps its object (a camera) behind and above a target, following it smoothly. The
/// heading follows the target's on the ground plane, so a car rolling over does not roll
/// the camera.
class ChaseCamera : public Component {
 public:
  Ref<SceneObject> target;
  float distance = 7.f;       ///< behind the target
  float height = 2.6f;        ///< above the target
  float lookHeight = 1.f;     ///< the point looked at, above the target
  float followRate = 6.f;     ///< 1/s: how fast the position closes in
  float turnRate = 4.f;       ///< 1/s: how fast the heading follows
  float snapDistance = 40.f;  ///< a target that jumps further (a respawn) is followed at once

  /// Places the camera at its resting spot behind the target now.
  void snap();
  void lateUpdate() override;
  static void describe(TypeBuilder<ChaseCamera>& t);

 private:
  bool placed_ = false;
  glm::vec3 heading_{0.f, 0.f, -1.f};
  glm::vec3 lastTarget_{0.f};
};

/// Registers the render components with the type registry.
void registerRenderTypes();

}  // namespace vorn
