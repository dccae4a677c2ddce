// The physics world's Bullet side: the shapes, bodies, standalone colliders and joints made from
// the scene's physics components.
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

// Takes absolute scale, so mirrored objects measure the same. A capsule uses the larger of the two
// scales across its axis: radius 0.5, direction 1 and scale (2, 5, 3) give 1.5. An unknown
// collider gives 0, which leaves the swept sphere off in ApplyProps.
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

}  // namespace

// The scale is baked into the shape, so a changed scale needs a new shape; SyncStructure compares
// builtScale for this. Sizes are floored at 1e-4 so that a zero scale still gives a shape with
// some extent, and an unknown collider becomes a ball of radius 0.5.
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
        // Bullet's capsule height runs between the centres of the end caps, so both radii come
        // off: height 2 and radius 0.5 at scale 1 give 1. A capsule shorter than its caps ends at
        // 0, in effect a ball.
        const float height = std::max(0.f, cap->height() * s[axis] - 2.f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, height);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, height);
        return std::make_unique<btCapsuleShape>(r, height);
    }
    return std::make_unique<btSphereShape>(0.5f);
}

// The nearest enabled Rigidbody at or above the collider that the world already knows.
Rigidbody* World::Impl::FindAttachedBody(const Collider& c) {
    // A disabled or unregistered body does not end the walk; the search goes on to the parents.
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
    // The joint state stays in the list without a constraint, so the next SyncPoses tries
    // BuildConstraint on it again.
    jointsPending = true;
}

// Bullet constraints refer to their bodies directly, so a body's joints must go before the body
// does. DropConstraint leaves the list itself alone, so the loop can carry on.
void World::Impl::DropConstraintsOf(btRigidBody* body) {
    for (JointState* j : joints) {
        if (j->constraint && (j->a == body || j->b == body)) DropConstraint(*j);
    }
}

// Returns with no constraint while either body is outside the world, or when both ends are the
// same body. SyncPoses then keeps jointsPending set and tries again at the next sync. With no
// connected body the joint is tied to Bullet's shared fixed body.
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
    // Removes from the swing axis its part along x: x = (1, 0, 0) and swing = (1, 1, 0) leave (0,
    // 1, 0).
    Vec3 y = swing - x * glm::dot(swing, x);
    // A swing axis parallel to x leaves nothing to normalize, so a world axis well away from x
    // stands in. For x = (0, 1, 0) and the default swing, y becomes (1, 0, 0).
    if (glm::length(y) < 1e-4f) y = std::abs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    const Vec3 z = glm::cross(x, y);
    const Quat basis = glm::quat_cast(glm::mat3(x, y, z));
    const Pose jointWorld{t.TransformPoint(joint.anchor), t.rotation() * basis};
    // Both frames come from one world pose, so the bodies' present placement is the joint's rest
    // position. The bodies must already be placed, which is why SyncPoses handles joints last.
    const btTransform frameA = a.getWorldTransform().inverse() * jointWorld.ToBt();
    const btTransform frameB = b.getWorldTransform().inverse() * jointWorld.ToBt();

    if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
        // This constraint twists about the X axis of its frames, hence the joint axis in the first
        // column of the basis.
        auto c = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
        constexpr float kDeg = 0.017453292f;
        c->setLimit(cj->swing1Limit * kDeg, cj->swing2Limit * kDeg, cj->twistLimit * kDeg);
        j.constraint = std::move(c);
    } else {
        j.constraint = std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
    }
    j.a = &a;
    j.b = rbB != nullptr ? &b : nullptr;
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    world.addConstraint(j.constraint.get(), !joint.enableCollision);
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->JointAdded(world, *j.constraint);
}

// --- bodies

void World::Impl::RemoveBodyFromWorld(BodyState& b) {
    if (!b.inWorld) return;
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Removing(world, *b.body);
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
    LayoutChanged();
}

void World::Impl::AddBodyToWorld(BodyState& b) {
    if (b.inWorld || !b.registered) return;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    LayoutChanged();
    // The user index holds the update revision at which the bounds were last computed;
    // UpdateBounds compares the two and computes again when they differ.
    b.body->setUserIndex(kBoundsNeverKept);  // the library's first bounds leave out the contact margin
    // Adding a body can overwrite its gravity with the world's, so the body's own setting is
    // applied afterwards.
    ApplyGravity(b);
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Added(world, *b.body);
}

// The flag keeps Bullet from handing the world's gravity to a body that opted out.
// World::SetGravity calls this for the listed bodies because Bullet's own setter passes over
// sleeping ones.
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

// The Bullet body sits at Transform times offset: with its single collider 1 above a body at
// height 5, it is placed at 6, and WriteBack takes the offset off again. The stored position and
// rotation let SyncPoses tell a move made by code from one written back by physics.
void World::Impl::PlaceFromTransform(BodyState& b, bool resetInterpolation) {
    const Transform& t = b.owner->transform();
    const btTransform x = (PoseOf(t) * b.offset).ToBt();
    b.body->setWorldTransform(x);
    // Bullet derives a kinematic body's velocity from this older pose, so resetting it makes the
    // move a jump without velocity.
    if (resetInterpolation) b.body->setInterpolationWorldTransform(x);
    b.lastPos = t.position();
    b.lastRot = t.rotation();
    b.placed = true;
    b.followed = false;
}

