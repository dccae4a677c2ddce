/*
 * Turns simple shapes into triangles in local space, moves them by the current placement and
 * gathers them in one set of vertex and index arrays. The round shapes build a profile and pass it
 * to Lathe, the plain ones give their faces to Tri, and both add their corners through Vertex,
 * which applies the placement. Limb and Ellipsoid put a placement of their own on top of the
 * caller's and restore it before they return. Texture coordinates are worked out before the
 * placement, so a scale given to Place stretches the picture.
 */
#include "content/MeshKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/Mesh.h"

namespace content {

using eng::Mat4;
using eng::Vec2;
using eng::Vec3;

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCell = 0.25f;
constexpr float kInset = 0.03f;  // of a cell: keeps the filtering from reaching the neighbour
}  // namespace

// Cell 5 is column 1, row 1, so both coordinates start at 0.25 + 0.0075 = 0.2575 and span 0.235,
// ending at 0.4925. The index is not checked and has to be 0 to 15.
UvMap UvMap::Cell(int i) {
    UvMap m;
    m.origin = Vec2(static_cast<float>(i % 4) * kCell + kCell * kInset, static_cast<float>(i / 4) * kCell + kCell * kInset);
    m.scale = Vec2(kCell * (1.f - 2.f * kInset));
    return m;
}

UvMap UvMap::Metres(float perMetre) {
    UvMap m;
    m.metres = true;
    m.scale = Vec2(perMetre);
    return m;
}

// Callers pass both kinds of coordinates and the map picks one. The clamp holds a part inside its
// cell; metric values may be negative or above 1, which needs a repeating picture.
Vec2 UvMap::Map(Vec2 unit, Vec2 metric) const {
    if (metres) return origin + metric * scale;
    return origin + glm::clamp(unit, Vec2(0.f), Vec2(1.f)) * scale;
}

// One plus the dot product, with the cross product as the axis, gives the turn between two
// directions once normalised. For +X that is w 1 and axis (0, 0, -1), a quarter turn about Z. A
// direction without length gives no turn.
eng::Quat TurnUpTo(Vec3 dir) {
    const float len = glm::length(dir);
    if (len < 1e-9f) return eng::Quat(1.f, 0.f, 0.f, 0.f);
    const Vec3 d = dir / len;
    const float w = 1.f + d.y;                            // 1 + dot(up, d)
    if (w < 1e-6f) return eng::Quat(0.f, 1.f, 0.f, 0.f);  // straight down: half a turn about X
    const Vec3 axis(d.z, 0.f, -d.x);                      // cross(up, d)
    return glm::normalize(eng::Quat(w, axis.x, axis.y, axis.z));
}

// The scale acts first, then the rotation, then the move. The earlier placement is replaced, not
// added to.
void MeshKit::Place(Vec3 at, Vec3 euler, Vec3 scale) {
    place_ = glm::translate(Mat4(1.f), at) * glm::mat4_cast(eng::EulerDegrees(euler.x, euler.y, euler.z)) *
             glm::scale(Mat4(1.f), scale);
}

uint32_t MeshKit::Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    const Vec3 wp = Vec3(place_ * eng::Vec4(p, 1.f));
    // The inverse transpose keeps a normal square to its surface under uneven scale: with a scale
    // of (2, 1, 1), the normal (0.71, 0.71, 0) becomes (0.45, 0.89, 0). A scale of zero has no
    // inverse.
    Vec3 wn = glm::mat3(glm::transpose(glm::inverse(glm::mat3(place_)))) * n;
    const float len = glm::length(wn);
    wn = len > 1e-9f ? wn / len : Vec3(0.f, 1.f, 0.f);
    positions_.push_back(wp);
    normals_.push_back(wn);
    uvs_.push_back(uv);
    return static_cast<uint32_t>(positions_.size() - 1);
}

// Wound so that cross(b - a, c - a) points out, as the renderer expects; a mirroring placement
// flips the winding back.
void MeshKit::Tri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // A triangle without area has no normal. Flat lathes count on this where a ring of zero radius
    // folds up half of each quad.
    if (len < 1e-12f) return;
    const bool mirrored = glm::determinant(glm::mat3(place_)) < 0.f;
    const uint32_t ia = Vertex(a, n / len, ua), ib = Vertex(b, n / len, ub), ic = Vertex(c, n / len, uc);
    if (mirrored) {
        indices_.insert(indices_.end(), {ia, ic, ib});
        normals_[ia] = normals_[ib] = normals_[ic] = -normals_[ia];
    } else {
        indices_.insert(indices_.end(), {ia, ib, ic});
    }
}

