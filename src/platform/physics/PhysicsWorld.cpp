// The Bullet side of the physics module. This is the only file that talks to Bullet.
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Joint.h"

namespace eng {

namespace {

// Settings that outlive the world (the project's physics settings).
Vec3 g_gravity{0.f, -9.81f, 0.f};
std::array<uint32_t, 32> g_layerIgnore{};  // bit b of entry a: layers a and b pass through

// A pair closer than this counts as touching (the contact offset).
constexpr float kContactOffset = 0.01f;
// Rays with no length limit are cast this far.
constexpr float kLongRay = 1.0e5f;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct Pose {
    Vec3 p{0.f};
    Quat q{1.f, 0.f, 0.f, 0.f};
    Pose operator*(const Pose& o) const { return {p + q * o.p, q * o.q}; }
    Pose Inverse() const {
        const Quat iq = glm::inverse(q);
        return {iq * -p, iq};
    }
    btTransform ToBt() const { return btTransform(eng::ToBt(glm::normalize(q)), eng::ToBt(p)); }
    static Pose From(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }
};

Pose PoseOf(const Transform& t) { return {t.position(), t.rotation()}; }

uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

bool LayersIgnore(int a, int b) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (g_layerIgnore[static_cast<std::size_t>(a)] >> b) & 1u;
}

}  // namespace

namespace physics_detail {

// What a Bullet collision object stands for: the body it belongs to (null when static) and the
// colliders its shape is made of, in child order.
struct Proxy {
    Rigidbody* body = nullptr;
    std::vector<Collider*> colliders;
    bool compound = false;

    Collider* At(int index) const {
        if (colliders.empty()) return nullptr;
        if (compound && index >= 0 && index < static_cast<int>(colliders.size())) return colliders[static_cast<std::size_t>(index)];
        return colliders.front();
    }
    int Layer() const {
        if (body != nullptr) return body->gameObject().layer();
        return colliders.empty() ? 0 : colliders.front()->gameObject().layer();
    }
};

struct BodyState {
    Rigidbody* owner = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    Pose offset;  // the Bullet body's frame in the Transform's frame
    Proxy proxy;
    bool registered = false;
    bool inWorld = false;
    bool placed = false;  // pose taken from the Transform at least once
    Vec3 lastPos{0.f};
    Quat lastRot{1.f, 0.f, 0.f, 0.f};
    Vec3 preStepVelocity{0.f};
};

struct ColliderState {
    Collider* owner = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    Vec3 builtScale{0.f};
    bool shapeDirty = true;
    BodyState* body = nullptr;                  // the body whose shape holds this collider
    std::unique_ptr<btCollisionObject> object;  // when standing alone (static or trigger)
    Proxy proxy;
    bool registered = false;
};

struct JointState {
    Joint* owner = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    bool registered = false;
};

namespace {

// Layers, enabled flags and "two static things never meet", checked for every pair and every
// swept test, so that a change of layer or flag applies at once.
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        const auto* pa = static_cast<const Proxy*>(a->getUserPointer());
        const auto* pb = static_cast<const Proxy*>(b->getUserPointer());
        if (pa == nullptr || pb == nullptr) return false;
        if (pa->body == nullptr && pb->body == nullptr) return false;
        if (pa->body != nullptr && pa->body == pb->body) return false;  // a body's own trigger
        return !LayersIgnore(pa->Layer(), pb->Layer());
    }
};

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

template <class T>
void EraseValue(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

struct PendingContact {
    Vec3 onA, onB, normalOnB;
    float distance;
};

struct PendingPair {
    uint64_t ka, kb;
    Ref<Collider> a, b;
    std::vector<PendingContact> contacts;
};

}  // namespace

struct World::Impl {
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<BodyState*> bodies;  // registered, in order of enabling
    std::vector<ColliderState*> colliders;
    std::vector<JointState*> joints;
    std::vector<std::pair<uint64_t, uint64_t>> touching;  // sorted
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // old shapes freed after a sync
    bool structureDirty = false;
    // Per-step working lists, kept so that a step allocates nothing once they have their size.
    struct Event {
        Ref<Collider> receiver, other;
        Collision collision;
        bool trigger;
    };
    std::vector<BodyState*> rebuildScratch;
    std::vector<Collider*> partsScratch;
    std::vector<std::pair<int, BodyState*>> orderScratch;
    std::vector<PendingPair> pairs;  // the first pairCount are this step's
    std::size_t pairCount = 0;
    std::vector<std::pair<uint64_t, uint64_t>> nowScratch;
    std::vector<const PendingPair*> freshScratch;
    std::vector<Event> events;
    std::vector<Ref<Component>> deliverScratch;
    bool stepping = false;

