#pragma once
/// The physics world over Bullet: bodies made of shapes, trigger zones, one fixed step at a
/// time. Knows nothing of scene objects; the component layer (physics_system.h) maps them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class btCollisionShape;
class btRigidBody;
class btDiscreteDynamicsWorld;

namespace vorn {

/// Triangles for a static mesh shape: three indices per triangle.
struct TriangleMeshData {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;
};

/// An immutable collision shape. Shapes are shared between bodies and live while used.
class CollisionShape {
 public:
  virtual ~CollisionShape();
  btCollisionShape* bullet() const { return shape_.get(); }
  /// Static triangle meshes cannot be part of a moving body.
  bool isConcave() const { return concave_; }

 protected:
  CollisionShape(std::unique_ptr<btCollisionShape> shape, bool concave);

 private:
  std::unique_ptr<btCollisionShape> shape_;
  bool concave_;
};
using ShapePtr = std::shared_ptr<const CollisionShape>;

/// Box with the given half sizes.
ShapePtr makeBoxShape(const glm::vec3& halfExtents);
/// Box as a closed triangle mesh, for static pieces: rays and contacts stay exact however
/// large it is (convex tests lose precision on boxes hundreds of metres long).
ShapePtr makeStaticBoxShape(const glm::vec3& halfExtents);
/// Sphere.
ShapePtr makeSphereShape(float radius);
/// Capsule along local axis 0 (x), 1 (y) or 2 (z); `height` is the full length, caps included.
ShapePtr makeCapsuleShape(float radius, float height, int axis);
/// Convex hull of the points (scaled by `scale`).
ShapePtr makeConvexHullShape(std::span<const glm::vec3> points, const glm::vec3& scale = glm::vec3(1.f));
/// Static triangle mesh with internal-edge data so sliding shapes do not catch on seams.
/// Returns nullptr for a mesh without a single whole triangle.
ShapePtr makeTriangleMeshShape(const TriangleMeshData& mesh, const glm::vec3& scale = glm::vec3(1.f));
/// The same, reading the shared mesh's own arrays where it can instead of copying them.
ShapePtr makeTriangleMeshShape(std::shared_ptr<const TriangleMeshData> mesh, const glm::vec3& scale = glm::vec3(1.f));

/// A shape placed in a body's frame.
struct ShapePart {
  ShapePtr shape;
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  int tag = 0;  ///< the owner's id for this part (reported with trigger contacts)
};

enum class BodyKind : uint8_t {
  Static,     ///< never moves by physics; may be placed by code
  Dynamic,    ///< moved by forces and contacts
  Kinematic,  ///< moved only by code; pushes dynamic bodies
  Trigger,    ///< reports overlaps, no contact response; placed by code
};

/// Per-axis freezes (world axes), combinable.
enum Constraint : uint8_t {
  kFreezeNone = 0,
  kFreezePositionX = 1 << 0,
  kFreezePositionY = 1 << 1,
  kFreezePositionZ = 1 << 2,
  kFreezeRotationX = 1 << 3,
  kFreezeRotationY = 1 << 4,
  kFreezeRotationZ = 1 << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class ForceMode : uint8_t {
  Force,           ///< newtons, for one step
  Acceleration,    ///< m/s², for one step, mass ignored
  Impulse,         ///< N·s, at once
  VelocityChange,  ///< m/s, at once, mass ignored
};

struct BodyDesc {
  BodyKind kind = BodyKind::Static;
  std::vector<ShapePart> parts;
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  float mass = 1.f;
  /// Centre of mass in the body's frame.
  glm::vec3 centerOfMass{0.f};
  void* user = nullptr;
};

class PhysicsWorld;

/// A body's motion state exactly as Bullet keeps it (centre-of-mass frame, velocities), so
/// a replay can start a copy of the body from the very same bits.
struct BodySnapshot {
  std::array<float, 12> frame{};  ///< basis rows, then origin
  glm::vec3 linear{0.f}, angular{0.f};
  bool operator==(const BodySnapshot&) const = default;
};

/// One collision object. Poses are of the body's own frame (the object it stands for),
/// whatever its centre of mass.
class PhysicsBody {
 public:
  ~PhysicsBody();
  PhysicsBody(const PhysicsBody&) = delete;
  PhysicsBody& operator=(const PhysicsBody&) = delete;

  BodyKind kind() const { return kind_; }
  bool isDynamic() const { return kind_ == BodyKind::Dynamic; }
  /// Creation order; gives events a stable order.
  uint64_t serial() const { return serial_; }
  void* user() const { return user_; }
  void setUser(void* user) { user_ = user; }

  glm::vec3 position() const;
  glm::quat rotation() const;
  /// Pose before the last step, for drawing between steps.
  glm::vec3 previousPosition() const { return prevOrigin_ - previousRotation() * com_; }
  glm::quat previousRotation() const { return glm::quat_cast(prevBasis_); }
  /// The body's axes in world space: right (+x), up (+y) and back (+z) columns.
  glm::mat3 basis() const;
  /// Puts the body there at once (velocity kept; a kinematic body does not sweep).
  void setPose(const glm::vec3& position, const glm::quat& rotation);
  /// Replaces the shapes (velocity kept).
  void setShape(std::vector<ShapePart> parts, const glm::vec3& centerOfMass);
  const std::vector<ShapePart>& parts() const { return parts_; }