void MeshKit::Lathe(const std::vector<Ring>& profile, int segments, const UvMap& uv, bool flat, Vec2 squash, bool caps) {
    if (profile.size() < 2 || segments < 3) return;
    // Length along the profile, for the texture's v.
    std::vector<float> along(profile.size(), 0.f);
    for (std::size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] + std::hypot(profile[i].radius - profile[i - 1].radius, profile[i].y - profile[i - 1].y);
    const float total = std::max(along.back(), 1e-6f);
    float widest = 0.f;
    for (const Ring& r : profile) widest = std::max(widest, r.radius);
    const float around = 2.f * kPi * widest;
    auto point = [&](std::size_t i, int s) {
        const float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return Vec3(profile[i].radius * std::sin(a) * squash.x, profile[i].y, profile[i].radius * std::cos(a) * squash.y);
    };
    auto texel = [&](std::size_t i, int s) {
        // The last step gives u = 1 instead of going back to 0, so the picture does not run
        // backwards across the strip that closes the ring.
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        return uv.Map(Vec2(u, 1.f - along[i] / total), Vec2(u * around, -along[i]));
    };
    // The smooth normal of ring i: across the slope of the profile there.
    auto normal = [&](std::size_t i, int s) {
        // The slope is taken between the rings on either side, which rounds off corners in the
        // shading; a ring given twice makes a hard edge, as each copy then sees one side. A cone
        // from radius 1 to 0 over a height of 1 has dr -1 and dy 1, so its normal leans up by 45
        // degrees.
        const std::size_t lo = i > 0 ? i - 1 : i, hi = i + 1 < profile.size() ? i + 1 : i;
        const float dr = profile[hi].radius - profile[lo].radius, dy = profile[hi].y - profile[lo].y;
        const float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vec3 n(std::sin(a) * dy / std::max(squash.x, 1e-3f), -dr, std::cos(a) * dy / std::max(squash.y, 1e-3f));
        const float len = glm::length(n);
        return len > 1e-9f ? n / len : Vec3(0.f, dr > 0.f ? -1.f : 1.f, 0.f);
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = point(i, s), b = point(i, s + 1), c = point(i + 1, s + 1), d = point(i + 1, s);
            const Vec2 ua = texel(i, s), ub = texel(i, s + 1), uc = texel(i + 1, s + 1), ud = texel(i + 1, s);
            if (flat) {
                // Outward: the rings turn from +Z towards +X, so (b - a) x (d - a) points out.
                Tri(a, b, c, ua, ub, uc);
                Tri(a, c, d, ua, uc, ud);
                continue;
            }
            const bool mirrored = glm::determinant(glm::mat3(place_)) < 0.f;
            const uint32_t ia = Vertex(a, normal(i, s), ua), ib = Vertex(b, normal(i, s + 1), ub);
            const uint32_t ic = Vertex(c, normal(i + 1, s + 1), uc), id = Vertex(d, normal(i + 1, s), ud);
            // At a pole one triangle of the quad has no area and is left out. The tolerance is
            // needed because the sine of a float pi is not quite zero: an ellipsoid's top ring
            // keeps a radius near 9e-8.
            if (glm::length(a - b) < 1e-7f) {  // a pole at the bottom
                if (mirrored)
                    indices_.insert(indices_.end(), {ia, id, ic});
                else
                    indices_.insert(indices_.end(), {ia, ic, id});
            } else if (glm::length(c - d) < 1e-7f) {  // a pole at the top
                if (mirrored)
                    indices_.insert(indices_.end(), {ia, ic, ib});
                else
                    indices_.insert(indices_.end(), {ia, ib, ic});
            } else if (mirrored) {
                indices_.insert(indices_.end(), {ia, ic, ib, ia, id, ic});
            } else {
                indices_.insert(indices_.end(), {ia, ib, ic, ia, ic, id});
            }
        }
    }
    if (!caps) return;
    auto cap = [&](std::size_t i, bool top) {
        if (profile[i].radius < 1e-5f) return;
        const Vec3 centre(0.f, profile[i].y, 0.f);
        // The centre takes the rim's own v, so a cap shows the colours along the picture's edge.
        const Vec2 uc = texel(i, 0);
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = point(i, s), b = point(i, s + 1);
            if (top)
                Tri(centre, a, b, uc, texel(i, s), texel(i, s + 1));
            else
                Tri(centre, b, a, uc, texel(i, s + 1), texel(i, s));
        }
    };
    cap(0, false);
    cap(profile.size() - 1, true);
}

void MeshKit::Limb(Vec3 a, Vec3 b, float ra, float rb, int segments, const UvMap& uv, Vec2 squash) {
    const float len = glm::length(b - a);
    if (len < 1e-6f) return;
    const Mat4 saved = place_;
    // Puts the start at the origin with +Y along the limb, so the profile can run from 0 to len.
    // This turn also decides which way a squashed limb's oval faces.
    place_ = saved * glm::translate(Mat4(1.f), a) * glm::mat4_cast(TurnUpTo(b - a));
    // Half spheres at both ends, so that a bent joint shows no gap.
    std::vector<Ring> rings;
    // Three steps give rings at 0, 30, 60 and 90 degrees. The second loop counts down so that
    // heights keep rising from -ra to len + rb.
    constexpr int kCap = 3;
    for (int k = 0; k <= kCap; ++k) {
        const float t = kPi * 0.5f * static_cast<float>(k) / kCap;
        rings.push_back({ra * std::sin(t), -ra * std::cos(t)});
    }
    for (int k = kCap; k >= 0; --k) {
        const float t = kPi * 0.5f * static_cast<float>(k) / kCap;
        rings.push_back({rb * std::sin(t), len + rb * std::cos(t)});
    }
    Lathe(rings, segments, uv, false, squash, false);
    place_ = saved;
}