    Impl() {
        world.setGravity(ToBt(g_gravity));
        world.getSolverInfo().m_numIterations = 20;
    }

    ~Impl() {
        for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    // The nearest enabled Rigidbody at or above the collider that the world already knows.
        static Rigidbody* FindAttachedBody(const Collider& c) {
        for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
            if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) {
                if (rb->isActiveAndEnabled() && rb->state_ != nullptr && rb->state_->registered) return rb;
            }
        }
        return nullptr;
    }

    // --- joints

    void DropConstraint(JointState& j) {
        if (!j.constraint) return;
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.a = j.b = nullptr;
    }

    void DropConstraintsOf(btRigidBody* body) {
        for (JointState* j : joints) {
            if (j->constraint && (j->a == body || j->b == body)) DropConstraint(*j);
        }
    }

    void BuildConstraint(JointState& j) {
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
    }

    // --- bodies

    void RemoveBodyFromWorld(BodyState& b) {
        if (!b.inWorld) return;
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void AddBodyToWorld(BodyState& b) {
        if (b.inWorld || !b.registered) return;
        world.addRigidBody(b.body.get());
        b.inWorld = true;
        ApplyGravity(b);
    }

    void ApplyGravity(BodyState& b) {
        btRigidBody& body = *b.body;
        if (b.owner->useGravity() && !b.owner->isKinematic()) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBt(g_gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }

    void PlaceFromTransform(BodyState& b, bool resetInterpolation) {
        const Transform& t = b.owner->transform();
        const btTransform x = (PoseOf(t) * b.offset).ToBt();
        b.body->setWorldTransform(x);
        if (resetInterpolation) b.body->setInterpolationWorldTransform(x);
        b.lastPos = t.position();
        b.lastRot = t.rotation();
        b.placed = true;
    }

    // Mass, kinematic flag, damping, gravity and swept-sphere settings.
    void ApplyProps(BodyState& b) {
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

    void RebuildBody(BodyState& b) {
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

    void RemoveStandalone(ColliderState& c) {
        if (!c.object) return;
        world.removeCollisionObject(c.object.get());
        c.object.reset();
    }

    void AddStandalone(ColliderState& c, Rigidbody* reportBody) {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(c.shape.get());
        obj->setWorldTransform(ColliderPose(*c.owner).ToBt());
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
        c.object = std::move(obj);
    }

    void DetachFromBody(ColliderState& c) {
        BodyState* b = c.body;
        if (b == nullptr) return;
        c.body = nullptr;
        RebuildBody(*b);
    }

    // --- the per-step synchronisation

    void SyncStructure() {
        // Shapes whose scale changed since they were built.
        for (ColliderState* c : colliders) {
            if (!c->shapeDirty && c->owner->transform().lossyScale() != c->builtScale) {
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
    void FollowParts(BodyState& b) {
        const Pose inv = PoseOf(b.owner->transform()).Inverse();
        if (b.compound) {
            const int n = b.compound->getNumChildShapes();
            for (int i = 0; i < n && i < static_cast<int>(b.proxy.colliders.size()); ++i) {
                b.compound->updateChildTransform(i, (inv * ColliderPose(*b.proxy.colliders[static_cast<std::size_t>(i)])).ToBt(), false);
            }
            b.compound->recalculateLocalAabb();
        } else if (b.proxy.colliders.size() == 1) {
            b.offset = inv * ColliderPose(*b.proxy.colliders.front());
        }
    }

    void SyncPoses() {
        for (ColliderState* c : colliders) {
            if (c->object) c->object->setWorldTransform(ColliderPose(*c->owner).ToBt());
        }
        for (BodyState* b : bodies) {
            if (!b->inWorld) continue;
            const Transform& t = b->owner->transform();
            if (b->owner->isKinematic()) {
                FollowParts(*b);
                // Bullet derives the kinematic velocity from the last step's pose to this one.
                b->body->setWorldTransform((PoseOf(t) * b->offset).ToBt());
            } else if (!b->placed || t.position() != b->lastPos || t.rotation() != b->lastRot) {
                // Moved by code: teleport, keeping the velocity.
                PlaceFromTransform(*b, true);
                b->body->activate(true);
            }
        }
        for (JointState* j : joints) {
            if (!j->constraint) BuildConstraint(*j);
        }
    }

    void Sync() {
        SyncStructure();
        SyncPoses();
        world.updateAabbs();
        retired.clear();
    }

    void WriteBack() {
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
        }
    }

    Vec3 PreStepVelocity(const Collider* c) const {
        if (c == nullptr) return Vec3(0.f);
        Rigidbody* rb = FindAttachedBody(*c);
        return (rb != nullptr && rb->state_ != nullptr) ? rb->state_->preStepVelocity : Vec3(0.f);
    }

    void CollectAndDeliver() {
        pairCount = 0;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const auto* p0 = static_cast<const Proxy*>(m->getBody0()->getUserPointer());
            const auto* p1 = static_cast<const Proxy*>(m->getBody1()->getUserPointer());
            if (p0 == nullptr || p1 == nullptr) continue;
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                // A fast body's predictive contact lies ahead of it, yet if the solver pushed on it the
                // two did meet in this step (a bullet that bounced off a bottle).
                if (pt.getDistance() > kContactOffset && pt.getAppliedImpulse() <= 0.f) continue;
                Collider* a = p0->At(pt.m_index0);
                Collider* b = p1->At(pt.m_index1);
                if (a == nullptr || b == nullptr || a == b) continue;
                uint64_t ka = Key(a->Id()), kb = Key(b->Id());
                PendingContact contact{FromBt(pt.getPositionWorldOnA()), FromBt(pt.getPositionWorldOnB()),
                                       FromBt(pt.m_normalWorldOnB), pt.getDistance()};
                if (pt.getDistance() > kContactOffset) {
                    // A predictive contact of a swept body (body 0) holds the sweep's centre at
                    // the moment of impact; the touching point lies one sweep radius below it.
                    const float sweep = static_cast<float>(m->getBody0()->getCcdSweptSphereRadius());
                    const Vec3 surface = contact.onB - contact.normalOnB * sweep;
                    contact.onA = surface;
                    contact.onB = surface;
                    contact.distance = 0.f;
                }
                if (ka > kb) {
                    std::swap(ka, kb);
                    std::swap(a, b);
                    std::swap(contact.onA, contact.onB);
                    contact.normalOnB = -contact.normalOnB;
                }
                const auto end = pairs.begin() + static_cast<std::ptrdiff_t>(pairCount);
                auto it = std::find_if(pairs.begin(), end, [&](const PendingPair& p) { return p.ka == ka && p.kb == kb; });
                if (it == end) {
                    if (pairCount == pairs.size()) pairs.emplace_back();
                    PendingPair& fresh = pairs[pairCount++];
                    fresh.ka = ka;
                    fresh.kb = kb;
                    fresh.a = Ref<Collider>(a);
                    fresh.b = Ref<Collider>(b);
                    fresh.contacts.clear();
                    it = pairs.begin() + static_cast<std::ptrdiff_t>(pairCount - 1);
                }
                it->contacts.push_back(contact);
            }
        }
        std::vector<std::pair<uint64_t, uint64_t>>& sorted = nowScratch;
        sorted.clear();
        for (std::size_t i = 0; i < pairCount; ++i) sorted.emplace_back(pairs[i].ka, pairs[i].kb);
        std::sort(sorted.begin(), sorted.end());
        std::vector<const PendingPair*>& fresh = freshScratch;
        fresh.clear();
        for (std::size_t i = 0; i < pairCount; ++i) {
            const PendingPair& p = pairs[i];
            if (!std::binary_search(touching.begin(), touching.end(), std::make_pair(p.ka, p.kb))) fresh.push_back(&p);
        }
        touching.swap(sorted);

        // Bodies' velocities are read before delivery: handlers may change them.
        events.clear();
        for (const PendingPair* p : fresh) {
            Collider* a = p->a.get();
            Collider* b = p->b.get();
            if (a == nullptr || b == nullptr) continue;
            const bool trigger = a->isTrigger() || b->isTrigger();
            const Vec3 va = PreStepVelocity(a), vb = PreStepVelocity(b);
            for (int side = 0; side < 2; ++side) {
                Collider* self = side == 0 ? a : b;
                Collider* other = side == 0 ? b : a;
                Collision col;
                col.collider = other;
                col.rigidbody = other->attachedRigidbody();
                col.gameObject = &other->gameObject();
                col.relativeVelocity = side == 0 ? va - vb : vb - va;
                for (const PendingContact& c : p->contacts) {
                    if (col.contactCount >= Collision::kMaxContacts) break;
                    ContactPoint& cp = col.contacts[static_cast<std::size_t>(col.contactCount++)];
                    cp.point = side == 0 ? c.onB : c.onA;
                    cp.normal = side == 0 ? c.normalOnB : -c.normalOnB;
                    cp.separation = c.distance;
                    cp.thisCollider = self;
                    cp.otherCollider = other;
                }
                events.push_back(Event{self, other, std::move(col), trigger});
            }
        }
        for (Event& e : events) Deliver(e.receiver, e.other, e.collision, e.trigger);
    }

    void Deliver(const Ref<Collider>& receiverRef, const Ref<Collider>& otherRef, const Collision& col, bool trigger) {
        Collider* receiver = receiverRef.get();
        if (receiver == nullptr || otherRef.get() == nullptr) return;
        GameObject* targets[2] = {&receiver->gameObject(), nullptr};
        std::size_t targetCount = 1;
        if (Rigidbody* rb = receiver->attachedRigidbody(); rb != nullptr && &rb->gameObject() != targets[0]) {
            targets[targetCount++] = &rb->gameObject();
        }
        for (std::size_t t = 0; t < targetCount; ++t) {
            GameObject* go = targets[t];
            const Ref<GameObject> goRef(go);
            std::vector<Ref<Component>>& list = deliverScratch;
            list.clear();
            for (const auto& c : go->components()) list.emplace_back(c.get());
            for (const Ref<Component>& ref : list) {
                Component* c = ref.get();
                Collider* other = otherRef.get();
                if (c == nullptr || other == nullptr || goRef.get() == nullptr) break;
                if (!c->isActiveAndEnabled()) continue;
                if (trigger) {
                    c->OnTriggerEnter(*other);
                } else {
                    c->OnCollisionEnter(col);
                }
            }
        }
    }
};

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
    if (!g_world->impl_) g_world->impl_ = std::make_unique<Impl>();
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
    m.stepping = true;
    Sync();
    for (BodyState* b : m.bodies) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
    // Exactly one step of dt: no sub-steps, no interpolation.
    m.world.stepSimulation(dt, 0, dt);
    m.WriteBack();
    m.CollectAndDeliver();
    m.retired.clear();
    m.stepping = false;
    if (g_refs <= 0) impl_.reset();
}

void World::Sync() { impl_->Sync(); }

void World::SetGravity(const Vec3& g) {
    impl_->world.setGravity(ToBt(g));
    for (BodyState* b : impl_->bodies) impl_->ApplyGravity(*b);
}

int World::CollisionObjectCount() const { return impl_->world.getNumCollisionObjects(); }
int World::ConstraintCount() const { return impl_->world.getNumConstraints(); }

namespace {

// Nearest hit that passes the layer mask and the trigger rule, per collider of a compound.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    int mask = Physics::DefaultRaycastLayers;
    bool hitTriggers = false;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const auto* proxy = static_cast<const Proxy*>(r.m_collisionObject->getUserPointer());
        if (proxy == nullptr) return m_closestHitFraction;
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = proxy->At(index);
        if (c == nullptr || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (((mask >> c->gameObject().layer()) & 1) == 0) return m_closestHitFraction;
        if (c->isTrigger() && !hitTriggers) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

bool World::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    hit = RaycastHit{};
    if (!(maxDistance > 0.f) || glm::length(ray.direction) <= 0.f) return false;
    Sync();
    const Vec3 dir = glm::normalize(ray.direction);
    auto cast = [&](float length, RayCallback& cb) {
        cb.mask = layerMask;
        cb.hitTriggers = hitTriggers;
        impl_->world.rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * length), cb);
        return cb.collider != nullptr;
    };
    float length = std::min(maxDistance, kLongRay);
    RayCallback cb;
    if (!cast(length, cb)) return false;
    float distance = cb.m_closestHitFraction * length;
    if (length > 100.f) {
        // A long ray measures coarsely; cast again just past the hit for a precise point.
        const float shorter = std::min(length, distance * 1.01f + 0.1f);
        RayCallback fine;
        if (cast(shorter, fine)) {
            cb = fine;
            length = shorter;
            distance = fine.m_closestHitFraction * length;
        }
    }
    hit.collider = cb.collider;
    hit.rigidbody = cb.collider->attachedRigidbody();
    hit.distance = distance;
    hit.point = ray.origin + dir * distance;
    hit.normal = glm::length(FromBt(cb.normal)) > 0.f ? glm::normalize(FromBt(cb.normal)) : Vec3(0.f);
    return true;
}

// --- component state

void World::EnsureState(Rigidbody& rb) {
    if (rb.state_ != nullptr) return;
    World& w = Acquire();
    auto* s = new BodyState();
    s->owner = &rb;
    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &s->empty, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    s->body = std::make_unique<btRigidBody>(info);
    s->proxy.body = &rb;
    s->body->setUserPointer(&s->proxy);
    rb.state_ = s;
    w.impl_->ApplyProps(*s);
}

void World::EnsureState(Collider& c) {
    if (c.state_ != nullptr) return;
    Acquire();
    auto* s = new ColliderState();
    s->owner = &c;
    c.state_ = s;
}

void World::EnsureState(Joint& j) {
    if (j.state_ != nullptr) return;
    Acquire();
    auto* s = new JointState();
    s->owner = &j;
    j.state_ = s;
}

void World::DestroyState(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s == nullptr) return;
    Impl& m = *g_world->impl_;
    m.DropConstraintsOf(s->body.get());
    m.RemoveBodyFromWorld(*s);
    EraseValue(m.bodies, s);
    for (ColliderState* c : m.colliders) {
        if (c->body == s) c->body = nullptr;
    }
    m.structureDirty = true;
    rb.state_ = nullptr;
    delete s;
    Release();
}

