#pragma once
/// Colliders: the shapes of a scene object. Under a rigid body (on its object or below) they
/// join that body's shape; alone they are static pieces; marked as triggers they are zones.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace vorn {

template <class T>
class TypeBuilder;
class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
 public:
  /// A zone: reports enter/exit, pushes nothing.
  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);
  /// Offset of the shape in the object's frame (scaled with the object).
  const glm::vec3& center() const { return center_; }
  void setCenter(const glm::vec3& c);
  /// Turn of the shape about its centre in the object's frame (code only; scenes turn objects).
  const glm::quat& rotation() const { return rotation_; }
  void setRotation(const glm::quat& r);
  /// The object's tag ("Player", "complete", ...).
  const std::string& tag() const;
  bool compareTag(std::string_view tag) const;
  /// The rigid body this collider belongs to, or nullptr for a static piece or a zone.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Collider>& t);

 protected:
  /// The shape at `scale` (the object's world scale), or nullptr when there is none.
  virtual ShapePtr buildShape(const glm::vec3& scale) const = 0;
  /// Call after changing a size: the shape is rebuilt before the next step.
  void shapeChanged();

 private:
  friend class PhysicsSystem;
  ShapePtr shape(const glm::vec3& scale);

  bool isTrigger_ = false;
  glm::vec3 center_{0.f};
  glm::quat rotation_{1.f, 0.f, 0.f, 0.f};
  // Kept by the physics system.
  PhysicsSystem* system_ = nullptr;
  PhysicsBody* body_ = nullptr;  // own body (static piece or zone)
  Rigidbody* owner_ = nullptr;   // body whose shape includes this one
  int partId_ = 0;
  uint64_t seenChange_ = ~0ull;
  ShapePtr shape_;
  glm::vec3 shapeScale_{0.f};
};

class BoxCollider final : public Collider {
 public:
  const glm::vec3& size() const { return size_; }
  void setSize(const glm::vec3& s);
  static void describe(TypeBuilder<BoxCollider>& t);

 protected:
  ShapePtr buildShape(const glm::vec3& scale) const override;

 private:
  glm::vec3 size_{1.f};
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);
  static void describe(TypeBuilder<SphereCollider>& t);

 protected:
  ShapePtr buildShape(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);
  /// Full length, caps included.
  float height() const { return height_; }
  void setHeight(float h);
  /// Axis: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void setDirection(int axis);
  static void describe(TypeBuilder<CapsuleCollider>& t);

 protected:
  ShapePtr buildShape(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

/// Triangle mesh. Concave meshes are static only; `convex` makes a hull that can move.
class MeshCollider final : public Collider {
 public:
  const std::shared_ptr<const TriangleMeshData>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const TriangleMeshData> mesh);
  bool convex() const { return convex_; }
  void setConvex(bool convex);
  static void describe(TypeBuilder<MeshCollider>& t);

 protected:
  ShapePtr buildShape(const glm::vec3& scale) const override;

 private:
  std::shared_ptr<const TriangleMeshData> mesh_;
  bool convex_ = false;
};

}  // namespace vorn
