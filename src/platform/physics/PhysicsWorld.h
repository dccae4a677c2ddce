#pragma once
// The physics world as an engine system. Internal to the physics module: components talk to
// it, game code uses Physics.h. It exists while any physics component exists.
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace eng {
class Joint;
}

namespace eng::physics_detail {

class World final : public EngineSystem {
public:
    // The world, or null when no physics component exists.
    static World* Instance();

    ~World() override;
    void FixedStep(float dt) override;

    // Brings the Bullet side up to date with the scene (shapes, attachments, poses, joints).
    void Sync();
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers);
    void SetGravity(const Vec3& g);
    int CollisionObjectCount() const;
    int ConstraintCount() const;
    // The packed records that the syncs and steps walk hold what the world holds now (or are
    // to be made again before their next use); and how often they were made. For the tests.
    bool PackedRecordsCurrent() const;
    uint64_t PackedRecordsMade() const;

    // Component side.
    static void EnsureState(Rigidbody& rb);
    static void EnsureState(Collider& c);
    static void EnsureState(Joint& j);
    static void DestroyState(Rigidbody& rb);
    static void DestroyState(Collider& c);
    static void DestroyState(Joint& j);

    void BodyEnabled(Rigidbody& rb);
    void BodyDisabled(Rigidbody& rb);
    void ApplyBodyProps(Rigidbody& rb, bool kinematicChanged);
    void ColliderEnabled(Collider& c);
    void ColliderDisabled(Collider& c);
    void ColliderChanged(Collider& c);
    void JointEnabled(Joint& j);
    void JointDisabled(Joint& j);

    Vec3 Velocity(const Rigidbody& rb) const;
    void SetVelocity(Rigidbody& rb, const Vec3& v);
    Vec3 AngularVelocity(const Rigidbody& rb) const;
    void SetAngularVelocity(Rigidbody& rb, const Vec3& w);
    void AddForce(Rigidbody& rb, const Vec3& f, ForceMode mode);
    void AddTorque(Rigidbody& rb, const Vec3& t, ForceMode mode);
    Vec3 BodyPosition(const Rigidbody& rb) const;
    Quat BodyRotation(const Rigidbody& rb) const;
    bool IsSleeping(const Rigidbody& rb) const;
    void WakeUp(Rigidbody& rb);

    struct Impl;

private:
    World();
    static World& Acquire();
    static void Release();

    std::unique_ptr<Impl> impl_;
};

}  // namespace eng::physics_detail