void World::DestroyState(Collider& c) {
    ColliderState* s = c.state_;
    if (s == nullptr) return;
    Impl& m = *g_world->impl_;
    EraseValue(m.colliders, s);
    m.RemoveStandalone(*s);
    m.DetachFromBody(*s);
    m.structureDirty = true;
    c.state_ = nullptr;
    delete s;
    Release();
}

void World::DestroyState(Joint& j) {
    JointState* s = j.state_;
    if (s == nullptr) return;
    Impl& m = *g_world->impl_;
    m.DropConstraint(*s);
    EraseValue(m.joints, s);
    j.state_ = nullptr;
    delete s;
    Release();
}

void World::BodyEnabled(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->bodies.push_back(s);
    impl_->structureDirty = true;
}

void World::BodyDisabled(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    impl_->DropConstraintsOf(s->body.get());
    impl_->RemoveBodyFromWorld(*s);
    EraseValue(impl_->bodies, s);
    impl_->structureDirty = true;
}

void World::ApplyBodyProps(Rigidbody& rb, bool kinematicChanged) {
    BodyState* s = rb.state_;
    const bool wasIn = s->inWorld;
    impl_->RemoveBodyFromWorld(*s);
    impl_->ApplyProps(*s);
    if (kinematicChanged) {
        // Handed over (or taken back) where the Transform is now, at rest.
        impl_->PlaceFromTransform(*s, true);
        s->body->setLinearVelocity(btVector3(0, 0, 0));
        s->body->setAngularVelocity(btVector3(0, 0, 0));
        s->body->clearForces();
    }
    if (wasIn) impl_->AddBodyToWorld(*s);
}

