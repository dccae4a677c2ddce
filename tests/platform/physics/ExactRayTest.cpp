/*
 * Casts rays at spheres, boxes, capsules and a compound and compares distance, normal and child
 * index with values worked out by hand. These tests build a small collision world and pass
 * ExactRayTest a callback that keeps the nearest hit. Hits come back as fractions of the segment,
 * so they are multiplied by its length before comparing. Another test takes the library's slower
 * cast as its reference, SegmentExit is checked on its own, and the last test goes through the
 * engine's Raycast with a loaded scene.
 */
#include "platform/physics/ExactRay.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"

using eng::physics_detail::ExactRayTest;
using eng::physics_detail::SegmentExit;

namespace {

// A bare collision world of the library's own, with a handful of shapes in it.
struct Stage {
    // The configuration, dispatcher and broadphase are declared ahead of the world and so
    // destroyed after it, as it keeps pointers to them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    ~Stage() {
        // The objects are declared last and so freed first; the world holds plain pointers to them
        // and has to let go of them before that.
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    template <class S, class... A>
    S* Shape(A&&... a) {
        // The stage owns the shape. The returned pointer can go into an object or a compound and
        // lasts as long as the stage.
        shapes.push_back(std::make_unique<S>(std::forward<A>(a)...));
        return static_cast<S*>(shapes.back().get());
    }
    btCollisionObject* Add(btCollisionShape* shape, const btTransform& at) {
        objects.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject* o = objects.back().get();
        o->setCollisionShape(shape);
        // The transform is set before the object is added, because the world computes the object's
        // bounding box from it at that point.
        o->setWorldTransform(at);
        world.addCollisionObject(o);
        return o;
    }
};

btTransform At(const btVector3& p, const btQuaternion& q = btQuaternion::getIdentity()) { return btTransform(q, p); }

// The nearest hit with the child it struck.
struct Nearest final : btCollisionWorld::ClosestRayResultCallback {
    // Stays -2 until something is struck, is -1 for a hit without shape details, and otherwise
    // holds the child's index in its compound.
    int child = -2;
    // The base class uses the end points only to work out its hit point, which is therefore
    // meaningless here; the tests read the fraction and the normal.
    Nearest() : ClosestRayResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool worldNormal) override {
        // Overwritten at every report, so it names the nearest child only as long as no report is
        // farther than the closest one so far, which the base class also assumes.
        child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, worldNormal);
    }
};

struct ShapeCase {
    const char* what;
    btVector3 from, dir;
    float distance;  // < 0: no hit
    btVector3 normal;
};

