// Closed-form ray tests. Each shape is tested in its own frame, where the ray is o + t d with t
// the fraction along the world segment; the arithmetic is in double so that a hit's fraction
// does not depend on how far away the segment ends.
#include "platform/physics/ExactRay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::physics_detail {
namespace {

struct V {
    double x = 0, y = 0, z = 0;
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};
V Of(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A hit in the shape's frame: the fraction and the outward normal there.
struct LocalHit {
    double t = 2.0;
    V normal;
    bool Hit() const { return t <= 1.0; }
};

// The first t in [0, 1] where o + t d enters the sphere of radius r about c; none when the ray
// starts inside or never comes within r.
void Sphere(V o, V d, V c, double r, LocalHit& best) {
    const V oc = o - c;
    const double cc = Dot(oc, oc) - r * r;
    if (cc <= 0.0) return;
    const double a = Dot(d, d);
    const double b = Dot(oc, d);
    if (a <= 0.0 || b >= 0.0) return;  // not moving, or moving away
    const double disc = b * b - a * cc;
    if (disc < 0.0) return;
    const double t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0 || t > 1.0 || t >= best.t) return;
    best.t = t;
    best.normal = (oc + d * t) * (1.0 / r);
}

// The slab test: where the line o + t d enters and leaves the box lo..hi, and the axis whose
// faces it enters through last (-1 when it runs parallel to every face); false when it misses.
bool Slabs(V o, V d, V lo, V hi, double& enter, double& leave, int& axis) {
    enter = -std::numeric_limits<double>::infinity();
    leave = std::numeric_limits<double>::infinity();
    axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double t0 = (lo[i] - o[i]) / d[i];
        double t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
    }
    return enter <= leave;
}

void Box(V o, V d, V h, LocalHit& best) {
    if (std::abs(o.x) <= h.x && std::abs(o.y) <= h.y && std::abs(o.z) <= h.z) return;  // inside
    double enter = 0.0, leave = 0.0;
    int axis = -1;
    if (!Slabs(o, d, h * -1.0, h, enter, leave, axis)) return;
    if (axis < 0 || enter < 0.0 || enter > 1.0 || enter >= best.t) return;
    best.t = enter;
    best.normal = V{};
    best.normal[axis] = d[axis] > 0.0 ? -1.0 : 1.0;
}

// A capsule along `axis`: the points within r of the segment from -half to +half on that axis.
void Capsule(V o, V d, int axis, double half, double r, LocalHit& best) {
    V a, b;
    a[axis] = -half;
    b[axis] = half;
    const V ba = b - a;
    const V oa = o - a;
    const double baba = Dot(ba, ba);
    // Inside: the origin is within r of the segment.
    const double s = baba > 0.0 ? std::clamp(Dot(oa, ba) / baba, 0.0, 1.0) : 0.0;
    const V off = oa - ba * s;
    if (Dot(off, off) <= r * r) return;
    // The side: where the ray enters the infinite cylinder, kept if it lies between the ends.
    const double bard = Dot(ba, d), baoa = Dot(ba, oa);
    const double qa = baba * Dot(d, d) - bard * bard;
    const double qb = baba * Dot(oa, d) - baoa * bard;
    const double qc = baba * Dot(oa, oa) - baoa * baoa - r * r * baba;
    if (qa > 0.0) {
        const double disc = qb * qb - qa * qc;
        if (disc >= 0.0) {
            const double t = (-qb - std::sqrt(disc)) / qa;
            const double y = baoa + t * bard;
            if (t >= 0.0 && t <= 1.0 && y >= 0.0 && y <= baba && t < best.t) {
                best.t = t;
                const V p = o + d * t;
                best.normal = (p - (a + ba * (y / baba))) * (1.0 / r);
            }
        }
    }
    // The ends: the cylinder's flat ends lie inside these spheres.
    Sphere(o, d, a, r, best);
    Sphere(o, d, b, r, best);
}

bool Exact(const btCollisionShape* shape) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
        case BOX_SHAPE_PROXYTYPE:
        case CAPSULE_SHAPE_PROXYTYPE: return true;
        default: return false;
    }
}

