/*
 * Builds the basic solids and the ground plane as triangle meshes, and reworks the arrays of
 * existing ones. A shape feeds its corners to FlatBuilder, which settles winding and normals
 * against an inside point and gives every triangle its own three vertices; the result becomes a
 * Mesh and ProjectUVs lays the texture coordinates. Constructors draw ids from one shared counter,
 * and the methods that rewrite arrays finish with MarkChanged. The Unit meshes are built on first
 * use and then shared.
 */
#include "platform/render/Mesh.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace eng {

namespace {

// Atomic, so meshes constructed on different threads still get different ids; the first one gets
// 1.
std::atomic<uint64_t> g_nextMeshId{1};

constexpr float kPi = std::numbers::pi_v<float>;

// Builds flat triangles from a list of corner triples and turns each one to face away from
// `inside` (all built-in shapes are convex, so this keeps the winding right by construction).
struct FlatBuilder {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<uint32_t> indices;
    Vec3 inside{0.f};

    // The cross product is as long as twice the triangle's area, so a length near zero means there
    // is no direction to normalise.
    void Tri(Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len < 1e-9f) return;  // degenerate (a pole of a sphere)
        n /= len;
        // A negative dot product means the normal points towards `inside`. Swapping two corners
        // reverses the winding, and the normal is negated with it so that the two keep agreeing.
        if (glm::dot(n, (a + b + c) / 3.f - inside) < 0.f) {
            std::swap(b, c);
            n = -n;
        }
        const auto base = static_cast<uint32_t>(positions.size());
        positions.insert(positions.end(), {a, b, c});
        normals.insert(normals.end(), {n, n, n});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    // The corners must follow the outline, in either direction; a crossed order would make the two
    // halves overlap. Each half is oriented on its own.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Moves the arrays out, so a builder makes one mesh.
    std::shared_ptr<Mesh> Make() {
        auto m = std::make_shared<Mesh>(std::move(positions), std::move(normals), std::move(indices));
        m->ProjectUVs();
        return m;
    }
};

// `i` may equal `segments`: the angle is then a full turn and lands on the first point again up to
// rounding, so callers pass s + 1 without wrapping. With 4 segments, i = 1 gives a quarter turn,
// the point (0, y, radius).
Vec3 Ring(float radius, float y, int i, int segments) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

// Shells of latitude rings from angle lat0 to lat1 (0 = +Y pole, pi = -Y pole) around a centre.
void SphereBand(FlatBuilder& fb, Vec3 centre, float radius, float lat0, float lat1, int rings, int segments) {
    // Every ring step spans an equal angle: two rings from 0 to pi meet at the equator. Where lat0
    // is 0 the upper edge shrinks to the pole, a equals b, and Tri drops the first half of each
    // patch.
    for (int r = 0; r < rings; ++r) {
        const float t0 = lat0 + (lat1 - lat0) * static_cast<float>(r) / static_cast<float>(rings);
        const float t1 = lat0 + (lat1 - lat0) * static_cast<float>(r + 1) / static_cast<float>(rings);
        const float y0 = radius * std::cos(t0), r0 = radius * std::sin(t0);
        const float y1 = radius * std::cos(t1), r1 = radius * std::sin(t1);
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = centre + Ring(r0, y0, s, segments), b = centre + Ring(r0, y0, s + 1, segments);
            const Vec3 c = centre + Ring(r1, y1, s + 1, segments), d = centre + Ring(r1, y1, s, segments);
            fb.Tri(a, b, c);
            fb.Tri(a, c, d);
        }
    }
}

}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

// Leaves `uvs` empty until ProjectUVs fills them; MakeFlat carries texture coordinates over only
// when there is one per position.
Mesh::Mesh(std::vector<Vec3> p, std::vector<Vec3> n, std::vector<uint32_t> i)
    : positions(std::move(p)), normals(std::move(n)), indices(std::move(i)), id_(g_nextMeshId++) {}

Mesh::Mesh(std::vector<Vec3> p, std::vector<Vec3> n, std::vector<Vec2> uv, std::vector<uint32_t> i)
    : positions(std::move(p)), normals(std::move(n)), uvs(std::move(uv)), indices(std::move(i)), id_(g_nextMeshId++) {}