TEST(ExactRay, EachShapeIsStruckWhereItsSurfaceIs) {
    Stage s;
    const btQuaternion quarterY(btVector3(0, 1, 0), SIMD_HALF_PI);
    // A ray at y = 0.3 meets this sphere sqrt(0.5^2 - 0.3^2) = 0.4 before its centre, which gives
    // the distance 9.6 and the normal (0, 0.3, -0.4) / 0.5 = (0, 0.6, -0.8) expected below.
    s.Add(s.Shape<btSphereShape>(0.5f), At({0, 0, 10}));
    s.Add(s.Shape<btBoxShape>(btVector3(1, 2, 0.5f)), At({10, 0, 10}, quarterY));  // 0.5 deep along x, 1 along z
    // The second argument is the length of the straight part alone, so the tip lies 1 / 2 + 0.25 =
    // 0.75 from the centre.
    s.Add(s.Shape<btCapsuleShape>(0.25f, 1.f), At({20, 0, 10}));                   // along y, ends at +-0.75
    s.Add(s.Shape<btCapsuleShapeX>(0.25f, 1.f), At({30, 0, 10}));
    s.Add(s.Shape<btCapsuleShapeZ>(0.25f, 1.f), At({40, 0, 10}));
    const btVector3 z(0, 0, 1);
    // A ray that starts inside a shape does not hit it. The box's side-face case relies on this
    // too: it starts within the sphere at x = 0 and must still reach the box at 10 - 0.5 = 9.5.
    // The slanted ray covers 4.75 in y before it meets the capsule's radius of 0.25, and dividing
    // by the y part of its unit direction turns that into a length along the ray.
    const ShapeCase cases[] = {
        {"sphere, head on", {0, 0, 0}, z, 9.5f, {0, 0, -1}},
        {"sphere, off centre", {0, 0.3f, 0}, z, 10.f - 0.4f, {0, 0.6f, -0.8f}},
        {"sphere, grazed just outside", {0, 0.501f, 0}, z, -1, {}},
        {"sphere, from behind", {0, 0, 20}, -z, 9.5f, {0, 0, 1}},
        {"sphere, pointing away", {0, 0, 0}, -z, -1, {}},
        {"sphere, from inside", {0, 0, 10.2f}, z, -1, {}},
        {"rotated box, front face", {10, 1.5f, 0}, z, 9.f, {0, 0, -1}},
        {"rotated box, side face", {0, 0, 10.2f}, btVector3(1, 0, 0), 9.5f, {-1, 0, 0}},
        {"rotated box, above its top", {10, 2.01f, 0}, z, -1, {}},
        {"rotated box, from inside", {10, 0, 10}, z, -1, {}},
        {"upright capsule, its side", {20, 0, 0}, z, 9.75f, {0, 0, -1}},
        {"upright capsule, its round top", {20, 10, 10}, btVector3(0, -1, 0), 10.f - 0.75f, {0, 1, 0}},
        {"upright capsule, beside its top", {20, 0.9f, 0}, z, -1, {}},
        {"x capsule, along its axis", {25, 0, 10}, btVector3(1, 0, 0), 5.f - 0.75f, {-1, 0, 0}},
        {"x capsule, its side", {30.4f, 0, 0}, z, 9.75f, {0, 0, -1}},
        {"z capsule, its end", {40, 0, 0}, z, 9.25f, {0, 0, -1}},
        {"z capsule, a slanted ray on its side",
         {40, -5, 10},
         btVector3(0, 1, 0.01f).normalized(),
         4.75f / btVector3(0, 1, 0.01f).normalized().y(),
         {0, -1, 0}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same surface must come out at the same distance however long the ray is. At a length
        // of 1e5 a hit at 9.5 is a fraction of only 0.000095, and an error in it is multiplied by
        // 100000.
        for (float length : {20.f, 100.f, 1e3f, 1e5f}) {
            SCOPED_TRACE(length);
            Nearest hit;
            const btVector3 to = c.from + c.dir * length;
            ExactRayTest(s.world, c.from, to, hit);
            if (c.distance < 0) {
                EXPECT_FALSE(hit.hasHit());
                continue;
            }
            ASSERT_TRUE(hit.hasHit());
            EXPECT_NEAR(hit.m_closestHitFraction * length, c.distance, 1e-4f);
            // The dot product of two unit vectors is 1 only when they point the same way.
            EXPECT_NEAR(hit.m_hitNormalWorld.dot(c.normal.normalized()), 1.f, 1e-4f);
            EXPECT_EQ(hit.child, -1);
        }
    }
}

// A fighter-like compound: the part struck is named by its child index, at any ray length.
TEST(ExactRay, ACompoundNamesItsNearestChildAtAnyLength) {
    Stage s;
    auto* body = s.Shape<btCompoundShape>();
    body->addChildShape(At({0, 1.7f, 0}), s.Shape<btSphereShape>(0.12f));                 // 0: head
    body->addChildShape(At({0, 1.2f, 0}), s.Shape<btCapsuleShape>(0.18f, 0.4f));          // 1: spine
    body->addChildShape(At({0.3f, 1.3f, 0.05f}, btQuaternion(btVector3(0, 0, 1), 1.2f)),  // 2: arm
                        s.Shape<btCapsuleShape>(0.05f, 0.3f));
    body->addChildShape(At({0, 1.2f, 0.25f}), s.Shape<btBoxShape>(btVector3(0.2f, 0.2f, 0.05f)));  // 3: armour
    // The half turn about y takes a local point (x, y, z) to (1 - x, y, 11 - z), so the arm's
    // centre lands at x = 0.7 and the armour's at z = 10.75, between the ray's start and the
    // spine.
    s.Add(body, At({1, 0, 11}, btQuaternion(btVector3(0, 1, 0), SIMD_PI)));                        // turned to face the ray
    struct Aim {
        btVector3 at;
        int child;
    };
    // The spine covers y from 0.82 to 1.58 and the armour from 1.0 to 1.4. The aim at y = 0.9
    // therefore passes under the armour and reaches the spine, while the aim at 1.2 is stopped by
    // the armour.
    const Aim aims[] = {{{1, 1.7f, 11}, 0}, {{1, 0.9f, 11}, 1}, {{1, 1.2f, 11}, 3}, {{0.7f, 1.3f, 11}, 2}};
    const btVector3 eye(0.4f, 1.5f, 0);
    for (const Aim& a : aims) {
        SCOPED_TRACE(a.child);
        const btVector3 dir = (a.at - eye).normalized();
        float first = -1;
        for (float length : {20.f, 40.f, 60.f, 100.f, 200.f, 1e3f, 1e4f, 1e5f}) {
            Nearest hit;
            ExactRayTest(s.world, eye, eye + dir * length, hit);
            ASSERT_TRUE(hit.hasHit()) << length;
            EXPECT_EQ(hit.child, a.child) << length;
            const float d = hit.m_closestHitFraction * length;
            // The shortest ray sets the distance that the longer ones are held to.
            if (first < 0) first = d;
            EXPECT_NEAR(d, first, 1e-4f) << length;
        }
    }
}

// Whether the segment hits the object's sphere or x capsule grown by `by` and misses it shrunk by `by`.
bool Grazes(const btCollisionObject& o, const btVector3& from, const btVector3& to, float by) {
    // Each trial gets a stage with one shape in it, so no other shape can take the hit.
    const auto hits = [&](float grow) {
        Stage s;
        const btCollisionShape* shape = o.getCollisionShape();
        if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            s.Add(s.Shape<btSphereShape>(static_cast<const btSphereShape*>(shape)->getRadius() + grow), o.getWorldTransform());
        } else {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            // The half height leaves out the round ends, so doubling it gives the straight part
            // unchanged; growing only the radius moves the whole surface out by the same amount.
            s.Add(s.Shape<btCapsuleShapeX>(c->getRadius() + grow, 2 * c->getHalfHeight()), o.getWorldTransform());
        }
        Nearest hit;
        ExactRayTest(s.world, from, to, hit);
        return hit.hasHit();
    };
    return hits(by) && !hits(-by);
}

