/*
 * Keeps the physics world in line with the registered colliders and rigid bodies. Adding, removing
 * or changing a component mostly just marks it dirty; sync() then creates bodies and shapes before
 * the step. fixedStep() syncs, moves bodies whose transforms were set from outside, steps the
 * world, writes the poses back and queues trigger events, which afterFixedStep() merges by zone
 * and sends. The seenChange_ counters tell the system's own transform writes from those of other
 * code, so each write here must store the new count.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_builder.h"

namespace vorn {

PhysicsSystem::~PhysicsSystem() {
  // Components that outlive the system (a runtime torn down later) act on nothing.
  for (Rigidbody* rb : bodies_) {
    rb->system_ = nullptr;
    rb->body_ = nullptr;
  }
  for (Collider* c : colliders_) {
    c->system_ = nullptr;
    c->body_ = nullptr;
    c->owner_ = nullptr;
  }
}

// --- registration ------------------------------------------------------------------------

void PhysicsSystem::add(Rigidbody& rb) {
  if (rb.system_) return;
  rb.system_ = this;
  rb.shapeDirty_ = true;
  rb.seenChange_ = ~0ull;
  // No body is made yet: body_ stays null until the next buildStructure().
  bodies_.push_back(&rb);
  structureDirty_ = true;
}

void PhysicsSystem::remove(Rigidbody& rb) {
  if (rb.system_ != this) return;
  if (rb.body_) {
    // Keep what code may read while the body is off.
    rb.velocity_ = rb.body_->velocity();
    rb.angularVelocity_ = rb.body_->angularVelocity();
    world_.destroyBody(*rb.body_);  // its pairs end without events
    rb.body_ = nullptr;
  }
  for (Collider* c : colliders_)
    if (c->owner_ == &rb) c->owner_ = nullptr;
  std::erase(bodies_, &rb);
  rb.system_ = nullptr;
  structureDirty_ = true;
}

void PhysicsSystem::add(Collider& c) {
  if (c.system_) return;
  c.system_ = this;
  // Ids count up from 1, so 0 stands for no collider. The id travels as the part's tag through the
  // world and comes back in trigger events, where parts_ maps it to the collider.
  c.partId_ = ++nextPartId_;
  c.seenChange_ = ~0ull;
  parts_[c.partId_] = &c;
  colliders_.push_back(&c);
  structureDirty_ = true;
}

void PhysicsSystem::dropCollider(Collider& c) {
  if (c.body_) {
    world_.destroyBody(*c.body_);
    c.body_ = nullptr;
  }
  // The pairs must go while owner_ still leads to the body. Dropped this way they end without an
  // exit event, because the next step no longer finds them among the old pairs.
  if (c.owner_) {
    if (c.owner_->body_) world_.dropPairsOf(*c.owner_->body_, c.partId_);
    c.owner_->shapeDirty_ = true;
    c.owner_ = nullptr;
  }
}

void PhysicsSystem::remove(Collider& c) {
  if (c.system_ != this) return;
  dropCollider(c);
  parts_.erase(c.partId_);
  std::erase(colliders_, &c);
  c.system_ = nullptr;
  structureDirty_ = true;
}

void PhysicsSystem::shapeChanged(Collider& c) {
  // A collider without an owner needs no mark of its own: its empty shape_ makes buildStructure()
  // refresh its body.
  if (c.owner_) c.owner_->shapeDirty_ = true;
  structureDirty_ = true;
}

void PhysicsSystem::shapeChanged(Rigidbody& rb) {
  rb.shapeDirty_ = true;
  structureDirty_ = true;
}

Collider* PhysicsSystem::colliderOf(const PhysicsBody* body, int part) const {
  // Bodies of these kinds carry their collider as user pointer. Dynamic and kinematic ones carry
  // the Rigidbody, so there the part id has to name the collider.
  if (body && (body->kind() == BodyKind::Trigger || body->kind() == BodyKind::Static))
    return static_cast<Collider*>(body->user());
  auto it = parts_.find(part);
  return it == parts_.end() ? nullptr : it->second;
}

// --- structure ---------------------------------------------------------------------------

namespace {

// The nearest rigid body at or above the collider's object that takes part in physics.
Rigidbody* ownerOf(Collider& c) {
  // The search starts at the collider's own object and climbs. A disabled rigid body is passed
  // over, so one further up can still take the collider.
  for (SceneObject* o = &c.object(); o; o = o->parent())
    for (Rigidbody* rb : o->getComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

}  // namespace

void PhysicsSystem::sync() {
  if (structureDirty_) buildStructure();
}

void PhysicsSystem::buildStructure() {
  structureDirty_ = false;
  for (Collider* c : colliders_) {
    Rigidbody* rb = c->isTrigger_ ? nullptr : ownerOf(*c);
    // An enabled rigid body that is not registered here has no body in this world, so the collider
    // counts as having no owner.
    if (rb && rb->system_ != this) rb = nullptr;
    if (rb != c->owner_) {
      dropCollider(*c);
      c->owner_ = rb;
      c->shape_.reset();  // static and moving pieces build different boxes
      if (rb) rb->shapeDirty_ = true;
    }
    // A collider with an owner gets no body of its own; rebuildShape() puts it into the owner's
    // shape.
    if (rb) continue;
    const BodyKind kind = c->isTrigger_ ? BodyKind::Trigger : BodyKind::Static;
    // A body cannot switch between static and trigger, since setKinematic() ignores both kinds, so
    // a change of isTrigger needs a new body.
    if (c->body_ && c->body_->kind() != kind) {
      world_.destroyBody(*c->body_);
      c->body_ = nullptr;
    }
    const Transform& t = c->transform();
    const glm::vec3 scale = t.lossyScale();
    // Must be worked out before the call to shape(), which fills shape_ and shapeScale_ and would
    // hide the change.
    const bool fresh = !c->shape_ || scale != c->shapeScale_;
    ShapePtr shape = c->shape(scale);
    std::vector<ShapePart> parts;
    if (shape) parts.push_back({shape, c->center_ * scale, c->rotation_, c->partId_});
    if (!c->body_) {
      BodyDesc d;
      d.kind = kind;
      d.parts = std::move(parts);
      d.position = t.position();
      d.rotation = t.rotation();
      d.user = c;
      c->body_ = &world_.createBody(d);
      c->seenChange_ = t.changeCount();
    } else if (fresh) {
      c->body_->setShape(std::move(parts), glm::vec3(0.f));
    }
  }
  // Rigid bodies come second because rebuildShape() picks its parts by owner_, which the loop
  // above has just settled.
  for (Rigidbody* rb : bodies_) {
    if (!rb->body_) {
      BodyDesc d;
      d.kind = rb->isKinematic_ ? BodyKind::Kinematic : BodyKind::Dynamic;
      d.position = rb->transform().position();
      d.rotation = rb->transform().rotation();
      d.mass = std::max(rb->mass_, 1e-6f);
      d.centerOfMass = rb->centerOfMass_;
      d.user = rb;
      rb->body_ = &world_.createBody(d);
      rb->seenChange_ = rb->transform().changeCount();
      rb->shapeDirty_ = true;
      rebuildShape(*rb);
      rb->applyTo(*rb->body_);
    } else if (rb->shapeDirty_) {
      rebuildShape(*rb);
    }
  }
}

void PhysicsSystem::rebuildShape(Rigidbody& rb) {
  rb.shapeDirty_ = false;
  const Transform& bt = rb.transform();
  const glm::quat inv = glm::inverse(bt.rotation());
  const glm::vec3 origin = bt.position();
  std::vector<ShapePart> parts;
  for (Collider* c : colliders_) {
    if (c->owner_ != &rb) continue;
    const Transform& ct = c->transform();
    const glm::vec3 scale = ct.lossyScale();
    ShapePtr shape = c->shape(scale);
    if (!shape) continue;
    if (shape->isConcave()) {
      logError(c->object().path() + ": a concave mesh collider cannot move with a rigid body; mark it convex");
      continue;
    }
    // First the shape's centre in the world, then in the body's frame. With no rotation, a body at
    // x = 10 and a collider at x = 12 with scale 2 and centre x = 1 give a world centre of 14 and
    // a part offset of 4.
    const glm::vec3 at = ct.position() + ct.rotation() * (c->center_ * scale);
    parts.push_back({shape, inv * (at - origin), inv * ct.rotation() * c->rotation_, c->partId_});
  }
  rb.body_->setShape(std::move(parts), rb.centerOfMass_);
}

// --- the step ----------------------------------------------------------------------------

void PhysicsSystem::pullTransforms() {
  // Code that set a transform since the last step moves the body there.
  for (Rigidbody* rb : bodies_) {
    const Transform& t = rb->transform();
    // Poses written by pushTransforms() and uiEvents() have their count stored, so they do not get
    // past this check.
    if (t.changeCount() == rb->seenChange_) continue;
    rb->body_->setPose(t.position(), t.rotation());
    rb->seenChange_ = t.changeCount();
  }
  for (Collider* c : colliders_) {
    // Colliders inside a rigid body's shape have no body here and travel with their owner.
    if (!c->body_) continue;
    const Transform& t = c->transform();
    if (t.changeCount() == c->seenChange_) continue;
    c->seenChange_ = t.changeCount();
    const glm::vec3 scale = t.lossyScale();
    // A scale change alone does not mark the structure dirty, so static pieces and zones are
    // resized here.
    if (scale != c->shapeScale_) {
      ShapePtr shape = c->shape(scale);
      std::vector<ShapePart> parts;
      if (shape) parts.push_back({shape, c->center_ * scale, c->rotation_, c->partId_});
      c->body_->setShape(std::move(parts), glm::vec3(0.f));
    }
    c->body_->setPose(t.position(), t.rotation());
  }
}

void PhysicsSystem::pushTransforms() {
  for (Rigidbody* rb : bodies_) {
    if (rb->body_->kind() == BodyKind::Dynamic || rb->body_->kind() == BodyKind::Kinematic) {
      Transform& t = rb->transform();
      t.setWorldPoseFromPhysics(rb->body_->position(), rb->body_->rotation());
      // Without this the next pullTransforms() would take the step's own result for an outside
      // move and call setPose(), which throws away pending moves and the previous pose.
      rb->seenChange_ = t.changeCount();
    }
  }
}

void PhysicsSystem::fixedStep(Runtime&, float dt) {
  // This has to come first: it gives each registered rigid body its body_, which the two transform
  // passes use without a null check.
  sync();
  pullTransforms();
  world_.step(dt);
  pushTransforms();
  for (const TriggerEvent& e : world_.triggerEvents()) {
    Collider* trigger = colliderOf(e.trigger, 0);
    Collider* other = colliderOf(e.other, e.otherPart);
    if (!trigger || !other) continue;
    // Events wait here so that no handler runs while the world's event list is being read.
    pending_.push_back({trigger, other, e.trigger, e.other, e.otherPart, e.enter});
  }
}

void PhysicsSystem::afterFixedStep(Runtime&) {
  auto events = std::move(pending_);
  pending_.clear();
  mergeZones(events);
  for (const PendingEvent& e : events) send(e);
}

// Several trigger colliders on one object are one zone (a course's zone follows the road in
// many boxes): a body that moves from box to box inside it neither leaves nor enters.
void PhysicsSystem::mergeZones(std::vector<PendingEvent>& events) const {
  auto boxesOf = [](const Collider& t) {
    std::vector<const Collider*> boxes;
    for (const Collider* c : t.object().getComponents<Collider>())
      if (c->isTrigger_ && c->body_) boxes.push_back(c);
    return boxes;
  };
  std::vector<bool> keep(events.size(), true);
  std::vector<bool> done(events.size(), false);
  for (size_t i = 0; i < events.size(); ++i) {
    if (done[i]) continue;
    const Collider* t = events[i].trigger.get();
    if (!t) continue;
    const std::vector<const Collider*> boxes = boxesOf(*t);
    // With a single box there is nothing to merge, and its events stay as they are.
    if (boxes.size() < 2) continue;
    const SceneObject* zone = &t->object();
    // All of this step's events between this zone and the same part of the same body.
    int entered = 0, left = 0;
    std::vector<size_t> group;
    for (size_t k = i; k < events.size(); ++k) {
      const Collider* tk = events[k].trigger.get();
      if (!tk || &tk->object() != zone || events[k].otherBody != events[i].otherBody ||
          events[k].otherPart != events[i].otherPart)
        continue;
      group.push_back(k);
      done[k] = true;
      (events[k].enter ? entered : left) += 1;
    }
    int inside = 0;
    for (const Collider* c : boxes) inside += world_.hasPair(*c->body_, *events[i].otherBody, events[i].otherPart);
    // The world's pairs already show the state after the step, so undoing the step's events gives
    // the state before. Moving from box A to box B: inside 1, entered 1, left 1, so before and
    // after are both true and nothing is sent. Reaching two boxes at once: inside 2, entered 2, so
    // before is false and one enter goes out.
    const bool before = inside - entered + left > 0, after = inside > 0;
    bool sent = false;
    for (size_t k : group) {
      // One enter when the first box is reached, one exit when the last is left.
      const bool wanted = events[k].enter ? (!before && after) : (before && !after);
      const bool pairHeld =
          !events[k].enter || world_.hasPair(*events[k].triggerBody, *events[k].otherBody, events[k].otherPart);
      // send() drops an enter whose pair is gone, so the one enter kept for the zone must be one
      // whose own pair still holds.
      keep[k] = wanted && !sent && pairHeld;
      sent = sent || keep[k];
    }
  }
  size_t n = 0;
  for (size_t i = 0; i < events.size(); ++i)
    if (keep[i]) events[n++] = std::move(events[i]);
  events.resize(n);
}

void PhysicsSystem::send(const PendingEvent& e) {
  // Only live pairs: a handler may have switched either side off, or rebuilt it.
  auto live = [&] {
    Collider* t = e.trigger.get();
    Collider* o = e.other.get();
    if (!t || !o || !t->isActiveAndEnabled() || !o->isActiveAndEnabled()) return false;
    // The bodies must be the very ones the event was recorded with; a collider that changed owner
    // or got a new body since then no longer matches.
    if (t->body_ != e.triggerBody || !o->owner_ || o->owner_->body_ != e.otherBody) return false;
    return !e.enter || world_.hasPair(*e.triggerBody, *e.otherBody, e.otherPart);
  };
  auto deliver = [&](SceneObject& to, Collider& about) {
    std::vector<Ref<Component>> targets;
    // The targets are copied first because a handler may add or remove components while the loop
    // runs.
    for (auto& c : to.components()) targets.push_back(c.get());
    for (Ref<Component>& ref : targets) {
      if (!live()) return;
      Component* c = ref.get();
      if (!c || c->destroyed() || !c->isActiveAndEnabled()) continue;
      if (e.enter)
        c->runtime().callSafely(*c, "onTriggerEnter", [&] { c->onTriggerEnter(about); });
      else
        c->runtime().callSafely(*c, "onTriggerExit", [&] { c->onTriggerExit(about); });
    }
  };
  if (!live()) return;
  Collider& trigger = *e.trigger.get();
  Collider& other = *e.other.get();
  // Taken before any handler runs, since a handler may detach the collider and clear owner_.
  Ref<SceneObject> bodyObject(&other.owner_->object());
  deliver(trigger.object(), other);
  if (Collider* o = e.other.get(); o && live()) deliver(o->object(), trigger);
  SceneObject* bo = bodyObject.get();
  // When collider and rigid body share an object, the previous delivery has already reached it, so
  // this one is for a body further up.
  if (Collider* o = e.other.get(); bo && o && bo != &o->object() && live()) deliver(*bo, trigger);
}

void PhysicsSystem::uiEvents(Runtime& rt) {
  // Drawing between steps: interpolated bodies show where they were a fraction of a step ago.
  const float a = rt.time().fixedAlpha;
  for (Rigidbody* rb : bodies_) {
    // No sync runs before this, so a newly added rigid body may still have no body_.
    if (!rb->interpolate_ || !rb->body_ || rb->body_->kind() != BodyKind::Dynamic) continue;
    const PhysicsBody& b = *rb->body_;
    Transform& t = rb->transform();
    // Code moved it since the last step: keep that pose for the next step to pick up.
    if (t.changeCount() != rb->seenChange_) continue;
    // An alpha of 0 shows the previous pose and 1 the current one: from x = 2 to x = 4 at 0.25 the
    // object is drawn at 2.5. The body's own pose is not touched.
    t.setWorldPoseFromPhysics(glm::mix(b.previousPosition(), b.position(), a),
                              glm::slerp(b.previousRotation(), b.rotation(), a));
    // Otherwise the next step would move the body back to the pose that was drawn.
    rb->seenChange_ = t.changeCount();
  }
}

void registerPhysicsTypes() {
  registerType<Collider>("Collider");
  registerType<BoxCollider>("BoxCollider");
  registerType<SphereCollider>("SphereCollider");
  registerType<CapsuleCollider>("CapsuleCollider");
  registerType<MeshCollider>("MeshCollider");
  registerType<Rigidbody>("Rigidbody");
}

}  // namespace vorn

namespace {
// Scene files find the physics types by name as soon as the system is linked in.
const bool kPhysicsTypesRegistered = (vorn::registerPhysicsTypes(), true);
}  // namespace