// Drops the axis the normal leans to most and uses the other two as coordinates, one texture unit
// per unit of length. Normal (0.8, 0.6, 0) at position (2, 3, 4) gives (4, -3). Ties go to y
// first, then x, and a vertex without a normal counts as facing up.
void Mesh::ProjectUVs() {
    uvs.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec3 p = positions[i];
        const Vec3 n = i < normals.size() ? glm::abs(normals[i]) : Vec3(0.f, 1.f, 0.f);
        // Up the wall is up the picture (its rows run from the top).
        if (n.y >= n.x && n.y >= n.z) {
            uvs[i] = Vec2(p.x, p.z);
        } else if (n.x >= n.z) {
            uvs[i] = Vec2(p.z, -p.y);
        } else {
            uvs[i] = Vec2(p.x, -p.y);
        }
    }
    MarkChanged();
}

// Gives each triangle its own vertices and one face normal. That normal comes from the winding,
// not from the old normals, so the winding must already be right. Vertices that no triangle uses
// disappear.
void Mesh::MakeFlat() {
    std::vector<Vec3> p;
    std::vector<Vec3> n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    const bool hasUV = uvs.size() == positions.size();
    p.reserve(indices.size());
    n.reserve(indices.size());
    idx.reserve(indices.size());
    // An incomplete triple at the end is ignored: with 7 indices, t takes 0 and 3 and the last
    // index is dropped.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // One index out of range drops the whole triangle, so the output can be shorter than the
        // space reserved.
        if (indices[t] >= positions.size() || indices[t + 1] >= positions.size() || indices[t + 2] >= positions.size()) continue;
        const Vec3 a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
        Vec3 fn = glm::cross(b - a, c - a);
        const float len = glm::length(fn);
        // A triangle without area is kept here, unlike in FlatBuilder::Tri; the upward normal
        // avoids a division by zero.
        fn = len > 1e-12f ? fn / len : Vec3(0.f, 1.f, 0.f);
        const auto base = static_cast<uint32_t>(p.size());
        p.insert(p.end(), {a, b, c});
        n.insert(n.end(), {fn, fn, fn});
        if (hasUV) uv.insert(uv.end(), {uvs[indices[t]], uvs[indices[t + 1]], uvs[indices[t + 2]]});
        idx.insert(idx.end(), {base, base + 1, base + 2});
    }
    // The old arrays are replaced only now because the loop reads them throughout. Without usable
    // texture coordinates `uvs` ends up empty.
    positions = std::move(p);
    normals = std::move(n);
    uvs = std::move(uv);
    indices = std::move(idx);
    MarkChanged();
}

// Walks all positions on each call. The search starts from the first vertex, not from zero, so a
// mesh away from the origin does not get bounds stretched to it.
Vec3 Mesh::boundsMin() const {
    if (positions.empty()) return Vec3(0.f);
    Vec3 m = positions[0];
    for (const Vec3& v : positions) m = glm::min(m, v);
    return m;
}

Vec3 Mesh::boundsMax() const {
    if (positions.empty()) return Vec3(0.f);
    Vec3 m = positions[0];
    for (const Vec3& v : positions) m = glm::max(m, v);
    return m;
}

