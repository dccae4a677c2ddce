#pragma once
// A small kit for building the level's models in code: lathed shapes (limbs that taper, hats,
// bottles, barrels), rounded and plain boxes, ellipsoids and flat plates, each placed by a
// transform and merged into one mesh with normals and texture coordinates. A model of several
// surfaces maps each part into its own cell of one picture (an atlas of 4 x 4 cells), so the
// whole model is one mesh with one material; street pieces map in metres instead, for pictures
// that repeat.
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace eng {
class Mesh;
}

namespace content {

// Where a part's texture coordinates land.
struct UvMap {
    bool metres = false;  // true: coordinates in metres of the surface (a repeating picture)
    eng::Vec2 origin{0.f};
    eng::Vec2 scale{1.f};
    // Cell `i` of a 4 x 4 atlas (row by row from the top), a little inside its edges.
    static UvMap Cell(int i);
    static UvMap Metres(float perMetre = 1.f);
    eng::Vec2 Map(eng::Vec2 unit, eng::Vec2 metric) const;
};

// One ring of a lathed profile: its radius at a height.
struct Ring {
    float radius;
    float y;
};

class MeshKit {
public:
    // What follows is placed by this transform (in the mesh's own space).
    void Place(const eng::Mat4& m) { place_ = m; }
    void Place(eng::Vec3 at, eng::Vec3 eulerDegrees = eng::Vec3(0.f), eng::Vec3 scale = eng::Vec3(1.f));
    const eng::Mat4& placement() const { return place_; }

    // Turns a profile (bottom to top) about the Y axis; `flat` shades each face on its own,
    // else the rings are smooth. The ends are closed where their radius is not zero.
    // `squash` scales the X and Z of the rings (an oval body).
    void Lathe(const std::vector<Ring>& profile, int segments, const UvMap& uv, bool flat = false,
               eng::Vec2 squash = eng::Vec2(1.f), bool caps = true);
    // A limb from `a` to `b` that tapers from radius ra to rb, with round ends that fill the joints.
    void Limb(eng::Vec3 a, eng::Vec3 b, float ra, float rb, int segments, const UvMap& uv, eng::Vec2 squash = eng::Vec2(1.f));
    void Ellipsoid(eng::Vec3 centre, eng::Vec3 radii, int segments, int rings, const UvMap& uv, bool flat = false);
    void Box(eng::Vec3 centre, eng::Vec3 size, const UvMap& uv);
    // A flat polygon (a star, a badge) in the XY plane, `depth` thick along Z.
    void Prism(const std::vector<eng::Vec2>& outline, float depth, const UvMap& uv);
    // Raw triangles, placed; normals from the faces.
    void Tri(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc);

    bool empty() const { return indices_.empty(); }
    std::shared_ptr<eng::Mesh> Make() const;

private:
    uint32_t Vertex(eng::Vec3 p, eng::Vec3 n, eng::Vec2 uv);
    eng::Mat4 place_{1.f};
    std::vector<eng::Vec3> positions_;
    std::vector<eng::Vec3> normals_;
    std::vector<eng::Vec2> uvs_;
    std::vector<uint32_t> indices_;
};

// A rotation that turns +Y onto `dir`.
eng::Quat TurnUpTo(eng::Vec3 dir);

}  // namespace content
