// Built-in shapes: every face points out of the shape, normals are unit face normals, and the
// sizes match what the builder was asked for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"

namespace {

// Checks the mesh builders' geometry, the flattening of shared vertices, the sharing of unit
// shapes, and when a mesh renderer counts as visible. The shape checks are table-driven: each case
// carries a builder, the bounds it must give and an interior point, and one parameterised test
// body calls the builder and walks the triangles. The renderer test goes through the engine's
// global scene state instead, so its fixture resets the engine on both sides.
struct ShapeCase {
    std::string name;
    std::function<std::shared_ptr<eng::Mesh>()> make;
    eng::Vec3 min, max;
    eng::Vec3 inside;  // a point inside the shape, every face must look away from it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShapeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, FacesPointOutwardWithUnitFaceNormalsAndRequestedBounds) {
    const ShapeCase& c = GetParam();
    auto mesh = c.make();
    // An empty mesh would skip the loop below and pass unchecked. The size checks after it are
    // fatal too, because the loop reads positions and normals with the same index.
    ASSERT_FALSE(mesh->indices.empty());
    ASSERT_EQ(mesh->positions.size(), mesh->normals.size());
    ASSERT_EQ(mesh->positions.size(), mesh->uvs.size()) << "texture coordinates for every vertex";
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const auto ia = mesh->indices[t], ib = mesh->indices[t + 1], ic = mesh->indices[t + 2];
        ASSERT_LT(std::max({ia, ib, ic}), mesh->positions.size());
        const eng::Vec3 a = mesh->positions[ia], b = mesh->positions[ib], cc = mesh->positions[ic];
        // The cross product points outward only for corners wound counter-clockwise as seen from
        // outside. Its length is twice the area, so a triangle without area gives 0 and also fails
        // the strict comparison below.
        const eng::Vec3 n = glm::cross(b - a, cc - a);
        const eng::Vec3 centroid = (a + b + cc) / 3.f;
        EXPECT_GT(glm::dot(n, centroid - c.inside), 0.f) << c.name << " triangle " << t / 3 << " faces inward";
        const eng::Vec3 stored = mesh->normals[ia];
        EXPECT_NEAR(glm::length(stored), 1.f, 1e-4f);
        // A cosine of 0.999 allows about 2.6 degrees between the stored normal and the face, so
        // normals smoothed across the coarse round shapes fail.
        EXPECT_GT(glm::dot(stored, glm::normalize(n)), 0.999f) << c.name << ": normal is not the face normal";
    }
    const eng::Vec3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], c.min[k], 1e-4f) << c.name << " axis " << k;
        EXPECT_NEAR(hi[k], c.max[k], 1e-4f) << c.name << " axis " << k;
    }
}

// Round shapes have a vertex at angle 0 (+X) and at 180 degrees when the segment count is even,
// so their X extent is the full radius; Z misses it by the ring's sampling.
INSTANTIATE_TEST_SUITE_P(
    Builders, MeshShapes,
    ::testing::Values(
        ShapeCase{"box",
                  [] {
                      // The argument is the full size, not half of it: 2 x 1 x 4 must span -1..1,
                      // -0.5..0.5 and -2..2.
                      return eng::Mesh::Box({2.f, 1.f, 4.f});
                  },
                  {-1.f, -0.5f, -2.f},
                  {1.f, 0.5f, 2.f},
                  {0, 0, 0}},
        ShapeCase{
            "cylinder", [] { return eng::Mesh::Cylinder(0.5f, 3.f, 8); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, {0, 0, 0}},
        ShapeCase{"cone", [] { return eng::Mesh::Cone(1.f, 2.f, 8); }, {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}, {0, -0.5f, 0}},
        ShapeCase{"sphere", [] { return eng::Mesh::Sphere(2.f, 8, 6); }, {-2.f, -2.f, -2.f}, {2.f, 2.f, 2.f}, {0, 0, 0}},
        ShapeCase{
            "capsule", [] { return eng::Mesh::Capsule(0.5f, 3.f, 8, 3); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, {0, 0, 0}},
        ShapeCase{"plane", [] { return eng::Mesh::Plane(4.f, 2.f); }, {-2.f, 0.f, -1.f}, {2.f, 0.f, 1.f}, {0, -1, 0}}),
    [](const auto& p) { return p.param.name; });

TEST(Mesh, CapsuleShorterThanItsCapsIsASphere) {
    // The height includes the caps. Two caps of radius 0.5 already need 1.0, more than the 0.6
    // asked for, so the expected extent is ±0.5 and not ±0.3.
    auto m = eng::Mesh::Capsule(0.5f, 0.6f, 8, 3);
    EXPECT_NEAR(m->boundsMin().y, -0.5f, 1e-4f);
    EXPECT_NEAR(m->boundsMax().y, 0.5f, 1e-4f);
}

TEST(Mesh, MakeFlatSplitsSharedVerticesAndDropsBadTriangles) {
    // A quad of four shared corners plus one triangle that points past the vertices.
    eng::Mesh m({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {0, 1, 2, 0, 2, 3, 0, 2, 9});
    const uint32_t before = m.version();
    m.MakeFlat();
    // Two valid triangles with three corners of their own make 6 vertices; the third names vertex
    // 9 of 4 and is dropped.
    EXPECT_EQ(m.positions.size(), 6u);
    EXPECT_EQ(m.indices.size(), 6u);
    for (const eng::Vec3& n : m.normals) EXPECT_NEAR(n.z, 1.f, 1e-6f);
    EXPECT_GT(m.version(), before);
}

TEST(Mesh, IdsAreUniqueAndUnitShapesAreShared) {
    auto a = eng::Mesh::Box();
    auto b = eng::Mesh::Box();
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(eng::Mesh::UnitBox().get(), eng::Mesh::UnitBox().get());
    EXPECT_NE(eng::Mesh::UnitBox().get(), eng::Mesh::UnitSphere().get());
}

struct MeshRendererTest : ::testing::Test {
    void SetUp() override { eng::Engine::Reset(); }
    void TearDown() override { eng::Engine::Reset(); }
};

TEST_F(MeshRendererTest, VisibleOnlyWhenEnabledWithAMeshAndActiveInHierarchy) {
    eng::MeshRenderer* child = nullptr;
    eng::GameObject* parent = nullptr;
    eng::SceneManager::RegisterScene("MeshVis", [&](eng::Scene& s) {
        parent = &s.CreateGameObject("Parent");
        auto& go = s.CreateGameObject("Child", &parent->transform());
        child = &go.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox());
    });
    eng::SceneManager::LoadScene("MeshVis");
    // The scene callback fills these raw pointers, so stop here if it has not run.
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->visible());
    parent->SetActive(false);
    EXPECT_FALSE(child->visible());
    // Each condition is restored before the next is broken, so every false result has a single
    // cause.
    parent->SetActive(true);
    child->SetEnabled(false);
    EXPECT_FALSE(child->visible());
    child->SetEnabled(true);
    child->mesh.reset();
    EXPECT_FALSE(child->visible());

    // The registry forgets renderers with their scene.
    const auto& all = eng::MeshRenderer::All();
    // The renderer has no mesh by now yet is still listed: registration does not depend on being
    // visible. This lookup must come before the reset, which ends the scene that owns the child.
    EXPECT_NE(std::find(all.begin(), all.end(), child), all.end());
    eng::Engine::Reset();
    EXPECT_TRUE(eng::MeshRenderer::All().empty());
}

}  // namespace
