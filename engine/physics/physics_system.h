#pragma once
/// The physics system: runs the world's fixed step inside the runtime's frame, keeps bodies
/// and transforms in step, and sends trigger enter/exit to the components of both objects.
/// The trigger colliders of one object make one zone: enter at the first, exit after the last.
/// Whoever owns it adds it to the runtime and keeps it until the runtime's objects are gone:
///
///   PhysicsSystem physics;   // outlives the runtime below
///   Runtime rt;
///   rt.addSystem(&physics);
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace vorn {

class PhysicsSystem final : public System {
 public:
  PhysicsSystem() = default;
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  /// The physics system registered on `runtime`, or nullptr.
  /// Kept for callers written before Runtime::system<T>(); use runtime.system<PhysicsSystem>().
  static PhysicsSystem* of(Runtime& runtime) { return runtime.system<PhysicsSystem>(); }

  PhysicsWorld& world() { return world_; }
  void setGravity(const glm::vec3& g) { world_.setGravity(g); }

  /// Brings bodies in line with the enabled colliders and rigid bodies now (it happens by
  /// itself before each step).
  void sync();
  /// The collider a world body and part stand for (trigger events, ray hits), or nullptr.
  Collider* colliderOf(const PhysicsBody* body, int part) const;
  /// Trigger pairs inside now.
  size_t triggerPairCount() const { return world_.triggerPairCount(); }

  void fixedStep(Runtime&, float dt) override;
  void afterFixedStep(Runtime&) override;
  void uiEvents(Runtime&) override;

  // Called by the components.
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);
  void add(Collider& c);
  void remove(Collider& c);
  void shapeChanged(Collider& c);
  void shapeChanged(Rigidbody& rb);

 private:
  struct PendingEvent {
    Ref<Collider> trigger;
    Ref<Collider> other;
    PhysicsBody* triggerBody;
    PhysicsBody* otherBody;
    int otherPart;
    bool enter;
  };
  void buildStructure();
  void rebuildShape(Rigidbody& rb);
  void pullTransforms();
  void pushTransforms();
  void dropCollider(Collider& c);
  void send(const PendingEvent& e);
  void mergeZones(std::vector<PendingEvent>& events) const;

  PhysicsWorld world_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;
  std::unordered_map<int, Collider*> parts_;
  std::vector<PendingEvent> pending_;
  int nextPartId_ = 0;
  bool structureDirty_ = true;
};

/// Registers the physics component types with the type registry.
void registerPhysicsTypes();

}  // namespace vorn