void World::ColliderEnabled(Collider& c) {
    ColliderState* s = c.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->colliders.push_back(s);
    impl_->structureDirty = true;
}

void World::ColliderDisabled(Collider& c) {
    ColliderState* s = c.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    EraseValue(impl_->colliders, s);
    impl_->RemoveStandalone(*s);
    impl_->DetachFromBody(*s);
    impl_->structureDirty = true;
}

void World::ColliderChanged(Collider& c) {
    ColliderState* s = c.state_;
    s->shapeDirty = true;
    impl_->structureDirty = true;
}

void World::JointEnabled(Joint& j) {
    JointState* s = j.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->joints.push_back(s);
}

void World::JointDisabled(Joint& j) {
    JointState* s = j.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    impl_->DropConstraint(*s);
    EraseValue(impl_->joints, s);
}

Vec3 World::Velocity(const Rigidbody& rb) const { return FromBt(rb.state_->body->getLinearVelocity()); }

void World::SetVelocity(Rigidbody& rb, const Vec3& v) {
    if (rb.isKinematic()) return;
    rb.state_->body->setLinearVelocity(ToBt(v));
    rb.state_->body->activate(true);
}

Vec3 World::AngularVelocity(const Rigidbody& rb) const { return FromBt(rb.state_->body->getAngularVelocity()); }

