#pragma once
// Ray tests with closed-form answers for the shapes the engine builds: spheres, boxes, capsules
// and compounds of them. The library's own ray test against a convex shape converges step by
// step and its answer depends on the ray's length (a fighter ten metres away can be hit by a
// 100 m ray and missed by a 100 km one); these answers depend only on the geometry.
// Shapes of other kinds go to the library's test.
#include <btBulletCollisionCommon.h>

namespace eng::physics_detail {

// Like btCollisionWorld::rayTest: every object whose bounds the segment from..to crosses and that
// the callback wants is tested, and each hit goes to the callback with its fraction along the
// segment and its normal in world space (for a compound, the child's index as m_triangleIndex).
// A ray that starts inside a shape does not hit that shape.
void ExactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback);

// The fraction in [0, 1] of the segment from..to where it leaves the box lo..hi, or a negative
// value when the segment never enters the box.
btScalar SegmentExit(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi);

}  // namespace eng::physics_detail