void MeshKit::Ellipsoid(Vec3 centre, Vec3 radii, int segments, int rings, const UvMap& uv, bool flat) {
    std::vector<Ring> profile;
    for (int k = 0; k <= rings; ++k) {
        const float t = kPi * static_cast<float>(k) / static_cast<float>(rings);
        profile.push_back({std::sin(t), -std::cos(t)});
    }
    const Mat4 saved = place_;
    // With the radii in the placement, Vertex corrects the normals. Coordinates in metres are
    // measured on the unit sphere, whatever the radii.
    place_ = saved * glm::translate(Mat4(1.f), centre) * glm::scale(Mat4(1.f), radii);
    Lathe(profile, segments, uv, flat, Vec2(1.f), false);
    place_ = saved;
}

void MeshKit::Box(Vec3 centre, Vec3 size, const UvMap& uv) {
    const Vec3 h = size * 0.5f;
    const Vec3 c[8] = {centre + Vec3(-h.x, -h.y, -h.z), centre + Vec3(h.x, -h.y, -h.z), centre + Vec3(h.x, h.y, -h.z),
                       centre + Vec3(-h.x, h.y, -h.z),  centre + Vec3(-h.x, -h.y, h.z), centre + Vec3(h.x, -h.y, h.z),
                       centre + Vec3(h.x, h.y, h.z),    centre + Vec3(-h.x, h.y, h.z)};
    // Each face: corners counter-clockwise seen from outside in a left-handed frame, with its
    // extent in metres for a repeating picture; unit coordinates span the face.
    auto face = [&](int a, int b, int cc, int d, float w, float hgt) {
        const Vec2 u0 = uv.Map(Vec2(0.f, 1.f), Vec2(0.f, 0.f)), u1 = uv.Map(Vec2(1.f, 1.f), Vec2(w, 0.f));
        const Vec2 u2 = uv.Map(Vec2(1.f, 0.f), Vec2(w, -hgt)), u3 = uv.Map(Vec2(0.f, 0.f), Vec2(0.f, -hgt));
        Tri(c[a], c[d], c[cc], u0, u3, u2);
        Tri(c[a], c[cc], c[b], u0, u2, u1);
    };
    face(0, 1, 2, 3, size.x, size.y);  // -Z
    face(5, 4, 7, 6, size.x, size.y);  // +Z
    face(4, 0, 3, 7, size.z, size.y);  // -X
    face(1, 5, 6, 2, size.z, size.y);  // +X
    face(3, 2, 6, 7, size.x, size.z);  // +Y
    face(4, 5, 1, 0, size.x, size.z);  // -Y
}

void MeshKit::Prism(const std::vector<Vec2>& given, float depth, const UvMap& uv) {
    if (given.size() < 3) return;
    // Clockwise in XY, so that the faces below turn outwards.
    std::vector<Vec2> outline = given;
    // Twice the signed area, positive when counter-clockwise: the square (0,0), (1,0), (1,1),
    // (0,1) gives 2 and is reversed.
    float area = 0.f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        area += p.x * q.y - q.x * p.y;
    }
    if (area > 0.f) std::reverse(outline.begin(), outline.end());
    // Both faces are fans around the mean of the corners, so the whole outline has to be visible
    // from there: a star works, a deep crescent does not.
    Vec2 centre(0.f);
    for (const Vec2& p : outline) centre += p;
    centre /= static_cast<float>(outline.size());
    const float h = depth * 0.5f;
    // The whole prism samples one point, the middle of its cell, and so has a single colour.
    const Vec2 t(0.5f);
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = outline[i], q = outline[(i + 1) % n];
        const Vec3 front0(p, -h), front1(q, -h), back0(p, h), back1(q, h);
        const Vec3 cf(centre, -h), cb(centre, h);
        Tri(cf, front0, front1, uv.Map(t, t), uv.Map(t, t), uv.Map(t, t));
        Tri(cb, back1, back0, uv.Map(t, t), uv.Map(t, t), uv.Map(t, t));
        Tri(front0, back0, back1, uv.Map(t, t), uv.Map(t, t), uv.Map(t, t));
        Tri(front0, back1, front1, uv.Map(t, t), uv.Map(t, t), uv.Map(t, t));
    }
}

// The arrays are kept, so shapes added later join the earlier ones and another call gives a new
// mesh of everything so far.
std::shared_ptr<eng::Mesh> MeshKit::Make() const {
    auto m = std::make_shared<eng::Mesh>(positions_, normals_, uvs_, indices_);
    return m;
}

}  // namespace content