void World::SetAngularVelocity(Rigidbody& rb, const Vec3& w) {
    if (rb.isKinematic()) return;
    rb.state_->body->setAngularVelocity(ToBt(w));
    rb.state_->body->activate(true);
}

void World::AddForce(Rigidbody& rb, const Vec3& f, ForceMode mode) {
    if (rb.isKinematic()) return;
    btRigidBody& body = *rb.state_->body;
    const float mass = std::max(rb.mass(), 1e-4f);
    switch (mode) {
        case ForceMode::Force: body.applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: body.applyCentralForce(ToBt(f * mass)); break;
        case ForceMode::Impulse: body.applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f)); break;
    }
    body.activate(true);
}

void World::AddTorque(Rigidbody& rb, const Vec3& t, ForceMode mode) {
    if (rb.isKinematic()) return;
    btRigidBody& body = *rb.state_->body;
    switch (mode) {
        case ForceMode::Force: body.applyTorque(ToBt(t)); break;
        case ForceMode::Acceleration: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * ToBt(t)); break;
        case ForceMode::Impulse: body.applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + ToBt(t)); break;
    }
    body.activate(true);
}

Vec3 World::BodyPosition(const Rigidbody& rb) const {
    const BodyState& s = *rb.state_;
    if (!s.inWorld) return rb.transform().position();
    return (Pose::From(s.body->getWorldTransform()) * s.offset.Inverse()).p;
}