// Mass, kinematic flag, damping, gravity and swept-sphere settings.
void World::Impl::ApplyProps(BodyState& b) {
    Rigidbody& rb = *b.owner;
    btRigidBody& body = *b.body;
    LayoutChanged();  // perhaps made kinematic or dynamic
    if (rb.isKinematic()) {
        body.setMassProps(0.f, btVector3(0, 0, 0));
        // Setting zero mass marks the body static, so that flag is cleared after setMassProps, not
        // before.
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Zero mass would make Bullet treat the body as static.
        const float mass = std::max(rb.mass(), 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (b.proxy.colliders.empty()) {
            // Solid sphere inertia, 0.4 * mass * radius squared with radius 0.5: mass 2 gives 0.2
            // about each axis.
            inertia = btVector3(mass, mass, mass) * 0.4f * 0.25f;  // a 0.5 m ball
        } else {
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        }
        body.setMassProps(mass, inertia);
        body.setCollisionFlags(body.getCollisionFlags() &
                               ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        // The ordinary setter cannot leave DISABLE_DEACTIVATION, so a body that was kinematic has
        // to be forced back or it would never sleep.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    // Bullet scales velocity by (1 - damping) to the power dt, so this form yields exp(-drag *
    // dt). Drag 1 becomes damping 0.632, leaving about 37% of the speed after one second; negative
    // drag counts as 0.
    body.setDamping(1.f - std::exp(-std::max(0.f, rb.drag())), 1.f - std::exp(-std::max(0.f, rb.angularDrag())));
    // Fast small bodies (bullets) sweep a sphere between steps so they never tunnel.
    float radius = 0.f;
    if (b.proxy.colliders.size() == 1 && !b.proxy.compound) {
        const Collider& c = *b.proxy.colliders.front();
        radius = SmallestRadius(c, c.transform().lossyScale());
    }
    // For radius 0.1 the sweep uses a 0.09 sphere once a step moves the body more than 0.05.
    // Radius 0, as for compound or empty bodies, turns the sweep off.
    body.setCcdSweptSphereRadius(radius * 0.9f);
    body.setCcdMotionThreshold(radius * 0.5f);
    ApplyGravity(b);
}

// Gathers the colliders whose body field points here, so those links must be set first. The body
// leaves the world before its shape changes, and the shape and proxy are in place before
// ApplyProps, which reads both for inertia and sweep radius.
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
        // A single collider is used without a compound: the body's origin, and so its centre of
        // mass, moves to the collider and the offset records the difference.
        b.offset = rbPose.Inverse() * ColliderPose(*parts.front());
        b.body->setCollisionShape(parts.front()->state_->shape.get());
    } else if (parts.size() > 1) {
        b.offset = Pose{};
        b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
        for (Collider* c : parts) {
            const Pose rel = rbPose.Inverse() * ColliderPose(*c);
            // Children are added in the order of parts, which the proxy also receives, so
            // FollowParts can use one index for both.
            b.compound->addChildShape(rel.ToBt(), c->state_->shape.get());
        }
        b.body->setCollisionShape(b.compound.get());
    } else {
        b.offset = Pose{};
        b.body->setCollisionShape(&b.empty);
    }
    // The old compound is kept until the sync or step clears the retired list, instead of being
    // destroyed during the rebuild.
    if (oldCompound) retired.push_back(std::move(oldCompound));
    b.proxy.Set(b.owner, parts);
    LayoutChanged();  // other parts, another offset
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
    LayoutChanged();
}

// Needs c.shape built and any earlier object removed. A null reportBody stands for plain static
// geometry; a trigger below a Rigidbody also comes here and reports for that body.
void World::Impl::AddStandalone(ColliderState& c, Rigidbody* reportBody) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    c.placedPose = ColliderPose(*c.owner);
    obj->setWorldTransform(c.placedPose.ToBt());
    c.proxy.Set(reportBody, c.owner);
    obj->setUserPointer(&c.proxy);
    int group = btBroadphaseProxy::StaticFilter;
    int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    if (c.owner->isTrigger()) {
        obj->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips pairs in which both objects sleep, so a trigger kept awake still registers
        // a sleeping body inside it.
        obj->setActivationState(DISABLE_DEACTIVATION);
        group = btBroadphaseProxy::SensorTrigger;
        mask = btBroadphaseProxy::AllFilter;
    } else {
        obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    world.addCollisionObject(obj.get(), group, mask);
    obj->setUserIndex(kBoundsNeverKept);  // the library's first bounds leave out the contact margin
    c.object = std::move(obj);
    LayoutChanged();
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->Added(world, *c.object);
}

void World::Impl::DetachFromBody(ColliderState& c) {
    BodyState* b = c.body;
    if (b == nullptr) return;
    // Cleared before the rebuild, which would otherwise find this collider and take it in again.
    c.body = nullptr;
    RebuildBody(*b);
}

}  // namespace eng::physics_detail
