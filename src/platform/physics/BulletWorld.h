#pragma once
// The Bullet side of the physics module, shared by its parts: the world (PhysicsWorld.cpp: its
// lifetime and the fixed step; PhysicsBodies.cpp: its shapes, bodies and joints; PhysicsSync.cpp:
// Bullet kept in step with the components), its contacts (Contacts.cpp) and its queries
// (Queries.cpp). Internal: only the physics module's own files include it, and
// only they talk to Bullet.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng::physics_detail {

// Settings that outlive the world (the project's physics settings, PhysicsSettings.cpp).
extern Vec3 g_gravity;
extern std::array<uint32_t, 32> g_layerIgnore;  // bit b of entry a: layers a and b pass through

inline bool LayersIgnore(int a, int b) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (g_layerIgnore[static_cast<std::size_t>(a)] >> b) & 1u;
}

// The library's small allocations come from kept blocks from here on (BulletMemory.cpp).
void UseBulletPool();

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct Pose {
    Vec3 p{0.f};
    Quat q{1.f, 0.f, 0.f, 0.f};
    Pose operator*(const Pose& o) const { return {p + q * o.p, q * o.q}; }
    Pose Inverse() const {
        const Quat iq = glm::inverse(q);
        return {iq * -p, iq};
    }
    btTransform ToBt() const { return btTransform(physics_detail::ToBt(glm::normalize(q)), physics_detail::ToBt(p)); }
    static Pose From(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }
};

inline Pose PoseOf(const Transform& t) { return {t.position(), t.rotation()}; }

// The same bits (so -0 and 0 differ, and a NaN equals itself): a pose that passes would hand
// Bullet exactly the numbers it already has.
inline bool SamePose(const Pose& a, const Pose& b) {
    static_assert(sizeof(Pose) == 7 * sizeof(float));
    return SameBits(a, b);
}

inline uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// What a Bullet collision object stands for: the body it belongs to (null when static) and the
// colliders its shape is made of, in child order.
struct Proxy {
    Rigidbody* body = nullptr;
    std::vector<Collider*> colliders;
    bool compound = false;

    Collider* At(int index) const {
        if (colliders.empty()) return nullptr;
        if (compound && index >= 0 && index < static_cast<int>(colliders.size()))
            return colliders[static_cast<std::size_t>(index)];
        return colliders.front();
    }
    int Layer() const {
        if (body != nullptr) return body->gameObject().layer();
        return colliders.empty() ? 0 : colliders.front()->gameObject().layer();
    }
};

// A collision object's user index holds its update revision when its bounds were last computed
// (an unmoved static or kinematic object keeps the bounds it has): the bounds pass then reads
// nothing but the object itself. No revision is negative.
constexpr int kBoundsNeverKept = -1;

struct BodyState {
    Rigidbody* owner = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    Pose offset;  // the Bullet body's frame in the Transform's frame
    // The offset's inverse, worked out again only when the offset is no longer the one it was
    // worked out from (the write-back reads it for every moving body after every step).
    const Pose& OffsetInverse() const {
        if (!offsetInverted || !SamePose(offset, invertedOffset)) {
            offsetInverse = offset.Inverse();
            invertedOffset = offset;
            offsetInverted = true;
        }
        return offsetInverse;
    }
    mutable Pose offsetInverse;
    mutable Pose invertedOffset;
    mutable bool offsetInverted = false;
    Proxy proxy;
    bool registered = false;
    bool inWorld = false;
    bool placed = false;  // pose taken from the Transform at least once
    Vec3 lastPos{0.f};
    Quat lastRot{1.f, 0.f, 0.f, 0.f};
    Vec3 preStepVelocity{0.f};
    uint32_t lastChanges = 0;  // the Transform's change count when lastPos and lastRot were read
    // A kinematic body's pose and its parts' poses as last handed to Bullet (FollowParts), with
    // the change counts of the Transforms they were read from.
    Pose followedPose;
    uint32_t followedChanges = 0;
    std::vector<Pose> followedParts;
    std::vector<uint32_t> followedPartChanges;
    bool followed = false;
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
    Pose placedPose;  // the standalone object's pose as last handed to Bullet
    // The Transform's change counts when the pose and the scale were last read.
    uint32_t placedChanges = 0;
    bool placedKnown = false;
    uint32_t scaleChanges = 0;
    bool scaleKnown = false;
};