  /// Switches between dynamic and kinematic; no effect on static bodies and triggers.
  void setKinematic(bool kinematic);
  float mass() const { return mass_; }
  void setMass(float mass);
  float drag() const { return drag_; }
  void setDrag(float drag) { drag_ = drag < 0.f ? 0.f : drag; }
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag) { angularDrag_ = drag < 0.f ? 0.f : drag; }
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  uint8_t constraints() const { return constraints_; }
  void setConstraints(uint8_t constraints);
  glm::vec3 centerOfMass() const { return com_; }
  /// Contact friction coefficient (default 0.6).
  void setFriction(float friction);
  float friction() const;
  /// Keeps the body awake (vehicles).
  void setAlwaysActive(bool on);

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& w);
  /// Velocity of a world point on the body.
  glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;
  void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  /// Rotation applied at the next step (kinematic bodies turn through it).
  void moveRotation(const glm::quat& rotation);
  /// Position applied at the next step (kinematic bodies sweep to it).
  void movePosition(const glm::vec3& position);

  btRigidBody* bullet() const { return body_.get(); }
  BodySnapshot snapshot() const;
  /// Puts the body into a snapshot's state (a dynamic body of the same shape and mass).
  void restore(const BodySnapshot& s);

 private:
  friend class PhysicsWorld;
  PhysicsBody(PhysicsWorld& world, const BodyDesc& desc, uint64_t serial);
  void rebuildShape();
  void applyMassProps();
  void reinsert();
  void beforeStep(float dt);
  void rememberPose();
  void afterStep();
  glm::vec3 factorOf(bool rotation) const;

  PhysicsWorld* world_;
  BodyKind kind_;
  uint64_t serial_;
  void* user_;
  std::vector<ShapePart> parts_;
  std::unique_ptr<btCollisionShape> compound_;  // null when a single part sits at the origin
  std::vector<int> childTags_;                  // part tag of each Bullet child shape
  bool empty_ = false;                          // no shapes: collides with nothing
  std::unique_ptr<btRigidBody> body_;
  glm::vec3 com_{0.f};
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  uint8_t constraints_ = kFreezeNone;
  bool hasMoveRotation_ = false;
  bool hasMovePosition_ = false;
  glm::quat moveRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 movePosition_{0.f};
  // Centre-of-mass frame before the last step; kept as a matrix, as Bullet keeps it.
  glm::vec3 prevOrigin_{0.f};
  glm::mat3 prevBasis_{1.f};
};

/// A trigger overlap that began or ended in the last step.
struct TriggerEvent {
  PhysicsBody* trigger;
  PhysicsBody* other;
  int otherPart;  ///< tag of the other body's shape part that touches
  bool enter;
};

/// Code that runs inside every step (vehicles).
class StepListener {
 public:
  virtual ~StepListener() = default;
  /// Before Bullet integrates: forces, drive.
  virtual void preStep(float dt) = 0;
  /// After it: read-outs.
  virtual void postStep(float /*dt*/) {}
  /// A body is about to go (also when the world itself goes).
  virtual void bodyDestroyed(PhysicsBody& /*body*/) {}
};

struct RayHit {
  PhysicsBody* body = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float fraction = 1.f;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void setGravity(const glm::vec3& g);
  glm::vec3 gravity() const { return gravity_; }

  PhysicsBody& createBody(const BodyDesc& desc);
  /// Removes the body; its trigger pairs end silently.
  void destroyBody(PhysicsBody& body);
  size_t bodyCount() const { return bodies_.size(); }
  /// The body at `index` in creation order (index < bodyCount()).
  PhysicsBody& bodyAt(size_t index) const { return *bodies_[index]; }

  /// One step of `dt` seconds: drag and pending moves, listeners, Bullet, trigger pairs.
  void step(float dt);
  uint64_t stepCount() const { return steps_; }
  /// Trigger pairs that began or ended in the last step, ordered by (trigger, other).
  const std::vector<TriggerEvent>& triggerEvents() const { return events_; }
  /// Pairs inside now.
  size_t triggerPairCount() const { return pairs_.size(); }
  /// Forgets the pairs of `body` without events (it was switched off).
  void dropPairsOf(const PhysicsBody& body);
  /// The same for one part of a body.
  void dropPairsOf(const PhysicsBody& body, int part);
  /// Whether the pair is inside now.
  bool hasPair(const PhysicsBody& trigger, const PhysicsBody& other, int part) const;

  /// `first`: ahead of those already there (a recorder that must see a step's inputs untouched).
  void addListener(StepListener* l, bool first = false) {
    if (first)
      listeners_.insert(listeners_.begin(), l);
    else
      listeners_.push_back(l);
  }
  void removeListener(StepListener* l);

  /// Closest solid (non-trigger) body along the segment, skipping `ignore`.
  RayHit raycast(const glm::vec3& from, const glm::vec3& to, const PhysicsBody* ignore = nullptr) const;

  btDiscreteDynamicsWorld& bullet() { return *world_; }

 private:
  friend class PhysicsBody;
  struct Pair {
    PhysicsBody* trigger;
    PhysicsBody* other;
    int part;
    bool operator<(const Pair& o) const;
    bool operator==(const Pair& o) const = default;
  };
  struct Impl;
  void addToBullet(PhysicsBody& b);
  void removeFromBullet(PhysicsBody& b);
  void collectTriggerPairs();

  std::unique_ptr<Impl> impl_;
  btDiscreteDynamicsWorld* world_;
  glm::vec3 gravity_{0.f, -9.81f, 0.f};
  std::vector<std::unique_ptr<PhysicsBody>> bodies_;
  std::vector<StepListener*> listeners_;
  std::vector<Pair> pairs_;  // sorted
  std::vector<TriggerEvent> events_;
  uint64_t serial_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace vorn