std::shared_ptr<Mesh> Mesh::Box(Vec3 size) {
    FlatBuilder fb;
    const Vec3 h = size * 0.5f;
    // Corners 0 to 3 go round the -Z face, and 4 to 7 lie opposite them on +Z.
    const Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                       {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    fb.Quad(c[0], c[1], c[2], c[3]);  // -Z
    fb.Quad(c[4], c[5], c[6], c[7]);  // +Z
    fb.Quad(c[0], c[4], c[7], c[3]);  // -X
    fb.Quad(c[1], c[5], c[6], c[2]);  // +X
    fb.Quad(c[0], c[1], c[5], c[4]);  // -Y
    fb.Quad(c[3], c[2], c[6], c[7]);  // +Y
    return fb.Make();
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    // A single ring would run from pole to pole with no width at either end, leaving no surface;
    // two is the least that encloses a volume.
    rings = std::max(rings, 2);
    FlatBuilder fb;
    SphereBand(fb, Vec3(0.f), radius, 0.f, kPi, rings, segments);
    return fb.Make();
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    // `height` includes both caps: radius 0.5 and height 2 leave half = 0.5, a straight part 1
    // long. A height below twice the radius gives 0, and the result is a sphere of that radius,
    // taller than asked.
    const float half = std::max(height * 0.5f - radius, 0.f);  // half length of the straight part
    std::vector<Vec3> p, n;
    std::vector<uint32_t> idx;
    // The capsule as a whole is convex, but the side quads sit beside the centre line, so each
    // part is oriented against its own centre.
    FlatBuilder top;
    top.inside = Vec3(0.f, half, 0.f);
    SphereBand(top, Vec3(0.f, half, 0.f), radius, 0.f, kPi * 0.5f, capRings, segments);
    FlatBuilder side;
    for (int s = 0; s < segments; ++s) {
        if (half <= 0.f) break;
        const Vec3 a = Ring(radius, half, s, segments), b = Ring(radius, half, s + 1, segments);
        const Vec3 c = Ring(radius, -half, s + 1, segments), d = Ring(radius, -half, s, segments);
        side.Quad(a, b, c, d);
    }
    FlatBuilder bottom;
    bottom.inside = Vec3(0.f, -half, 0.f);
    SphereBand(bottom, Vec3(0.f, -half, 0.f), radius, kPi * 0.5f, kPi, capRings, segments);
    for (FlatBuilder* part : {&top, &side, &bottom}) {
        // Each part numbers its vertices from 0, so its indices move up by the vertices already
        // merged. After a top of 12 vertices, the side's index 0 becomes 12.
        const auto base = static_cast<uint32_t>(p.size());
        p.insert(p.end(), part->positions.begin(), part->positions.end());
        n.insert(n.end(), part->normals.begin(), part->normals.end());
        for (uint32_t i : part->indices) idx.push_back(base + i);
    }
    auto mesh = std::make_shared<Mesh>(std::move(p), std::move(n), std::move(idx));
    mesh->ProjectUVs();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    FlatBuilder fb;
    const float h = height * 0.5f;
    const Vec3 topC(0.f, h, 0.f), botC(0.f, -h, 0.f);
    for (int s = 0; s < segments; ++s) {
        const Vec3 a = Ring(radius, h, s, segments), b = Ring(radius, h, s + 1, segments);
        const Vec3 c = Ring(radius, -h, s + 1, segments), d = Ring(radius, -h, s, segments);
        // Side and caps share no vertices, so the rim keeps a hard edge in the shading.
        fb.Quad(a, b, c, d);
        fb.Tri(topC, a, b);
        fb.Tri(botC, d, c);
    }
    return fb.Make();
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    FlatBuilder fb;
    const float h = height * 0.5f;
    // The centroid of a cone sits a quarter up from the base; orienting against it keeps the
    // base facing down even for flat cones.
    fb.inside = Vec3(0.f, -h + height * 0.25f, 0.f);
    // For height 1 the base lies at -0.5, the tip at 0.5 and the inside point at -0.25.
    const Vec3 tip(0.f, h, 0.f), botC(0.f, -h, 0.f);
    for (int s = 0; s < segments; ++s) {
        const Vec3 a = Ring(radius, -h, s, segments), b = Ring(radius, -h, s + 1, segments);
        fb.Tri(tip, a, b);
        fb.Tri(botC, b, a);
    }
    return fb.Make();
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth) {
    FlatBuilder fb;
    // A plane encloses nothing, so a point below it stands in as the inside. The corners as listed
    // give a downward normal, which Tri then flips to +Y.
    fb.inside = Vec3(0.f, -1.f, 0.f);
    const float w = width * 0.5f, d = depth * 0.5f;
    fb.Quad({-w, 0.f, -d}, {w, 0.f, -d}, {w, 0.f, d}, {-w, 0.f, d});
    return fb.Make();
}

// The static local is initialised once, even when threads race to the first call, and every caller
// gets the same mesh.
const std::shared_ptr<const Mesh>& Mesh::UnitBox() {
    static const std::shared_ptr<const Mesh> m = Box(Vec3(1.f));
    return m;
}
const std::shared_ptr<const Mesh>& Mesh::UnitSphere() {
    static const std::shared_ptr<const Mesh> m = Sphere(0.5f);
    return m;
}
const std::shared_ptr<const Mesh>& Mesh::UnitCylinder() {
    static const std::shared_ptr<const Mesh> m = Cylinder(0.5f, 1.f);
    return m;
}
const std::shared_ptr<const Mesh>& Mesh::UnitCone() {
    static const std::shared_ptr<const Mesh> m = Cone(0.5f, 1.f);
    return m;
}
// One unit wide and two tall, unlike the other solids here, which fit a unit cube.
const std::shared_ptr<const Mesh>& Mesh::UnitCapsule() {
    static const std::shared_ptr<const Mesh> m = Capsule(0.5f, 2.f);
    return m;
}
const std::shared_ptr<const Mesh>& Mesh::UnitPlane() {
    static const std::shared_ptr<const Mesh> m = Plane(1.f, 1.f);
    return m;
}

}  // namespace eng
