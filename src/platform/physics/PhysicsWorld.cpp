// The physics world: its lifetime, the fixed step, and Bullet's bodies, shapes and joints kept
// in step with the scene's physics components.
#include "platform/physics/PhysicsWorld.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsTrace.h"

namespace eng::physics_detail {
namespace {

Pose ColliderPose(const Collider& c) {
    const Transform& t = c.transform();
    return {t.position() + t.rotation() * (c.center() * t.lossyScale()), t.rotation()};
}

float SmallestRadius(const Collider& c, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return sphere->radius() * std::max({s.x, s.y, s.z});
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 h = 0.5f * box->size() * s;
        return std::min({h.x, h.y, h.z});
    }
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(cap->direction(), 0, 2);
        float r = 0.f;
        for (int i = 0; i < 3; ++i) {
            if (i != axis) r = std::max(r, s[i]);
        }
        return cap->radius() * r;
    }
    return 0.f;
}

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        return std::make_unique<btSphereShape>(std::max(1e-4f, sphere->radius() * std::max({s.x, s.y, s.z})));
    }
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 h = glm::max(0.5f * box->size() * s, Vec3(1e-4f));
        auto shape = std::make_unique<btBoxShape>(ToBt(h));
        // Thin boxes keep their true faces: the margin never exceeds a fifth of the thinnest side.
        shape->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
        return shape;
    }
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(cap->direction(), 0, 2);
        const float r = std::max(1e-4f, SmallestRadius(c, scale));
        const float height = std::max(0.f, cap->height() * s[axis] - 2.f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, height);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, height);
        return std::make_unique<btCapsuleShape>(r, height);
    }
    return std::make_unique<btSphereShape>(0.5f);
}

}  // namespace

World::Impl::Impl() {
    world.setGravity(ToBt(g_gravity));
    world.getSolverInfo().m_numIterations = 20;
}

World::Impl::~Impl() {
    for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

// The nearest enabled Rigidbody at or above the collider that the world already knows.
Rigidbody* World::Impl::FindAttachedBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
        if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) {
            if (rb->isActiveAndEnabled() && rb->state_ != nullptr && rb->state_->registered) return rb;
        }
    }
    return nullptr;
}

// --- joints

void World::Impl::DropConstraint(JointState& j) {
    if (!j.constraint) return;
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->JointRemoving(world, *j.constraint);
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
}

void World::Impl::DropConstraintsOf(btRigidBody* body) {
    for (JointState* j : joints) {
        if (j->constraint && (j->a == body || j->b == body)) DropConstraint(*j);
    }
}

void World::Impl::BuildConstraint(JointState& j) {
    Joint& joint = *j.owner;
    Rigidbody* rbA = joint.gameObject().GetComponent<Rigidbody>();
    if (rbA == nullptr || rbA->state_ == nullptr || !rbA->state_->inWorld) return;
    Rigidbody* rbB = joint.connectedBody.get();
    if (rbB != nullptr && (rbB->state_ == nullptr || !rbB->state_->inWorld)) return;
    if (rbB == rbA) return;

    btRigidBody& a = *rbA->state_->body;
    btRigidBody& b = rbB != nullptr ? *rbB->state_->body : btTypedConstraint::getFixedBody();
    const Transform& t = joint.transform();
    Vec3 x = glm::length(joint.axis) > 0.f ? glm::normalize(joint.axis) : Vec3(1, 0, 0);
    Vec3 swing(0, 1, 0);
    if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) swing = cj->swingAxis;
    Vec3 y = swing - x * glm::dot(swing, x);
    if (glm::length(y) < 1e-4f) y = std::abs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    const Vec3 z = glm::cross(x, y);
    const Quat basis = glm::quat_cast(glm::mat3(x, y, z));
    const Pose jointWorld{t.TransformPoint(joint.anchor), t.rotation() * basis};
    const btTransform frameA = a.getWorldTransform().inverse() * jointWorld.ToBt();
    const btTransform frameB = b.getWorldTransform().inverse() * jointWorld.ToBt();

    if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
        auto c = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
        constexpr float kDeg = 0.017453292f;
        c->setLimit(cj->swing1Limit * kDeg, cj->swing2Limit * kDeg, cj->twistLimit * kDeg);
        j.constraint = std::move(c);
    } else {
        j.constraint = std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
    }
    j.a = &a;
    j.b = rbB != nullptr ? &b : nullptr;
    world.addConstraint(j.constraint.get(), !joint.enableCollision);
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->JointAdded(world, *j.constraint);
}

