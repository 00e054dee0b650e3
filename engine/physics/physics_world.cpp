/*
 * Wraps a Bullet dynamics world: builds collision shapes, holds the bodies, steps them and reports
 * which bodies begin or stop touching trigger zones. Each body maps between its own origin, used
 * by callers, and its centre of mass, used by Bullet. A step applies pending moves and drag, calls
 * the listeners around Bullet's simulation, then compares the touching trigger pairs with those of
 * the step before to make events. Shapes and filter groups are changed with the body taken out of
 * the Bullet world and put back, and destroying or dropping something removes its pairs without an
 * exit event.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

namespace vorn {

namespace {

btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's constructor takes w last, glm's takes it first, so the order changes in both
// directions.
btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// Bullet indexes a matrix by row while glm's constructor reads column by column, hence the swapped
// indices.
glm::mat3 toGlm(const btMatrix3x3& m) {
  return {m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]};
}
glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Collision groups: static pieces never test against each other or against zones.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupTrigger = 8;

int groupOf(BodyKind k) {
  switch (k) {
    case BodyKind::Dynamic:
      return kGroupDynamic;
    case BodyKind::Static:
      return kGroupStatic;
    case BodyKind::Kinematic:
      return kGroupKinematic;
    case BodyKind::Trigger:
      return kGroupTrigger;
  }
  return kGroupStatic;
}
// Bullet tests a pair only if each side's mask contains the other's group. A kinematic body (mask
// 1 | 8) leaves out static (2), so those two never meet, whatever the static side allows. A new
// kind needs matching entries on both sides.
int maskOf(BodyKind k) {
  switch (k) {
    case BodyKind::Dynamic:
      return kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupTrigger;
    case BodyKind::Static:
      return kGroupDynamic;
    case BodyKind::Kinematic:
      return kGroupDynamic | kGroupTrigger;
    case BodyKind::Trigger:
      return kGroupDynamic | kGroupKinematic;
  }
  return 0;
}

// Smooths contact normals on shared mesh edges; the mesh may be either side of the pair.
bool adjustInternalEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                         const btCollisionObjectWrapper* w1, int partId1, int index1) {
  // Bullet calls this hook for contacts where a body has the custom material flag, which
  // applyMassProps() sets when a part is a mesh. The helper expects the triangle's side first, so
  // the two cases swap the arguments.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
  else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w0, w1, partId0, index0);
  return true;
}

class PrimitiveShape final : public CollisionShape {
 public:
  explicit PrimitiveShape(std::unique_ptr<btCollisionShape> s) : CollisionShape(std::move(s), false) {}
};

class MeshShape final : public CollisionShape {
 public:
  MeshShape(std::shared_ptr<const TriangleMeshData> source, std::vector<glm::vec3> scaled, std::vector<int> idx,
            std::unique_ptr<btTriangleIndexVertexArray> array, std::unique_ptr<btTriangleInfoMap> info,
            std::unique_ptr<btCollisionShape> shape)
      : CollisionShape(std::move(shape), true),
        source_(std::move(source)),
        scaled_(std::move(scaled)),
        idx_(std::move(idx)),
        array_(std::move(array)),
        info_(std::move(info)) {}
  ~MeshShape() override = default;

 private:
  // Bullet's mesh shape points into these (the source's own arrays where they serve as they
  // are); they live as long as the shape.
  std::shared_ptr<const TriangleMeshData> source_;
  std::vector<glm::vec3> scaled_;
  std::vector<int> idx_;
  std::unique_ptr<btTriangleIndexVertexArray> array_;
  std::unique_ptr<btTriangleInfoMap> info_;
};

// Ray test that skips one body and every zone.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
  SolidRayCallback(const btVector3& a, const btVector3& b, const btCollisionObject* ignore)
      : ClosestRayResultCallback(a, b), ignore_(ignore) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Zones carry the no-contact-response flag, and that is what keeps them out of ray tests.
    if (o == ignore_ || !o->hasContactResponse()) return false;
    // The ray keeps Bullet's default group, 1, which equals kGroupDynamic and is in the mask of
    // dynamic, static and kinematic bodies. Changing the group numbers would change what rays hit.
    // Empty bodies have group 0 and are missed.
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* ignore_;
};

// Stand-in child for a body without shapes: it gives mass properties and touches nothing.
btCollisionShape* emptyShape() {
  static btSphereShape sphere(0.25f);
  return &sphere;
}

}  // namespace

// --- shapes ------------------------------------------------------------------------------

CollisionShape::CollisionShape(std::unique_ptr<btCollisionShape> shape, bool concave)
    : shape_(std::move(shape)), concave_(concave) {}
CollisionShape::~CollisionShape() = default;

ShapePtr makeBoxShape(const glm::vec3& h) {
  // A zero or negative extent still gives a box with some thickness.
  const glm::vec3 he = glm::max(glm::abs(h), glm::vec3(0.001f));
  auto s = std::make_unique<btBoxShape>(toBt(he));
  // Bullet shrinks boxes by the margin internally; tiny boxes need a tiny margin.
  const float minHalf = std::min({he.x, he.y, he.z});
  // A smallest half extent of 0.05 gets a margin of 0.02.
  if (minHalf < 0.1f) s->setMargin(minHalf * 0.4f);
  return std::make_shared<PrimitiveShape>(std::move(s));
}

ShapePtr makeStaticBoxShape(const glm::vec3& h) {
  const glm::vec3 e = glm::max(glm::abs(h), glm::vec3(0.001f));
  TriangleMeshData m;
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (+x, -y,
  // +z). The index table below depends on this numbering; triangle 0, 4, 6, for example, has its
  // normal along -x.
  for (int i = 0; i < 8; ++i) m.vertices.push_back({i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z});
  // Two triangles per face, wound so that faces point out.
  m.indices = {0, 4, 6, 0, 6, 2,   // -x
               1, 3, 7, 1, 7, 5,   // +x
               0, 1, 5, 0, 5, 4,   // -y
               2, 6, 7, 2, 7, 3,   // +y
               0, 2, 3, 0, 3, 1,   // -z
               4, 5, 7, 4, 7, 6};  // +z
  // The result counts as concave, so it suits bodies that do not move.
  return makeTriangleMeshShape(std::make_shared<const TriangleMeshData>(std::move(m)));
}

ShapePtr makeSphereShape(float radius) {
  return std::make_shared<PrimitiveShape>(std::make_unique<btSphereShape>(std::max(std::abs(radius), 0.001f)));
}

ShapePtr makeCapsuleShape(float radius, float height, int axis) {
  radius = std::max(std::abs(radius), 0.001f);
  // Bullet wants the length between the cap centres, not the full height: height 2 with radius 0.5
  // gives 1. A height below the diameter gives 0, which leaves a sphere.
  const float cyl = std::max(std::abs(height) - 2.f * radius, 0.f);
  std::unique_ptr<btCollisionShape> s;
  if (axis == 0)
    s = std::make_unique<btCapsuleShapeX>(radius, cyl);
  else if (axis == 2)
    s = std::make_unique<btCapsuleShapeZ>(radius, cyl);
  else
    s = std::make_unique<btCapsuleShape>(radius, cyl);
  return std::make_shared<PrimitiveShape>(std::move(s));
}

ShapePtr makeConvexHullShape(std::span<const glm::vec3> points, const glm::vec3& scale) {
  auto s = std::make_unique<btConvexHullShape>();
  // The scale is baked into the points. Passing false puts off the bounds, which recalcLocalAabb()
  // then works out once for all points.
  for (const glm::vec3& p : points) s->addPoint(toBt(p * scale), false);
  if (points.empty()) s->addPoint(btVector3(0, 0, 0), false);
  s->recalcLocalAabb();
  s->optimizeConvexHull();
  return std::make_shared<PrimitiveShape>(std::move(s));
}

ShapePtr makeTriangleMeshShape(const TriangleMeshData& mesh, const glm::vec3& scale) {
  // This overload copies the mesh, so the caller's data may change or go away afterwards. The
  // shared overload may let Bullet read the given arrays directly.
  return makeTriangleMeshShape(std::make_shared<const TriangleMeshData>(mesh), scale);
}

ShapePtr makeTriangleMeshShape(std::shared_ptr<const TriangleMeshData> mesh, const glm::vec3& scale) {
  if (!mesh) return nullptr;
  // Bullet reads the vertices and indices where they are: the mesh's own arrays unless a
  // scale or a dropped triangle asks for a copy.
  std::vector<glm::vec3> scaled;
  if (scale != glm::vec3(1.f)) {
    scaled.reserve(mesh->vertices.size());
    for (const glm::vec3& v : mesh->vertices) scaled.push_back(v * scale);
  }
  const std::vector<glm::vec3>& verts = scale != glm::vec3(1.f) ? scaled : mesh->vertices;
  // Mirrored scale flips the winding; keep faces pointing out.
  const bool mirrored = scale.x * scale.y * scale.z < 0.f;
  std::vector<int> idx;
  // Leftover indices that make no full triangle are ignored: of 8 indices 6 are used, and the list
  // is then copied rather than read in place.
  const size_t n = mesh->indices.size() / 3 * 3;
  bool asGiven = !mirrored && n == mesh->indices.size();
  size_t kept = 0;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
    // An index outside the vertex array drops its triangle instead of reaching Bullet.
    bool keep = a < verts.size() && b < verts.size() && c < verts.size();
    // Degenerate triangles only confuse the edge data.
    if (keep) {
      const btVector3 pa = toBt(verts[a]), pb = toBt(verts[b]), pc = toBt(verts[c]);
      // The cross product is twice the triangle's area, so a triangle with an area below about
      // 5e-7 is dropped. The test uses the scaled vertices, so a tiny scale can remove triangles
      // that are fine at full size.
      keep = (pb - pa).cross(pc - pa).length2() >= 1e-12f;
    }
    if (!keep && asGiven) {
      // The first dropped triangle: copy the ones kept so far.
      asGiven = false;
      // i counts the indices accepted so far: if the third triangle is the first one dropped, i is
      // 6 and two triangles are copied. No winding needs swapping here, as a mirrored mesh never
      // starts out as given.
      idx.assign(mesh->indices.begin(), mesh->indices.begin() + long(i));
    }
    if (!keep) continue;
    ++kept;
    // While the mesh's own indices still serve, idx stays empty and nothing is copied.
    if (asGiven) continue;
    idx.push_back(static_cast<int>(a));
    idx.push_back(static_cast<int>(mirrored ? c : b));
    idx.push_back(static_cast<int>(mirrored ? b : c));
  }
  // With no usable triangle there is no shape, and callers must be ready for nullptr.
  if (kept == 0) return nullptr;
  // The arrays are handed over as raw floats and ints, so the element types must have exactly that
  // layout.
  static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(uint32_t) == sizeof(int));
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(kept);
  part.m_triangleIndexBase = asGiven ? reinterpret_cast<const unsigned char*>(mesh->indices.data())
                                     : reinterpret_cast<const unsigned char*>(idx.data());
  part.m_triangleIndexStride = static_cast<int>(3 * sizeof(int));
  part.m_numVertices = static_cast<int>(verts.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(verts.data());
  part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
  part.m_vertexType = PHY_FLOAT;
  auto array = std::make_unique<btTriangleIndexVertexArray>();
  array->addIndexedMesh(part, PHY_INTEGER);
  auto shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
  auto info = std::make_unique<btTriangleInfoMap>();
  // Stores the edge data on the shape, where adjustInternalEdges() finds it at contact time.
  btGenerateInternalEdgeInfo(shape.get(), info.get());
  // Moving a vector keeps its heap buffer, so the pointers already given to Bullet stay valid
  // inside the MeshShape.
  return std::make_shared<MeshShape>(std::move(mesh), std::move(scaled), std::move(idx), std::move(array),
                                     std::move(info), std::move(shape));
}

// --- bodies ------------------------------------------------------------------------------

PhysicsBody::PhysicsBody(PhysicsWorld& world, const BodyDesc& d, uint64_t serial)
    : world_(&world), kind_(d.kind), serial_(serial), user_(d.user), parts_(d.parts), com_(d.centerOfMass) {
  // A zero or negative mass becomes 1 here, while setMass() raises it to a tiny minimum instead.
  mass_ = d.mass > 0.f ? d.mass : 1.f;
  if (kind_ == BodyKind::Static || kind_ == BodyKind::Trigger) com_ = glm::vec3(0.f);
  btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, nullptr);
  info.m_friction = 0.6f;
  info.m_restitution = 0.f;
  body_ = std::make_unique<btRigidBody>(info);
  // Contacts and ray hits come back as Bullet objects; this pointer leads from them to the
  // PhysicsBody.
  body_->setUserPointer(this);
  // Must precede applyMassProps(), which reads the inertia from the collision shape.
  rebuildShape();
  btTransform t;
  t.setRotation(toBt(glm::normalize(d.rotation)));
  // Bullet puts a body's origin at its centre of mass. Without rotation, a body at y = 1 with a
  // centre of mass at y = -0.5 gets its Bullet origin at y = 0.5; position() undoes this.
  t.setOrigin(toBt(d.position + glm::normalize(d.rotation) * com_));
  body_->setWorldTransform(t);
  body_->setInterpolationWorldTransform(t);
  rememberPose();
  applyMassProps();
}

PhysicsBody::~PhysicsBody() = default;

void PhysicsBody::rebuildShape() {
  // The Bullet body may still point at the old compound until the end of this method, so a body in
  // use has to be out of the world first, as setShape() arranges.
  compound_.reset();
  childTags_.clear();
  empty_ = false;
  btCollisionShape* shape = nullptr;
  // One part with no offset, no rotation and no shifted centre of mass is used directly, which
  // saves the compound around it. collectTriggerPairs() tells the two cases apart by compound_.
  const bool single = parts_.size() == 1 && parts_[0].shape && com_ == glm::vec3(0.f) &&
                      parts_[0].position == glm::vec3(0.f) && parts_[0].rotation == glm::quat(1, 0, 0, 0);
  if (single) {
    shape = parts_[0].shape->bullet();
    childTags_.push_back(parts_[0].tag);
  } else {
    auto c = std::make_unique<btCompoundShape>(true, static_cast<int>(parts_.size()));
    for (const ShapePart& p : parts_) {
      // A skipped part adds neither a child nor a tag, so childTags_ keeps the same indices as the
      // compound's children. Contacts are traced back to parts through that match.
      if (!p.shape) continue;
      // Moving bodies cannot carry concave meshes; the component layer reports it.
      if (p.shape->isConcave() && kind_ != BodyKind::Static && kind_ != BodyKind::Trigger) continue;
      btTransform t;
      t.setRotation(toBt(glm::normalize(p.rotation)));
      // Children are placed relative to the centre of mass, because that is where the compound's
      // origin lies.
      t.setOrigin(toBt(p.position - com_));
      c->addChildShape(t, p.shape->bullet());
      childTags_.push_back(p.tag);
    }
    // A body without shapes still moves but touches nothing.
    empty_ = c->getNumChildShapes() == 0;
    if (empty_) c->addChildShape(btTransform::getIdentity(), emptyShape());
    shape = c.get();
    compound_ = std::move(c);
  }
  body_->setCollisionShape(shape);
}

void PhysicsBody::applyMassProps() {
  // The flags of the previous kind are cleared first, so a body that was kinematic does not stay
  // so after it turns dynamic.
  int flags = body_->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  bool hasMesh = false;
  for (const ShapePart& p : parts_) hasMesh |= p.shape && p.shape->isConcave();
  if (hasMesh) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  switch (kind_) {
    case BodyKind::Dynamic: {
      btVector3 inertia(0, 0, 0);
      body_->getCollisionShape()->calculateLocalInertia(mass_, inertia);
      body_->setCollisionFlags(flags);
      body_->setMassProps(mass_, inertia);
      break;
    }
    case BodyKind::Kinematic:
      body_->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body_->setMassProps(0.f, btVector3(0, 0, 0));
      break;
    case BodyKind::Static:
      body_->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      body_->setMassProps(0.f, btVector3(0, 0, 0));
      break;
    case BodyKind::Trigger:
      // Static keeps the zone from being simulated, and without contact response its contacts are
      // found but push nothing.
      body_->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      body_->setMassProps(0.f, btVector3(0, 0, 0));
      break;
  }
  body_->setDamping(0.f, 0.f);  // drag is ours: v *= 1 / (1 + drag·dt)
  body_->setLinearFactor(toBt(factorOf(false)));
  body_->setAngularFactor(toBt(factorOf(true)));
  // The world-space inertia depends on the mass properties set above and on the body's rotation,
  // so it is refreshed last.
  body_->updateInertiaTensor();
}

glm::vec3 PhysicsBody::factorOf(bool rotation) const {
  // Bits 0 to 2 freeze movement along x, y and z, bits 3 to 5 rotation about them. A set bit gives
  // factor 0: with just bit 1 set, the linear factor is (1, 0, 1).
  const int shift = rotation ? 3 : 0;
  return {(constraints_ >> shift) & 1 ? 0.f : 1.f, (constraints_ >> (shift + 1)) & 1 ? 0.f : 1.f,
          (constraints_ >> (shift + 2)) & 1 ? 0.f : 1.f};
}

void PhysicsBody::reinsert() {
  // Bullet takes the filter group and mask when a body is added, so a change of kind takes full
  // effect only by removing and adding it again.
  world_->removeFromBullet(*this);
  applyMassProps();
  world_->addToBullet(*this);
}

glm::vec3 PhysicsBody::position() const {
  const btTransform& t = body_->getWorldTransform();
  return toGlm(t.getOrigin()) - toGlm(t.getRotation()) * com_;
}

glm::quat PhysicsBody::rotation() const { return toGlm(body_->getWorldTransform().getRotation()); }

BodySnapshot PhysicsBody::snapshot() const {
  BodySnapshot s;
  const btTransform& t = body_->getWorldTransform();
  // Elements 0 to 8 hold the rotation matrix row by row and 9 to 11 Bullet's origin, which is the
  // centre of mass. Keeping the matrix avoids a trip through a quaternion. A snapshot therefore
  // fits a body whose centre of mass has not changed since.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.frame[static_cast<size_t>(r * 3 + c)] = t.getBasis()[r][c];
  for (int i = 0; i < 3; ++i) s.frame[static_cast<size_t>(9 + i)] = t.getOrigin()[i];
  s.linear = toGlm(body_->getLinearVelocity());
  s.angular = toGlm(body_->getAngularVelocity());
  return s;
}

void PhysicsBody::restore(const BodySnapshot& s) {
  const auto& f = s.frame;
  btTransform t(btMatrix3x3(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]), btVector3(f[9], f[10], f[11]));
  body_->setLinearVelocity(toBt(s.linear));
  body_->setAngularVelocity(toBt(s.angular));
  // Comes after the velocities because Bullet copies the current ones into its interpolation state
  // here.
  body_->setCenterOfMassTransform(t);
  rememberPose();
  // A move requested before the restore would otherwise override it at the next step.
  hasMovePosition_ = hasMoveRotation_ = false;
  // The world does not refresh the bounds of all bodies by itself, so a moved body needs it done
  // by hand. The handle is null while the body is outside the Bullet world.
  if (body_->getBroadphaseHandle()) world_->world_->updateSingleAabb(body_.get());
  if (kind_ == BodyKind::Dynamic) body_->activate(true);
}

void PhysicsBody::setPose(const glm::vec3& p, const glm::quat& qIn) {
  const glm::quat q = glm::normalize(qIn);
  btTransform t;
  t.setRotation(toBt(q));
  t.setOrigin(toBt(p + q * com_));
  // World and interpolation pose are set together, so Bullet sees no movement between them and
  // gives a kinematic body no velocity for the jump. Moves that should push things go through
  // movePosition() and moveRotation().
  body_->setWorldTransform(t);
  body_->setInterpolationWorldTransform(t);
  body_->setCenterOfMassTransform(t);
  rememberPose();
  hasMovePosition_ = hasMoveRotation_ = false;
  if (body_->getBroadphaseHandle()) world_->world_->updateSingleAabb(body_.get());
  if (kind_ == BodyKind::Dynamic) body_->activate(true);
}

void PhysicsBody::setShape(std::vector<ShapePart> parts, const glm::vec3& centerOfMass) {
  // Read with the old com_, before it is replaced. The body's origin then stays put while its
  // centre of mass moves: at y = 5, a centre of mass going from 0 to -1 takes Bullet's origin from
  // 5 to 4.
  const glm::vec3 p = position();
  const glm::quat q = rotation();
  const btVector3 v = body_->getLinearVelocity(), w = body_->getAngularVelocity();
  world_->removeFromBullet(*this);
  parts_ = std::move(parts);
  if (kind_ == BodyKind::Dynamic || kind_ == BodyKind::Kinematic) com_ = centerOfMass;
  rebuildShape();
  applyMassProps();
  btTransform t;
  t.setRotation(toBt(q));
  t.setOrigin(toBt(p + q * com_));
  body_->setWorldTransform(t);
  body_->setInterpolationWorldTransform(t);
  // The known trigger pairs are kept through the swap, so a body still touching a zone after the
  // next step gets no extra exit and enter.
  world_->addToBullet(*this);
  body_->setLinearVelocity(v);
  body_->setAngularVelocity(w);
}

void PhysicsBody::setKinematic(bool kinematic) {
  // Static pieces and zones keep their kind for life.
  if (kind_ != BodyKind::Dynamic && kind_ != BodyKind::Kinematic) return;
  const BodyKind want = kinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
  if (want == kind_) return;
  kind_ = want;
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  reinsert();
}

void PhysicsBody::setMass(float mass) {
  mass_ = mass > 1e-6f ? mass : 1e-6f;
  // Other kinds just keep the number, which counts once the body turns dynamic.
  if (kind_ == BodyKind::Dynamic) applyMassProps();
}

void PhysicsBody::setUseGravity(bool use) {
  useGravity_ = use;
  body_->setGravity(use ? toBt(world_->gravity_) : btVector3(0, 0, 0));
}

void PhysicsBody::setConstraints(uint8_t c) {
  // Bits outside the six known ones are dropped, so the comparison with kFreezeNone in afterStep()
  // stays reliable.
  constraints_ = c & kFreezeAll;
  body_->setLinearFactor(toBt(factorOf(false)));
  body_->setAngularFactor(toBt(factorOf(true)));
  // Frozen axes stop at once, so a freeze really holds the body where it is.
  body_->setLinearVelocity(body_->getLinearVelocity() * toBt(factorOf(false)));
  body_->setAngularVelocity(body_->getAngularVelocity() * toBt(factorOf(true)));
  if (kind_ == BodyKind::Dynamic) body_->activate(true);
}

void PhysicsBody::setFriction(float friction) { body_->setFriction(std::max(friction, 0.f)); }
float PhysicsBody::friction() const { return body_->getFriction(); }

void PhysicsBody::setAlwaysActive(bool on) {
  // Bullet's ordinary setter refuses to leave DISABLE_DEACTIVATION, so switching this off needs
  // the forced one.
  body_->forceActivationState(on ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  if (!on) body_->activate(true);
}

glm::vec3 PhysicsBody::velocity() const { return toGlm(body_->getLinearVelocity()); }
void PhysicsBody::setVelocity(const glm::vec3& v) {
  if (kind_ != BodyKind::Dynamic) return;
  // The factor zeroes the frozen axes, so setting a velocity cannot get round a constraint.
  body_->setLinearVelocity(toBt(v) * toBt(factorOf(false)));
  body_->activate(true);
}
glm::vec3 PhysicsBody::angularVelocity() const { return toGlm(body_->getAngularVelocity()); }
void PhysicsBody::setAngularVelocity(const glm::vec3& w) {
  if (kind_ != BodyKind::Dynamic) return;
  body_->setAngularVelocity(toBt(w) * toBt(factorOf(true)));
  body_->activate(true);
}
glm::vec3 PhysicsBody::pointVelocity(const glm::vec3& worldPoint) const {
  // Bullet expects the offset from the centre of mass and adds the part due to spin: turning at 2
  // about y, a point 1 along x gains -2 along z.
  return toGlm(body_->getVelocityInLocalPoint(toBt(worldPoint) - body_->getCenterOfMassPosition()));
}

void PhysicsBody::addForce(const glm::vec3& f, ForceMode mode) {
  if (kind_ != BodyKind::Dynamic) return;
  body_->activate(true);
  switch (mode) {
    case ForceMode::Force:
      body_->applyCentralForce(toBt(f));
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass, so multiplying first makes the result independent of it: an
      // acceleration of 3 on mass 4 is passed as force 12. VelocityChange does the same with an
      // impulse, which acts on the velocity at once instead of during the step.
      body_->applyCentralForce(toBt(f * mass_));
      break;
    case ForceMode::Impulse:
      body_->applyCentralImpulse(toBt(f));
      break;
    case ForceMode::VelocityChange:
      body_->applyCentralImpulse(toBt(f * mass_));
      break;
  }
}

void PhysicsBody::addForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
  if (kind_ != BodyKind::Dynamic) return;
  body_->activate(true);
  const btVector3 rel = toBt(worldPoint) - body_->getCenterOfMassPosition();
  // Only the mass is cancelled here. The spin caused by the offset still depends on the body's
  // inertia.
  const float scale = (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) ? mass_ : 1.f;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    body_->applyForce(toBt(f * scale), rel);
  else
    body_->applyImpulse(toBt(f * scale), rel);
}

void PhysicsBody::addTorque(const glm::vec3& t, ForceMode mode) {
  if (kind_ != BodyKind::Dynamic) return;
  body_->activate(true);
  switch (mode) {
    case ForceMode::Force:
      body_->applyTorque(toBt(t));
      break;
    case ForceMode::Impulse:
      body_->applyTorqueImpulse(toBt(t));
      break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Mass-free: scale by the inertia about the torque's axis.
      const btVector3 inv = body_->getInvInertiaDiagLocal();
      const btMatrix3x3& r = body_->getWorldTransform().getBasis();
      // The inverse inertia is known along the body's own axes, so the torque is turned into that
      // frame, divided, and turned back. With an inverse of 0.5 a request of 3 becomes 6, which
      // Bullet halves to 3 again. An axis with inverse 0 cannot turn and gets 0.
      btVector3 local = r.transpose() * toBt(t);
      for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0.f;
      const btVector3 torque = r * local;
      if (mode == ForceMode::Acceleration)
        body_->applyTorque(torque);
      else
        body_->applyTorqueImpulse(torque);
      break;
    }
  }
}

void PhysicsBody::moveRotation(const glm::quat& q) {
  hasMoveRotation_ = true;
  moveRotation_ = glm::normalize(q);
}

void PhysicsBody::movePosition(const glm::vec3& p) {
  // Just noted here; beforeStep() carries it out. A second call before the step replaces the
  // first, and setPose() or restore() cancels it.
  hasMovePosition_ = true;
  movePosition_ = p;
}

void PhysicsBody::rememberPose() {
  const btTransform& t = body_->getWorldTransform();
  prevOrigin_ = toGlm(t.getOrigin());
  prevBasis_ = toGlm(t.getBasis());
}

glm::mat3 PhysicsBody::basis() const { return toGlm(body_->getWorldTransform().getBasis()); }

void PhysicsBody::beforeStep(float dt) {
  if (kind_ != BodyKind::Dynamic && kind_ != BodyKind::Kinematic && !hasMoveRotation_ && !hasMovePosition_) return;
  // Taken before the move below, so that drawing between steps blends from the old pose to the new
  // one.
  rememberPose();
  if (hasMoveRotation_ || hasMovePosition_) {
    const glm::quat q = hasMoveRotation_ ? moveRotation_ : rotation();
    // A half that was not requested keeps its current value. With a rotation alone the body turns
    // about its own origin, not about its centre of mass.
    const glm::vec3 p = hasMovePosition_ ? movePosition_ : position();
    btTransform t;
    t.setRotation(toBt(q));
    t.setOrigin(toBt(p + q * com_));
    // A kinematic body keeps its old interpolation pose, so Bullet gives it the velocity of
    // the move and it pushes what it meets; a dynamic one is simply put there.
    body_->setWorldTransform(t);
    if (kind_ == BodyKind::Dynamic) {
      body_->setInterpolationWorldTransform(t);
      body_->activate(true);
    }
    hasMoveRotation_ = hasMovePosition_ = false;
  }
  if (kind_ != BodyKind::Dynamic) return;
  // Dividing keeps the sign of the velocity however large drag or dt is: drag 1 at dt 0.02 leaves
  // about 98 percent after a step.
  if (drag_ > 0.f) body_->setLinearVelocity(body_->getLinearVelocity() * (1.f / (1.f + drag_ * dt)));
  if (angularDrag_ > 0.f) body_->setAngularVelocity(body_->getAngularVelocity() * (1.f / (1.f + angularDrag_ * dt)));
}

void PhysicsBody::afterStep() {
  if (kind_ != BodyKind::Dynamic || constraints_ == kFreezeNone) return;
  // Contacts solved in the step honour the factors; this removes rounding creep.
  body_->setLinearVelocity(body_->getLinearVelocity() * toBt(factorOf(false)));
  body_->setAngularVelocity(body_->getAngularVelocity() * toBt(factorOf(true)));
}

// --- world -------------------------------------------------------------------------------

namespace {
// Bullet's default pools hold 4096 contact manifolds and collision algorithms each, built up
// front (about 4 MB); a course keeps a few dozen alive. Past the pool Bullet allocates as it
// needs, so a smaller pool changes nothing but the memory held.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}
}  // namespace

// The world holds pointers to the four members above it. Declared last, it is built after them and
// destroyed before them, so this order must stay.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

// Sorting by serial number instead of address makes the order of events follow the order in which
// bodies were created. collectTriggerPairs() needs one consistent order for its set operations.
bool PhysicsWorld::Pair::operator<(const Pair& o) const {
  if (trigger->serial() != o.trigger->serial()) return trigger->serial() < o.trigger->serial();
  if (other->serial() != o.other->serial()) return other->serial() < o.other->serial();
  return part < o.part;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()), world_(&impl_->world) {
  // Bullet reads this one hook for every mesh contact; it keeps no state of its own.
  gContactAddedCallback = adjustInternalEdges;
  world_->setGravity(toBt(gravity_));
  // Only moving things refresh their bounds; code that moves a static piece refreshes it.
  world_->setForceUpdateAllAabbs(false);
}

// Goes through destroyBody() so that listeners still registered hear about each body; they must be
// alive at this point.
PhysicsWorld::~PhysicsWorld() {
  while (!bodies_.empty()) destroyBody(*bodies_.back());
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
  gravity_ = g;
  world_->setGravity(toBt(g));
  // Bullet's own call also gives the new value to active bodies, so those that do not use gravity
  // have to be set back to zero.
  for (auto& b : bodies_) {
    if (b->kind_ == BodyKind::Dynamic) {
      b->body_->setGravity(b->useGravity_ ? toBt(g) : btVector3(0, 0, 0));
      b->body_->activate(true);
    }
  }
}

PhysicsBody& PhysicsWorld::createBody(const BodyDesc& desc) {
  // Each body sits in its own allocation, so references to it survive growth of the vector. The
  // serial only rises and is the sort key for pairs.
  bodies_.push_back(std::unique_ptr<PhysicsBody>(new PhysicsBody(*this, desc, ++serial_)));
  PhysicsBody& b = *bodies_.back();
  addToBullet(b);
  return b;
}

void PhysicsWorld::addToBullet(PhysicsBody& b) {
  // Group and mask 0 match nothing, so an empty body moves without touching anything.
  world_->addRigidBody(b.body_.get(), b.empty_ ? 0 : groupOf(b.kind_), b.empty_ ? 0 : maskOf(b.kind_));
  // Bullet works out a kinematic body's velocity only while it is awake, so it must not fall
  // asleep between moves.
  if (b.kind_ == BodyKind::Kinematic) b.body_->forceActivationState(DISABLE_DEACTIVATION);
  if (b.kind_ == BodyKind::Dynamic) {
    // Has to follow addRigidBody(), which gives a dynamic body the world's gravity regardless of
    // useGravity_.
    b.body_->setGravity(b.useGravity_ ? toBt(gravity_) : btVector3(0, 0, 0));
    b.body_->activate(true);
  }
}

void PhysicsWorld::removeFromBullet(PhysicsBody& b) {
  if (b.body_->isInWorld()) world_->removeRigidBody(b.body_.get());
}

void PhysicsWorld::destroyBody(PhysicsBody& body) {
  const std::vector<StepListener*> listeners = listeners_;  // a listener may leave now
  for (StepListener* l : listeners) l->bodyDestroyed(body);
  dropPairsOf(body);
  // Events of the last step may still be waiting to be read, and they hold plain pointers to the
  // body.
  std::erase_if(events_, [&](const TriggerEvent& e) { return e.trigger == &body || e.other == &body; });
  removeFromBullet(body);
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == &body; });
  assert(it != bodies_.end() && "destroyBody takes bodies of this world");
  bodies_.erase(it);
}

void PhysicsWorld::dropPairsOf(const PhysicsBody& body) {
  std::erase_if(pairs_, [&](const Pair& p) { return p.trigger == &body || p.other == &body; });
}

void PhysicsWorld::dropPairsOf(const PhysicsBody& body, int part) {
  // A part names a piece of the body that touches a zone, never one of the zone, so only the other
  // side is compared.
  std::erase_if(pairs_, [&](const Pair& p) { return p.other == &body && p.part == part; });
}

// Tells the state after the last step, less the pairs dropped since. PhysicsSystem uses it to see
// whether an enter still holds.
bool PhysicsWorld::hasPair(const PhysicsBody& trigger, const PhysicsBody& other, int part) const {
  for (const Pair& p : pairs_)
    if (p.trigger == &trigger && p.other == &other && p.part == part) return true;
  return false;
}

void PhysicsWorld::removeListener(StepListener* l) { std::erase(listeners_, l); }

void PhysicsWorld::step(float dt) {
  events_.clear();
  // Pending moves and drag are applied before the listeners run, so preStep() sees the velocities
  // the simulation starts from.
  for (auto& b : bodies_) b->beforeStep(dt);
  for (StepListener* l : listeners_) l->preStep(dt);
  // With 0 substeps Bullet advances once by exactly dt and saves up no time of its own, so keeping
  // dt constant is the caller's job.
  world_->stepSimulation(dt, 0, dt);
  for (auto& b : bodies_) b->afterStep();
  for (StepListener* l : listeners_) l->postStep(dt);
  collectTriggerPairs();
  ++steps_;
}

void PhysicsWorld::collectTriggerPairs() {
  std::vector<Pair> now;
  btDispatcher* d = world_->getDispatcher();
  for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    auto* a = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
    if (!a || !b) continue;
    const bool aTrig = a->kind_ == BodyKind::Trigger, bTrig = b->kind_ == BodyKind::Trigger;
    // Exactly one side must be a zone; ordinary contacts between solid bodies are passed over.
    if (aTrig == bTrig) continue;
    for (int c = 0; c < m->getNumContacts(); ++c) {
      const btManifoldPoint& p = m->getContactPoint(c);
      // Bullet also keeps points for shapes that are close but apart. A positive distance is a
      // gap, which does not count as being inside.
      if (p.getDistance() > 0.f) continue;
      // For a compound, the contact's index names the child touched; parts keep their tags.
      PhysicsBody* other = aTrig ? b : a;
      const int child = aTrig ? p.m_index1 : p.m_index0;
      int tag = 0;
      // Without a compound the index may mean a triangle of a mesh rather than a child, so the one
      // tag is used directly.
      if (!other->compound_)
        tag = other->childTags_.empty() ? 0 : other->childTags_[0];
      else if (child >= 0 && child < static_cast<int>(other->childTags_.size()))
        tag = other->childTags_[child];
      now.push_back({aTrig ? a : b, other, tag});
    }
  }
  std::sort(now.begin(), now.end());
  // A pair has an entry for each contact point, so duplicates are removed; they lie side by side
  // after the sort.
  now.erase(std::unique(now.begin(), now.end()), now.end());
  // Ends first, then beginnings, each in pair order.
  std::vector<Pair> gone, fresh;
  // Both lists are sorted and dropping pairs keeps the order, as set_difference requires. With A
  // and B before and B and C now, A ends, C begins and B gives no event.
  std::set_difference(pairs_.begin(), pairs_.end(), now.begin(), now.end(), std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), pairs_.begin(), pairs_.end(), std::back_inserter(fresh));
  for (const Pair& p : gone) events_.push_back({p.trigger, p.other, p.part, false});
  for (const Pair& p : fresh) events_.push_back({p.trigger, p.other, p.part, true});
  pairs_ = std::move(now);
}

RayHit PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, const PhysicsBody* ignore) const {
  SolidRayCallback cb(toBt(from), toBt(to), ignore ? ignore->bullet() : nullptr);
  world_->rayTest(toBt(from), toBt(to), cb);
  RayHit hit;
  // A miss returns the default RayHit, so callers should test the hit before using its fields.
  if (!cb.hasHit()) return hit;
  hit.body = static_cast<PhysicsBody*>(cb.m_collisionObject->getUserPointer());
  hit.point = toGlm(cb.m_hitPointWorld);
  hit.normal = toGlm(cb.m_hitNormalWorld);
  // Runs from 0 at the start of the ray to 1 at its end, so distance is this times the ray's
  // length.
  hit.fraction = cb.m_closestHitFraction;
  return hit;
}

}  // namespace vorn