// Spheres and capsules are round in the library's own careful (and slow) cast too: on many rays
// both find the same shapes, the careful cast stopping a few millimetres short as it does.
TEST(ExactRay, AgreesWithTheLibrarysCarefulCastOnRoundShapes) {
    Stage s;
    // The fixed seed brings up the same shapes and rays on each run, so the index printed with a
    // failure can be traced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int i = 0; i < 12; ++i) {
        const btVector3 p(4 * u(rng), 2 * u(rng), 10 + 4 * u(rng));
        const btQuaternion q(btVector3(u(rng), u(rng), u(rng) + 0.01f).normalized(), 3 * u(rng));
        // Sphere radii stay within 0.1 to 0.5, capsule radii within 0.1 to 0.3 and straight parts
        // within 0.3 to 1.3, so no size gets down to zero.
        if (i % 2 == 0)
            s.Add(s.Shape<btSphereShape>(0.3f + 0.2f * u(rng)), At(p, q));
        else
            s.Add(s.Shape<btCapsuleShapeX>(0.2f + 0.1f * u(rng), 0.8f + 0.5f * u(rng)), At(p, q));
    }
    int hits = 0, grazes = 0;
    for (int i = 0; i < 2000; ++i) {
        const btVector3 from(3 * u(rng), 2 * u(rng), 0);
        // Aims at a random point in the region where the shapes lie, then makes the segment
        // exactly 30 long, so one factor turns fractions into distances.
        const btVector3 to = from + (btVector3(4 * u(rng), 2 * u(rng), 10 + 4 * u(rng)) - from).normalized() * 30.f;
        Nearest exact;
        ExactRayTest(s.world, from, to, exact);
        btCollisionWorld::ClosestRayResultCallback careful(from, to);
        // Selects the GJK-based convex cast in place of the library's default one.
        careful.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        s.world.rayTest(from, to, careful);
        if (exact.hasHit() != careful.hasHit()) {
            // Only where the ray grazes a shape: it hits the shape made 5 mm larger and misses it
            // made 5 mm smaller.
            const btCollisionObject* o = careful.hasHit() ? careful.m_collisionObject : exact.m_collisionObject;
            EXPECT_TRUE(Grazes(*o, from, to, 5e-3f)) << i;
            ++grazes;
            continue;
        }
        // Both casts missed, which is agreement too, but leaves nothing to measure.
        if (!exact.hasHit()) continue;
        ++hits;
        EXPECT_EQ(exact.m_collisionObject, careful.m_collisionObject) << i;
        EXPECT_NEAR(exact.m_closestHitFraction * 30.f, careful.m_closestHitFraction * 30.f, 1e-2f) << i;
    }
    EXPECT_GT(hits, 100);  // the rays do find the shapes
    // Grazing rays are excused from the comparison, so this cap keeps the excuse from hiding a
    // wider disagreement.
    EXPECT_LT(grazes, 10);
}