Quat World::BodyRotation(const Rigidbody& rb) const {
    const BodyState& s = *rb.state_;
    if (!s.inWorld) return rb.transform().rotation();
    return glm::normalize((Pose::From(s.body->getWorldTransform()) * s.offset.Inverse()).q);
}

bool World::IsSleeping(const Rigidbody& rb) const { return rb.state_->body->getActivationState() == ISLAND_SLEEPING; }

void World::WakeUp(Rigidbody& rb) { rb.state_->body->activate(true); }

}  // namespace physics_detail

// --- Physics (queries and settings)

using physics_detail::World;

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    World* w = World::Instance();
    if (w == nullptr) {
        hit = RaycastHit{};
        return false;
    }
    const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                             (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    return w->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

Vec3 Physics::gravity() { return g_gravity; }

void Physics::SetGravity(const Vec3& g) {
    g_gravity = g;
    if (World* w = World::Instance()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("Physics::IgnoreLayerCollision: layer numbers must be between 0 and 31.");
        return;
    }
    auto set = [&](int x, int y) {
        uint32_t& bits = g_layerIgnore[static_cast<std::size_t>(x)];
        bits = ignore ? (bits | (1u << y)) : (bits & ~(1u << y));
    };
    set(a, b);
    set(b, a);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) { return LayersIgnore(a, b); }

void Physics::Simulate(float dt) {
    if (World* w = World::Instance()) w->FixedStep(dt);
}

bool Physics::WorldExists() { return World::Instance() != nullptr; }
int Physics::CollisionObjectCount() { return World::Instance() ? World::Instance()->CollisionObjectCount() : 0; }
int Physics::ConstraintCount() { return World::Instance() ? World::Instance()->ConstraintCount() : 0; }

}  // namespace eng
