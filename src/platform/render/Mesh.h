#pragma once
// Triangle geometry for the renderer. Meshes are built once and shared between renderers
// (a shared_ptr<const Mesh>); the renderer uploads each one to the GPU once and keeps it there.
// Builders make flat-shaded low-poly shapes: every triangle has its own three vertices and the
// face normal, which gives the faceted look without a per-pixel cost.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace eng {

class Mesh {
public:
    Mesh();
    Mesh(std::vector<Vec3> positions, std::vector<Vec3> normals, std::vector<uint32_t> indices);
    Mesh(std::vector<Vec3> positions, std::vector<Vec3> normals, std::vector<Vec2> uvs, std::vector<uint32_t> indices);

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // one per position
    // Texture coordinates, one per position, in metres of the surface (a material's tiling says
    // how many times its texture repeats per metre); empty: the texture's corner everywhere.
    std::vector<Vec2> uvs;
    // Triangles wound so that cross(b - a, c - a) points out of the shape (which, left-handed,
    // is clockwise seen from outside).
    std::vector<uint32_t> indices;

    // Unique per mesh; the renderer keys its GPU copies on it.
    uint64_t id() const { return id_; }
    // Bumped by MarkChanged() after editing the arrays, so the renderer uploads again.
    uint32_t version() const { return version_; }
    void MarkChanged() { ++version_; }

    // Replaces the normals with face normals, splitting shared vertices (flat look).
    void MakeFlat();
    // Texture coordinates by box projection: each vertex takes the two coordinates across the
    // axis its normal leans on most (a wall's planks run along the wall whatever its size).
    void ProjectUVs();
    // Axis-aligned bounds of the positions (zero when empty).
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

    // Builders, centred on the origin. Y is the long axis of the round shapes.
    static std::shared_ptr<Mesh> Box(Vec3 size = Vec3(1.f));
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 12, int rings = 8);
    // Total height includes the two half-sphere caps.
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 12, int capRings = 3);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.f, int segments = 12);
    // Base at -height/2, tip at +height/2.
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.f, int segments = 12);
    // Lies in XZ, facing +Y.
    static std::shared_ptr<Mesh> Plane(float width = 10.f, float depth = 10.f);

    // Shared unit shapes (size 1) for content that scales them through transforms; built once.
    static const std::shared_ptr<const Mesh>& UnitBox();
    static const std::shared_ptr<const Mesh>& UnitSphere();
    static const std::shared_ptr<const Mesh>& UnitCylinder();
    static const std::shared_ptr<const Mesh>& UnitCone();
    static const std::shared_ptr<const Mesh>& UnitCapsule();
    static const std::shared_ptr<const Mesh>& UnitPlane();

private:
    uint64_t id_;
    uint32_t version_ = 1;
};

}  // namespace eng