// The convex shape in the frame `at`, tested against the world segment; the hit in `best`.
void TestConvex(const btCollisionShape* shape, const btTransform& at, const btVector3& from, const btVector3& to,
                LocalHit& best) {
    const btMatrix3x3& basis = at.getBasis();
    const btVector3 rel = from - at.getOrigin();
    // Into the shape's frame by the transposed rotation, in double.
    V o, d;
    const btVector3 seg = to - from;
    for (int i = 0; i < 3; ++i) {
        const btVector3 column = basis.getColumn(i);
        o[i] = static_cast<double>(column.x()) * rel.x() + static_cast<double>(column.y()) * rel.y() +
               static_cast<double>(column.z()) * rel.z();
        d[i] = static_cast<double>(column.x()) * seg.x() + static_cast<double>(column.y()) * seg.y() +
               static_cast<double>(column.z()) * seg.z();
    }
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: Sphere(o, d, V{}, static_cast<const btSphereShape*>(shape)->getRadius(), best); break;
        case BOX_SHAPE_PROXYTYPE: Box(o, d, Of(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()), best); break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            Capsule(o, d, capsule->getUpAxis(), capsule->getHalfHeight(), capsule->getRadius(), best);
            break;
        }
        default: break;
    }
}

btVector3 ToWorldNormal(const btTransform& at, const V& n) {
    return at.getBasis() * btVector3(static_cast<btScalar>(n.x), static_cast<btScalar>(n.y), static_cast<btScalar>(n.z));
}

void Report(btCollisionWorld::RayResultCallback& cb, const btCollisionObject* object, const btTransform& at, const LocalHit& hit,
            int child) {
    const btScalar fraction = static_cast<btScalar>(hit.t);
    if (!(fraction < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr, ToWorldNormal(at, hit.normal), fraction);
    cb.addSingleResult(result, true);
}

void TestObject(const btCollisionObject* object, const btVector3& from, const btVector3& to,
                btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& at = object->getWorldTransform();
    if (Exact(shape)) {
        LocalHit hit;
        TestConvex(shape, at, from, to, hit);
        if (hit.Hit()) Report(cb, object, at, hit, -1);
        return;
    }
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        bool exact = compound->getLocalScaling() == btVector3(1, 1, 1);
        for (int i = 0; exact && i < compound->getNumChildShapes(); ++i) exact = Exact(compound->getChildShape(i));
        if (exact) {
            // Each child reports its own hit: the callback decides which children count.
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const btTransform childAt = at * compound->getChildTransform(i);
                LocalHit hit;
                TestConvex(compound->getChildShape(i), childAt, from, to, hit);
                if (hit.Hit()) Report(cb, object, childAt, hit, i);
                if (cb.m_closestHitFraction == btScalar(0)) return;
            }
            return;
        }
    }
    btTransform fromAt = btTransform::getIdentity(), toAt = btTransform::getIdentity();
    fromAt.setOrigin(from);
    toAt.setOrigin(to);
    btCollisionWorld::rayTestSingle(fromAt, toAt, const_cast<btCollisionObject*>(object), shape, at, cb);
}

// The broadphase's candidates, in its order, as the library's own ray test visits them.
struct Candidates final : btBroadphaseRayCallback {
    btVector3 from, to;
    btCollisionWorld::RayResultCallback& cb;

    Candidates(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(c) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(const_cast<btBroadphaseProxy*>(object->getBroadphaseHandle()))) TestObject(object, from, to, cb);
        return true;
    }
};

}  // namespace

void ExactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback) {
    if (!((to - from).length2() > 0)) return;
    Candidates candidates(from, to, callback);
    const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, candidates);
}

btScalar SegmentExit(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi) {
    double enter = 0.0, leave = 0.0;
    int axis = -1;
    if (!Slabs(Of(from), Of(to) - Of(from), Of(lo), Of(hi), enter, leave, axis)) return -1;
    enter = std::max(enter, 0.0);
    leave = std::min(leave, 1.0);
    return enter <= leave ? static_cast<btScalar>(leave) : btScalar(-1);
}

}  // namespace eng::physics_detail
