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

#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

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
    // The object whose layer decides what this one meets (the body's, else the collider's): kept
    // here because the pair filter asks for it for every pair of every step.
    const GameObject* layerOwner = nullptr;

    // Assigned into the kept list, so that a body rebuilt in play allocates nothing.
    void Set(Rigidbody* b, const std::vector<Collider*>& parts) {
        colliders = parts;
        Own(b);
    }
    void Set(Rigidbody* b, Collider* only) {
        colliders.assign(1, only);
        Own(b);
    }
    void Own(Rigidbody* b) {
        body = b;
        compound = colliders.size() > 1;
        layerOwner = body != nullptr ? &body->gameObject() : colliders.empty() ? nullptr : &colliders.front()->gameObject();
    }

    Collider* At(int index) const {
        if (colliders.empty()) return nullptr;
        if (compound && index >= 0 && index < static_cast<int>(colliders.size()))
            return colliders[static_cast<std::size_t>(index)];
        return colliders.front();
    }
    int Layer() const { return layerOwner != nullptr ? layerOwner->layer() : 0; }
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
    // A kinematic body's pose and its parts' poses as last handed to Bullet (FollowParts). The
    // change counts they were read at are kept in the body's packed record (BodySlot).
    Pose followedPose;
    std::vector<Pose> followedParts;
    bool followed = false;
    int slot = -1;  // its record in World::Impl::bodySlots while those are current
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
};

// The packed records that every sync and step walks, one small record per body, collider and
// collision object, laid out in arrays so that a pass touches the record and, only where its
// change count moved, the Transform. They are made again from the states above whenever
// anything they hold changes (World::Impl::layoutRevision): a body or collider that comes or
// goes, a body put in or out of the world, made kinematic or rebuilt, an object added to or
// removed from the library's world, a Transform given another parent. A remade record forgets
// the change counts it kept, so the next pass reads its Transform once more: the counts only
// spare reads whose result is already known, and dropping them changes no outcome.
struct ChangeSeen {
    uint32_t changes = 0;
    bool known = false;
    bool Same(const Transform& t) const { return known && t.changes() == changes; }
    void Saw(const Transform& t) {
        changes = t.changes();
        known = true;
    }
};

struct ColliderSlot {
    ColliderState* state = nullptr;
    const Transform* t = nullptr;
    btCollisionObject* object = nullptr;  // when standing alone
    ChangeSeen scale;                     // when the scale was compared with the shape's
    ChangeSeen placed;                    // when the standalone object's pose was read
};

struct BodySlot {
    BodyState* state = nullptr;
    Transform* t = nullptr;
    btRigidBody* body = nullptr;
    bool inWorld = false;
    bool kinematic = false;
    bool placed = false;
    bool followKnown = false;  // FollowParts has run since the record was made
    ChangeSeen seen;           // dynamic: lastPos and lastRot; kinematic: followedPose
    uint32_t firstPart = 0;    // a kinematic body's parts in partSlots
    uint32_t partCount = 0;
    Vec3 preStepVelocity{0.f};
};

struct PartSlot {
    const Collider* collider = nullptr;
    const Transform* t = nullptr;
    ChangeSeen seen;
};

// A dynamic body in the world, in the write-back's order (parents first).
struct WriteSlot {
    BodyState* state = nullptr;
    btRigidBody* body = nullptr;
    Transform* t = nullptr;
    uint32_t bodySlot = 0;
    Pose offsetInverse;
};

// A collision object of the library's world, in the world's order (the bounds pass's).
struct ObjectSlot {
    btCollisionObject* object = nullptr;
    btBroadphaseProxy* handle = nullptr;
    bool dynamic = false;
    bool isStatic = false;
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
    bool jointsPending = false;                              // a registered joint may still wait for its constraint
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
    // The packed records (see ColliderSlot), current while packedRevision and packedHierarchy
    // equal layoutRevision and Transform::HierarchyRevision().
    std::vector<ColliderSlot> colliderSlots;  // the registered colliders, in order of enabling
    std::vector<BodySlot> bodySlots;          // the registered bodies, in order of enabling
    std::vector<PartSlot> partSlots;
    std::vector<WriteSlot> writeSlots;
    std::vector<ObjectSlot> objectSlots;
    std::vector<BodySlot> oldBodySlots;
    std::vector<std::pair<int, uint32_t>> depthScratch;
    uint64_t layoutRevision = 0;
    uint64_t packedRevision = ~uint64_t{0};
    uint64_t packedHierarchy = ~uint64_t{0};
    uint64_t packings = 0;  // how many times the records were made (the tests watch it)
    void LayoutChanged() { ++layoutRevision; }
    void EnsurePacked() {
        if (packedRevision != layoutRevision || packedHierarchy != Transform::HierarchyRevision()) Pack();
    }
    void Pack();
    // Whether the records are those that Pack would make now (for the tests).
    bool PackedIsCurrent() const;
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
    bool FollowParts(BodySlot& s);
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
