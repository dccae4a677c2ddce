// Raycasts against the world's colliders.
#include <algorithm>

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/ExactRay.h"
#include "platform/physics/PhysicsTrace.h"

namespace eng {
namespace physics_detail {
namespace {

// Rays with no length limit are cast this far.
constexpr float kLongRay = 1.0e5f;

// Nearest hit that passes the layer mask and the trigger rule, per collider of a compound.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    int mask = Physics::DefaultRaycastLayers;
    bool hitTriggers = false;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    // Bullet's own group filter is bypassed, since the layer belongs to the single collider and is
    // known only once addSingleResult has found which part of the compound was hit.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const auto* proxy = static_cast<const Proxy*>(r.m_collisionObject->getUserPointer());
        if (proxy == nullptr) return m_closestHitFraction;
        // The part's number arrives in m_triangleIndex; a hit without shape info passes -1 to At.
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = proxy->At(index);
        // Returning the unchanged fraction rejects a hit without shortening the ray, so a collider
        // behind it can still be found. At equal fractions the first one accepted stays.
        if (c == nullptr || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // The layer number picks a bit of the mask: layer 8 passes when the mask has 0x100 set.
        if (((mask >> c->gameObject().layer()) & 1) == 0) return m_closestHitFraction;
        if (c->isTrigger() && !hitTriggers) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        // A normal given in the object's own space is turned by its rotation, so the field holds a
        // world direction either way.
        normal =
            normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

bool World::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    // Cleared before the first return, so a miss never leaves an earlier hit's values with the
    // caller.
    hit = RaycastHit{};
    // Written as a negation so that a NaN distance is refused too.
    if (!(maxDistance > 0.f) || glm::length(ray.direction) <= 0.f) return false;
    physics_trace::Observer* const watch = physics_trace::g_observer;
    // The destructor pairs Enter with Leave on each later return, including those taken before the
    // ray is cast.
    struct Watched {
        physics_trace::Observer* o;
        ~Watched() {
            if (o) o->Leave();
        }
    } watched{watch};
    if (watch) watch->Enter();
    // Must come before the bounds are read and the ray is cast, or both would see the scene as it
    // was before the latest Transform and collider changes.
    Sync();
    const Vec3 dir = glm::normalize(ray.direction);
    // Nothing lies outside the world's bounds (a metre added for rounding): the ray ends where it
    // leaves them, which keeps the broadphase walk short and the fraction precise.
    float length = std::min(maxDistance, kLongRay);
    const btVector3 from = ToBt(ray.origin);
    btVector3 lo, hi;
    impl_->broadphase.getBroadphaseAabb(lo, hi);
    lo -= btVector3(1, 1, 1);
    hi += btVector3(1, 1, 1);
    // A negative result means there is nothing to test; otherwise it is the share of the segment
    // to keep. With a length of 1000 and an exit of 0.05, the ray is cast 50 long.
    const btScalar exit = SegmentExit(from, ToBt(ray.origin + dir * length), lo, hi);
    if (exit < 0) return false;
    length *= exit;
    if (!(length > 0.f)) return false;
    const Vec3 to = ray.origin + dir * length;
    RayCallback cb;
    cb.mask = layerMask;
    cb.hitTriggers = hitTriggers;
    if (watch) watch->BeforeRay(impl_->world, &ray.origin.x, &to.x, layerMask, hitTriggers);
    ExactRayTest(impl_->world, from, ToBt(to), cb);
    if (watch) watch->AfterRay(cb.m_collisionObject, cb.m_closestHitFraction);
    if (cb.collider == nullptr) return false;
    // The fraction refers to the shortened ray, not to maxDistance: 0.5 on a ray cut to 50 gives a
    // distance of 25.
    const float distance = cb.m_closestHitFraction * length;
    hit.collider = cb.collider;
    hit.rigidbody = cb.collider->attachedRigidbody();
    hit.distance = distance;
    hit.point = ray.origin + dir * distance;
    // A zero normal is passed on as zero, because normalising it would divide by zero.
    hit.normal = glm::length(FromBt(cb.normal)) > 0.f ? glm::normalize(FromBt(cb.normal)) : Vec3(0.f);
    return true;
}

}  // namespace physics_detail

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
    // An explicit Collide wins over the global switch, which counts only for UseGlobal.
    const bool hitTriggers =
        triggers == QueryTriggerInteraction::Collide || (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    return w->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

}  // namespace eng