TEST(ExactRay, OtherShapesGoToTheLibrarysTest) {
    Stage s;
    s.Add(s.Shape<btCylinderShape>(btVector3(0.5f, 1.f, 0.5f)), At({0, 0, 10}));
    Nearest hit;
    ExactRayTest(s.world, {0, 0, 0}, {0, 0, 20}, hit);
    ASSERT_TRUE(hit.hasHit());
    // The cylinder's front lies at 10 - 0.5 = 9.5; the tolerance is wider than for the exact
    // shapes because the library's cast is iterative.
    EXPECT_NEAR(hit.m_closestHitFraction * 20.f, 9.5f, 1e-2f);
}

struct ExitCase {
    const char* what;
    btVector3 from, to;
    float exit;  // < 0: never inside
};

// Exits are fractions of the segment: from z = 0 to 100 the face at 50 gives 0.5, and from -20 to
// 80 it gives 70 / 100. A segment that ends inside gives 1, and one that never enters gives a
// negative number. In the parallel case x does not change at all, so the x faces must be judged by
// position, since there is no x step to divide by.
TEST(ExactRay, ASegmentLeavesABoxWhereItCrossesItsFaces) {
    const btVector3 lo(-10, -1, -10), hi(10, 5, 50);
    const ExitCase cases[] = {
        {"from inside, out through the far face", {0, 0, 0}, {0, 0, 100}, 0.5f},
        {"from outside, through the box", {0, 0, -20}, {0, 0, 80}, 0.7f},
        {"ends inside", {0, 0, 0}, {0, 0, 10}, 1.f},
        {"misses", {0, 10, 0}, {0, 10, 100}, -1.f},
        {"points away", {0, 0, -20}, {0, 0, -100}, -1.f},
        {"parallel to a face, outside", {20, 0, 0}, {20, 0, 10}, -1.f},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const float exit = SegmentExit(c.from, c.to, lo, hi);
        if (c.exit < 0)
            EXPECT_LT(exit, 0.f);
        else
            EXPECT_NEAR(exit, c.exit, 1e-6f);
    }
}

// Through the engine: an endless ray is as precise as a short one, and one that starts outside
// the world or heads away from it behaves.
TEST(ExactRay, TheEnginesEndlessRayIsPreciseFromAnywhere) {
    // There is no fixture here, so the test resets the engine itself before building its scene and
    // again at the end.
    eng::Engine::Reset();
    eng::SceneManager::RegisterScene("ExactRay", [](eng::Scene& s) {
        eng::GameObject& spine = s.CreateGameObject("Spine_02");
        // The capsule's near side lies at z = 11.24 - 0.15 = 11.09, within a reach of 12 and just
        // beyond one of 11.
        spine.transform().SetPosition({0, 1, 11.24f});
        spine.AddComponent<eng::CapsuleCollider>(0.15f, 0.6f);
        eng::GameObject& ground = s.CreateGameObject("Ground");
        // With a height of 1 the ground's top is at y = 0, so the level rays at y = 1 pass above
        // it and the one from y = 3000 travels exactly 3000.
        ground.transform().SetPosition({0, -0.5f, 30});
        ground.AddComponent<eng::BoxCollider>(eng::Vec3(40, 1, 60));
    });
    eng::SceneManager::LoadScene("ExactRay");
    struct Cast {
        const char* what;
        eng::Vec3 origin, dir;
        float maxDistance;
        const char* expected;
        float distance;
    };
    const Cast casts[] = {
        {"endless", {0, 1, 0}, {0, 0, 1}, eng::Physics::kInfinity, "Spine_02", 11.09f},
        {"short", {0, 1, 0}, {0, 0, 1}, 12.f, "Spine_02", 11.09f},
        {"too short", {0, 1, 0}, {0, 0, 1}, 11.f, nullptr, 0.f},
        {"from far outside the world", {0, 1, -5000}, {0, 0, 1}, eng::Physics::kInfinity, "Spine_02", 5011.09f},
        {"down onto the ground from high above", {5, 3000, 30}, {0, -1, 0}, eng::Physics::kInfinity, "Ground", 3000.f},
        {"away from the world", {0, 1, 0}, {0, 1, -1}, eng::Physics::kInfinity, nullptr, 0.f},
    };
    for (const Cast& c : casts) {
        SCOPED_TRACE(c.what);
        eng::RaycastHit hit;
        // No frame has run since the scene was loaded, so the colliders have to be found without
        // one.
        const bool got = eng::Physics::Raycast(c.origin, c.dir, hit, c.maxDistance);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        // The allowance grows with the distance: 0.001 up to 1000, and about 0.005 at 5011, where
        // neighbouring floats are already about 0.0005 apart.
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f * std::max(1.f, c.distance / 1000.f));
    }
    eng::Engine::Reset();
}

}  // namespace