struct JointState {
    Joint* owner = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    bool registered = false;
};

// Layers, enabled flags and "two static things never meet", checked for every pair and every
// swept test, so that a change of layer or flag applies at once (Contacts.cpp).
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// A touching pair of this step, as the contacts collect it.
struct PendingContact {
    Vec3 onA, onB, normalOnB;
    float distance;
};

struct PendingPair {
    uint64_t ka, kb;
    Ref<Collider> a, b;
    std::vector<PendingContact> contacts;
};

// The library's pools of contact manifolds and pair algorithms. Its default of 4,096 of each
// (some 4 MB, every page of it written as the world is made, and a world is made for every
// scene) is far beyond a duel's needs: forty levels of the bot never use more than 90 of
// either. Only memory is sized here: a pool that runs out falls back on the allocator.
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

struct World::Impl {
    btDefaultCollisionConfiguration config{CollisionPools()};
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<BodyState*> bodies;  // registered, in order of enabling
    std::vector<ColliderState*> colliders;
    std::vector<JointState*> joints;
    std::vector<std::pair<uint64_t, uint64_t>> touching;     // sorted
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
    // Every registered body by its depth in the hierarchy, parents first and otherwise in the
    // order of enabling: the write-back's order, sorted again only when the bodies or the
    // hierarchy changed (bodiesRevision, Transform::HierarchyRevision).
    std::vector<std::pair<int, BodyState*>> writeOrder;
    uint64_t bodiesRevision = 0;
    uint64_t writeOrderBodies = ~uint64_t{0};
    uint64_t writeOrderHierarchy = ~uint64_t{0};
    std::vector<PendingPair> pairs;  // the first pairCount are this step's
    std::size_t pairCount = 0;
    std::vector<std::pair<uint64_t, uint64_t>> nowScratch;
    std::vector<const PendingPair*> freshScratch;
    std::vector<Event> events;
    std::vector<Ref<Component>> deliverScratch;
    bool stepping = false;

    Impl();
    ~Impl();

    // --- the world (PhysicsWorld.cpp)

    // The nearest enabled Rigidbody at or above the collider that the world already knows.
    static Rigidbody* FindAttachedBody(const Collider& c);

    // joints
    void DropConstraint(JointState& j);
    void DropConstraintsOf(btRigidBody* body);
    void BuildConstraint(JointState& j);

    // bodies
    void RemoveBodyFromWorld(BodyState& b);
    void AddBodyToWorld(BodyState& b);
    void ApplyGravity(BodyState& b);
    void PlaceFromTransform(BodyState& b, bool resetInterpolation);
    // Mass, kinematic flag, damping, gravity and swept-sphere settings.
    void ApplyProps(BodyState& b);
    void RebuildBody(BodyState& b);

    // colliders
    void RemoveStandalone(ColliderState& c);
    void AddStandalone(ColliderState& c, Rigidbody* reportBody);
    void DetachFromBody(ColliderState& c);

    // the per-step synchronisation
    void SyncStructure();
    // A kinematic body's colliders may sit on child objects that an animation moves.
    // Returns whether the body's own Bullet pose must be set again.
    bool FollowParts(BodyState& b);
    void SyncPoses();
    void Sync();
    // Bullet's bounds brought up to date: computed again for what moved, kept for what did not.
    void UpdateBounds();
    void WriteBack();

    // --- contacts (Contacts.cpp)

    Vec3 PreStepVelocity(const Collider* c) const;
    void CollectAndDeliver();
    void Deliver(const Ref<Collider>& receiverRef, const Ref<Collider>& otherRef, const Collision& col, bool trigger);
};

// Where a collider sits in the world: its object's pose with the collider's centre.
inline Pose ColliderPose(const Collider& c) {
    const Transform& t = c.transform();
    return {t.position() + t.rotation() * (c.center() * t.lossyScale()), t.rotation()};
}

// The library's shape for a collider at a scale (PhysicsBodies.cpp).
std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& scale);

}  // namespace eng::physics_detail