// --- bodies

void World::Impl::RemoveBodyFromWorld(BodyState& b) {
    if (!b.inWorld) return;
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Removing(world, *b.body);
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void World::Impl::AddBodyToWorld(BodyState& b) {
    if (b.inWorld || !b.registered) return;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    b.body->setUserIndex(kBoundsNeverKept);  // the library's first bounds leave out the contact margin
    ApplyGravity(b);
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Added(world, *b.body);
}

void World::Impl::ApplyGravity(BodyState& b) {
    btRigidBody& body = *b.body;
    if (b.owner->useGravity() && !b.owner->isKinematic()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(g_gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void World::Impl::PlaceFromTransform(BodyState& b, bool resetInterpolation) {
    const Transform& t = b.owner->transform();
    const btTransform x = (PoseOf(t) * b.offset).ToBt();
    b.body->setWorldTransform(x);
    if (resetInterpolation) b.body->setInterpolationWorldTransform(x);
    b.lastPos = t.position();
    b.lastRot = t.rotation();
    b.lastChanges = t.changes();
    b.placed = true;
    b.followed = false;
}

// Mass, kinematic flag, damping, gravity and swept-sphere settings.
void World::Impl::ApplyProps(BodyState& b) {
    Rigidbody& rb = *b.owner;
    btRigidBody& body = *b.body;
    if (rb.isKinematic()) {
        body.setMassProps(0.f, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        const float mass = std::max(rb.mass(), 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (b.proxy.colliders.empty()) {
            inertia = btVector3(mass, mass, mass) * 0.4f * 0.25f;  // a 0.5 m ball
        } else {
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        }
        body.setMassProps(mass, inertia);
        body.setCollisionFlags(body.getCollisionFlags() &
                               ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    body.setDamping(1.f - std::exp(-std::max(0.f, rb.drag())), 1.f - std::exp(-std::max(0.f, rb.angularDrag())));
    // Fast small bodies (bullets) sweep a sphere between steps so they never tunnel.
    float radius = 0.f;
    if (b.proxy.colliders.size() == 1 && !b.proxy.compound) {
        const Collider& c = *b.proxy.colliders.front();
        radius = SmallestRadius(c, c.transform().lossyScale());
    }
    body.setCcdSweptSphereRadius(radius * 0.9f);
    body.setCcdMotionThreshold(radius * 0.5f);
    ApplyGravity(b);
}

void World::Impl::RebuildBody(BodyState& b) {
    const bool wasIn = b.inWorld;
    RemoveBodyFromWorld(b);
    std::vector<Collider*>& parts = partsScratch;
    parts.clear();
    for (ColliderState* c : colliders) {
        if (c->body == &b) parts.push_back(c->owner);
    }
    const Pose rbPose = PoseOf(b.owner->transform());
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    if (parts.size() == 1) {
        b.offset = rbPose.Inverse() * ColliderPose(*parts.front());
        b.body->setCollisionShape(parts.front()->state_->shape.get());
    } else if (parts.size() > 1) {
        b.offset = Pose{};
        b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
        for (Collider* c : parts) {
            const Pose rel = rbPose.Inverse() * ColliderPose(*c);
            b.compound->addChildShape(rel.ToBt(), c->state_->shape.get());
        }
        b.body->setCollisionShape(b.compound.get());
    } else {
        b.offset = Pose{};
        b.body->setCollisionShape(&b.empty);
    }
    if (oldCompound) retired.push_back(std::move(oldCompound));
    b.proxy.body = b.owner;
    b.proxy.colliders = parts;
    b.proxy.compound = parts.size() > 1;
    ApplyProps(b);
    // The Transform is where the body is (dynamic bodies wrote it back), so no jump.
    PlaceFromTransform(b, !b.owner->isKinematic() || !wasIn);
    AddBodyToWorld(b);
}

// --- colliders

void World::Impl::RemoveStandalone(ColliderState& c) {
    if (!c.object) return;
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Removing(world, *c.object);
    world.removeCollisionObject(c.object.get());
    c.object.reset();
}

void World::Impl::AddStandalone(ColliderState& c, Rigidbody* reportBody) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    c.placedPose = ColliderPose(*c.owner);
    c.placedKnown = false;
    obj->setWorldTransform(c.placedPose.ToBt());
    c.proxy.body = reportBody;
    c.proxy.colliders = {c.owner};
    c.proxy.compound = false;
    obj->setUserPointer(&c.proxy);
    int group = btBroadphaseProxy::StaticFilter;
    int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    if (c.owner->isTrigger()) {
        obj->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        obj->setActivationState(DISABLE_DEACTIVATION);
        group = btBroadphaseProxy::SensorTrigger;
        mask = btBroadphaseProxy::AllFilter;
    } else {
        obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    world.addCollisionObject(obj.get(), group, mask);
    obj->setUserIndex(kBoundsNeverKept);  // the library's first bounds leave out the contact margin
    c.object = std::move(obj);
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Added(world, *c.object);
}

void World::Impl::DetachFromBody(ColliderState& c) {
    BodyState* b = c.body;
    if (b == nullptr) return;
    c.body = nullptr;
    RebuildBody(*b);
}

// --- the per-step synchronisation

void World::Impl::SyncStructure() {
    // Shapes whose scale changed since they were built (looked at only where a Transform changed).
    for (ColliderState* c : colliders) {
        if (c->shapeDirty) continue;
        const Transform& t = c->owner->transform();
        if (c->scaleKnown && t.changes() == c->scaleChanges) continue;
        const bool rescaled = t.lossyScale() != c->builtScale;
        c->scaleChanges = t.changes();
        c->scaleKnown = true;
        if (rescaled) {
            c->shapeDirty = true;
            structureDirty = true;
        }
    }
    if (!structureDirty) return;
    structureDirty = false;
    std::vector<BodyState*>& rebuild = rebuildScratch;
    rebuild.clear();
    auto mark = [&](BodyState* b) {
        if (b != nullptr && std::find(rebuild.begin(), rebuild.end(), b) == rebuild.end()) rebuild.push_back(b);
    };
    for (ColliderState* c : colliders) {
        Rigidbody* report = FindAttachedBody(*c->owner);
        BodyState* want = (report != nullptr && !c->owner->isTrigger()) ? report->state_ : nullptr;
        if (c->shapeDirty) {
            if (c->shape) retired.push_back(std::move(c->shape));
            c->builtScale = c->owner->transform().lossyScale();
            c->scaleKnown = false;
            c->shape = MakeShape(*c->owner, c->builtScale);
            c->shapeDirty = false;
            RemoveStandalone(*c);
            mark(c->body);
            c->body = nullptr;
        }
        if (c->body != want) {
            mark(c->body);
            c->body = want;
            mark(want);
        }
        if (c->body != nullptr) {
            RemoveStandalone(*c);
        } else if (!c->object || c->proxy.body != report) {
            RemoveStandalone(*c);
            AddStandalone(*c, report);
        }
    }
    for (BodyState* b : bodies) {
        if (!b->inWorld) mark(b);
    }
    for (BodyState* b : bodies) {
        if (std::find(rebuild.begin(), rebuild.end(), b) != rebuild.end()) RebuildBody(*b);
    }
}

// A kinematic body's colliders may sit on child objects that an animation moves.
// Only what moved since the last sync is handed over again: the same poses give Bullet the same
// numbers, so skipping them changes nothing. Returns whether the body's own pose must be set (also
// when only a part moved, so that its bounds are computed again).
bool World::Impl::FollowParts(BodyState& b) {
    const Transform& t = b.owner->transform();
    const std::size_t parts = b.proxy.colliders.size();
    const bool fresh = !b.followed || b.followedParts.size() != parts;
    bool bodyMoved = fresh;
    if (fresh || t.changes() != b.followedChanges) {
        const Pose pose = PoseOf(t);
        bodyMoved = bodyMoved || !SamePose(pose, b.followedPose);
        b.followedPose = pose;
        b.followedChanges = t.changes();
    }
    if (fresh) {
        b.followedParts.assign(parts, Pose{});
        b.followedPartChanges.assign(parts, 0u);
    }
    b.followed = true;
    // A part handed over again: its pose is read only when its Transform changed (or the body moved).
    auto moved = [&](std::size_t k, Pose& part) {
        const Transform& pt = b.proxy.colliders[k]->transform();
        if (!bodyMoved && pt.changes() == b.followedPartChanges[k]) return false;
        part = ColliderPose(*b.proxy.colliders[k]);
        b.followedPartChanges[k] = pt.changes();
        if (!bodyMoved && SamePose(part, b.followedParts[k])) return false;
        b.followedParts[k] = part;
        return true;
    };
    // The body's inverse pose, worked out once a part is to be handed over.
    Pose inv;
    bool inverted = false;
    auto inverse = [&]() -> const Pose& {
        if (!inverted) inv = b.followedPose.Inverse();
        inverted = true;
        return inv;
    };
    bool partMoved = false;
    Pose part;
    if (b.compound) {
        const int n = b.compound->getNumChildShapes();
        for (int i = 0; i < n && i < static_cast<int>(parts); ++i) {
            if (!moved(static_cast<std::size_t>(i), part)) continue;
            b.compound->updateChildTransform(i, (inverse() * part).ToBt(), false);
            partMoved = true;
        }
        if (partMoved) b.compound->recalculateLocalAabb();
    } else if (parts == 1 && moved(0, part)) {
        b.offset = inverse() * part;
        partMoved = true;
    }
    return bodyMoved || partMoved;
}

void World::Impl::SyncPoses() {
    for (ColliderState* c : colliders) {
        if (!c->object) continue;
        const Transform& t = c->owner->transform();
        if (c->placedKnown && t.changes() == c->placedChanges) continue;
        const Pose pose = ColliderPose(*c->owner);
        c->placedChanges = t.changes();
        c->placedKnown = true;
        if (SamePose(pose, c->placedPose)) continue;
        c->placedPose = pose;
        c->object->setWorldTransform(pose.ToBt());
    }
    for (BodyState* b : bodies) {
        if (!b->inWorld) continue;
        const Transform& t = b->owner->transform();
        if (b->owner->isKinematic()) {
            // Bullet derives the kinematic velocity from the last step's pose to this one.
            if (FollowParts(*b)) b->body->setWorldTransform((b->followedPose * b->offset).ToBt());
        } else if (!b->placed || (t.changes() != b->lastChanges && (t.position() != b->lastPos || t.rotation() != b->lastRot))) {
            // Moved by code: teleport, keeping the velocity.
            PlaceFromTransform(*b, true);
            b->body->activate(true);
        }
    }
    for (JointState* j : joints) {
        if (!j->constraint) BuildConstraint(*j);
    }
}

void World::Impl::Sync() {
    SyncStructure();
    SyncPoses();
    UpdateBounds();
    retired.clear();
}

// What the library's own bounds update does for every object, computed again only where an
// object may have moved. A dynamic body is always computed (the step moves it and its swept
// bounds); a static, trigger or kinematic object moves only when this world sets its pose or
// shape, which raises its update revision (a kinematic body whose parts moved has its pose set
// again too, see FollowParts). An unmoved one is handed
// its kept bounds again, so the broadphase sees the same calls as before, in the same order.
void World::Impl::UpdateBounds() {
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        btBroadphaseProxy* handle = o->getBroadphaseHandle();
        const bool dynamic = o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
        const bool kept = !dynamic && handle != nullptr && o->getUserIndex() == o->getUpdateRevisionInternal() &&
                          (o->isStaticObject() || (handle->m_aabbMax - handle->m_aabbMin).length2() < btScalar(1e12));
        if (!kept) {
            world.updateSingleAabb(o);
            o->setUserIndex(o->getUpdateRevisionInternal());
        } else {
            broadphase.setAabb(handle, handle->m_aabbMin, handle->m_aabbMax, &dispatcher);
        }
    }
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->BoundsUpdated(world);
}

void World::Impl::WriteBack() {
    std::vector<std::pair<int, BodyState*>>& order = orderScratch;
    order.clear();
    for (BodyState* b : bodies) {
        if (!b->inWorld || b->owner->isKinematic()) continue;
        int depth = 0;
        for (const Transform* t = b->owner->transform().parent(); t != nullptr; t = t->parent()) ++depth;
        order.emplace_back(depth, b);
    }
    // Parents first, so that a child's pose is not moved again by its parent's. A stable
    // insertion sort: the list is short and stable_sort would take a buffer every step.
    for (std::size_t i = 1; i < order.size(); ++i) {
        for (std::size_t j = i; j > 0 && order[j].first < order[j - 1].first; --j) std::swap(order[j], order[j - 1]);
    }
    for (auto& [depth, b] : order) {
        const Pose pose = Pose::From(b->body->getWorldTransform()) * b->offset.Inverse();
        Transform& t = b->owner->transform();
        t.SetPosition(pose.p);
        t.SetRotation(glm::normalize(pose.q));
        b->lastPos = t.position();
        b->lastRot = t.rotation();
        b->lastChanges = t.changes();
    }
}

// --- the world's lifetime: it lives while any physics component has state

namespace {
World* g_world = nullptr;
int g_refs = 0;
}  // namespace

// The engine-side system object is made once and stays registered (so nothing unregisters
// while the engine iterates its systems, or after the engine's statics are gone at exit); the
// Bullet world inside it is made with the first physics component and dropped with the last.
World::World() = default;
World::~World() = default;

World* World::Instance() { return (g_world != nullptr && g_world->impl_) ? g_world : nullptr; }

World& World::Acquire() {
    if (g_world == nullptr) {
        g_world = new World();
        Engine::AddSystem(g_world);
    }
    if (!g_world->impl_) {
        UseBulletPool();
        g_world->impl_ = std::make_unique<Impl>();
        if (physics_trace::Observer* watch = physics_trace::g_observer) watch->WorldMade(g_world->impl_->world);
    }
    ++g_refs;
    return *g_world;
}

void World::Release() {
    if (--g_refs > 0 || g_world == nullptr || !g_world->impl_) return;
    // Not in the middle of a step: the empty world then waits for reuse or the next release.
    if (g_world->impl_->stepping) return;
    g_world->impl_.reset();
}

void World::FixedStep(float dt) {
    if (!impl_) return;
    Impl& m = *impl_;
    physics_trace::Observer* const watch = physics_trace::g_observer;
    if (watch) watch->Enter();
    m.stepping = true;
    Sync();
    for (BodyState* b : m.bodies) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
    if (watch) watch->BeforeStep(m.world, dt);
    // Exactly one step of dt: no sub-steps, no interpolation.
    m.world.stepSimulation(dt, 0, dt);
    if (watch) watch->AfterStep(m.world);
    m.WriteBack();
    m.CollectAndDeliver();
    m.retired.clear();
    m.stepping = false;
    if (g_refs <= 0) impl_.reset();
    if (watch) watch->Leave();
}

void World::Sync() { impl_->Sync(); }

void World::SetGravity(const Vec3& g) {
    impl_->world.setGravity(ToBt(g));
    for (BodyState* b : impl_->bodies) impl_->ApplyGravity(*b);
}

int World::CollisionObjectCount() const { return impl_->world.getNumCollisionObjects(); }
int World::ConstraintCount() const { return impl_->world.getNumConstraints(); }

}  // namespace eng::physics_detail
