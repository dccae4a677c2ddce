#pragma once
// Scene queries and world settings. The physics world itself is created when the first physics
// component appears and torn down when the last one goes (a scene reload or Engine::Reset), so
// content never has to set it up; it steps once per engine fixed step by exactly that step.
#include <limits>

#include "platform/math/Math.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Ray.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;

    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

class Physics {
public:
    static constexpr int AllLayers = ~0;
    // Every layer but the ignore-raycast layer.
    static constexpr int DefaultRaycastLayers = ~(1 << Layers::IgnoreRaycast);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Nearest hit along the ray within maxDistance on the layers of layerMask. Fills `hit` and
    // returns true, or clears `hit` and returns false.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Whether queries hit trigger colliders when they ask for UseGlobal.
    static inline bool queriesHitTriggers = false;

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);

    // Colliders on layers a and b pass through each other (collisions and triggers).
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    // Steps the world by dt now, as the engine's fixed step does (tools and tests).
    static void Simulate(float dt);

    // Diagnostics: whether the world exists and how many collision objects are in it.
    static bool WorldExists();
    static int CollisionObjectCount();
    static int ConstraintCount();
};

}  // namespace eng
