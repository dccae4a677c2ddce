// The street's props and the desert past the town, placed from the level's own seed.
#include <cmath>
#include <memory>
#include <vector>

#include "content/LevelParts.h"
#include "content/MeshKit.h"
#include "content/Noise.h"
#include "content/Street.h"
#include "content/Textures.h"
#include "platform/object/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace content {

namespace {

using eng::Vec2;
using eng::Vec3;
using Shared = std::shared_ptr<const eng::Mesh>;

// A draw of the props' own: the level's seed and a running count, hashed.
class Draws {
public:
    explicit Draws(uint32_t seed) : seed_(seed) {}
    // Each call moves the count on by one, so a draw added or removed anywhere shifts the values
    // of those after it. A hash of 0.4 turns Range(3, 5.5) into 4.
    float Range(float a, float b) { return a + (b - a) * noise::Unit(count_++, 0u, seed_); }
    // Truncation turns a draw of 3.7 into index 3; the min holds the result at n - 1 should the
    // draw come out as n itself.
    int Pick(int n) { return std::min(static_cast<int>(Range(0.f, static_cast<float>(n))), n - 1); }

private:
    uint32_t seed_;
    uint32_t count_ = 0;
};

const UvMap kMetre = UvMap::Metres(1.f);

Shared Wheel() {
    MeshKit k;
    // Standing in its XY plane: the lathe's axis turned onto Z.
    k.Place(Vec3(0.f, 0.5f, 0.f), Vec3(90.f, 0.f, 0.f));
    // The profile gives radius against height along the axis, and ends on its first point so that
    // the rim is a closed ring. The outer radius of 0.5 equals the lift in the placement above,
    // which rests the wheel on the ground.
    k.Lathe({{0.44f, -0.035f}, {0.5f, -0.035f}, {0.5f, 0.035f}, {0.44f, 0.035f}, {0.44f, -0.035f}}, 18, kMetre, true, Vec2(1.f),
            false);
    k.Lathe({{0.08f, -0.07f}, {0.08f, 0.07f}}, 8, kMetre, true);
    for (int i = 0; i < 10; ++i) {
        const float a = 360.f * static_cast<float>(i) / 10.f;
        // The matrix turns the spoke about the hub first and lifts it afterwards; in the other
        // order the spokes would swing round a point on the ground. Ten spokes stand 36 degrees
        // apart.
        k.Place(glm::translate(eng::Mat4(1.f), Vec3(0.f, 0.5f, 0.f)) * glm::mat4_cast(eng::EulerDegrees(0.f, 0.f, a)));
        // Given as centre and full size, the spoke runs from 0.07 to 0.45 out from the hub's
        // middle, so each end is sunk a centimetre into hub or rim.
        k.Box(Vec3(0.f, 0.26f, 0.f), Vec3(0.04f, 0.38f, 0.03f), kMetre);
    }
    return k.Make();
}

Shared Trough() {
    MeshKit k;
    k.Box(Vec3(0.f, 0.08f, 0.f), Vec3(1.6f, 0.06f, 0.6f), kMetre);
    for (float s : {-1.f, 1.f}) {
        k.Box(Vec3(0.f, 0.3f, s * 0.28f), Vec3(1.6f, 0.46f, 0.06f), kMetre);
        k.Box(Vec3(s * 0.77f, 0.3f, 0.f), Vec3(0.06f, 0.46f, 0.56f), kMetre);
        for (float t : {-1.f, 1.f}) k.Box(Vec3(s * 0.7f, 0.05f, t * 0.25f), Vec3(0.1f, 0.1f, 0.1f), kMetre);
    }
    return k.Make();
}

Shared Water() {
    MeshKit k;
    // Cut to the trough's inside: its walls' inner faces at 0.74 and 0.25 from the middle leave
    // 1.48 by 0.5. The surface lies at 0.45, below the rim at 0.53.
    k.Box(Vec3(0.f, 0.44f, 0.f), Vec3(1.48f, 0.02f, 0.5f), kMetre);
    return k.Make();
}

// Three metres of rail fence: four posts, two rails (one of them sagging).
Shared Fence() {
    MeshKit k;
    for (int i = 0; i < 4; ++i) k.Box(Vec3(-1.5f + static_cast<float>(i), 0.55f, 0.f), Vec3(0.1f, 1.1f, 0.1f), kMetre);
    k.Box(Vec3(0.f, 0.85f, 0.06f), Vec3(3.f, 0.08f, 0.04f), kMetre);
    // The placement stays in force for the boxes that follow, so the upright parts are added
    // before it. Three degrees over half the rail's length raises one end and lowers the other by
    // about 8 cm.
    k.Place(Vec3(0.f, 0.45f, 0.06f), Vec3(0.f, 0.f, 3.f));
    k.Box(Vec3(0.f), Vec3(3.f, 0.08f, 0.04f), kMetre);
    return k.Make();
}

Shared HitchingPost() {
    MeshKit k;
    for (float x : {-0.9f, 0.9f}) k.Box(Vec3(x, 0.5f, 0.f), Vec3(0.12f, 1.f, 0.12f), kMetre);
    k.Box(Vec3(0.f, 0.92f, 0.f), Vec3(2.f, 0.1f, 0.1f), kMetre);
    return k.Make();
}

Shared LampPost() {
    MeshKit k;
    k.Box(Vec3(0.f, 1.4f, 0.f), Vec3(0.12f, 2.8f, 0.12f), kMetre);
    k.Box(Vec3(0.22f, 2.7f, 0.f), Vec3(0.5f, 0.07f, 0.07f), kMetre);
    return k.Make();
}

// The lantern hanging from the lamp post's arm: its glass glows.
Shared Lantern() {
    MeshKit k;
    // Modelled in the lamp post's own frame, under an arm that reaches x = 0.47, so both meshes
    // must be put at the same place with the same yaw.
    k.Box(Vec3(0.4f, 2.42f, 0.f), Vec3(0.18f, 0.26f, 0.18f), kMetre);
    k.Lathe({{0.13f, 2.55f}, {0.f, 2.66f}}, 4, kMetre, true);
    return k.Make();
}

// A saguaro: a ribbed trunk and two arms that turn up.
Shared Cactus(float height, float armA, float armB) {
    MeshKit k;
    const UvMap ribs;  // once round, the picture's sixteen ribs
    k.Limb(Vec3(0.f), Vec3(0.f, height, 0.f), 0.2f, 0.17f, 12, ribs);
    for (float s : {-1.f, 1.f}) {
        // The arms are set as shares of the height. At 2.6 m and a share of 0.45 the arm leaves
        // the trunk at 1.17, turns up at 1.22 and ends near 2.05, below the trunk's top.
        const float y = height * (s < 0.f ? armA : armB);
        k.Limb(Vec3(0.f, y, 0.f), Vec3(s * 0.45f, y + 0.05f, 0.f), 0.12f, 0.12f, 10, ribs);
        k.Limb(Vec3(s * 0.45f, y + 0.05f, 0.f), Vec3(s * 0.45f, y + height * 0.32f, 0.f), 0.12f, 0.1f, 10, ribs);
    }
    return k.Make();
}

// A ball of dry twigs: a few overlapping, faceted shells.
Shared Tumbleweed() {
    MeshKit k;
    for (int i = 0; i < 5; ++i) {
        const float a = static_cast<float>(i) * 1.3f;
        k.Ellipsoid(Vec3(0.08f * std::cos(a), 0.34f + 0.05f * std::sin(a * 2.f), 0.08f * std::sin(a)),
                    Vec3(0.3f - 0.02f * static_cast<float>(i)), 6 + i % 3, 4, kMetre, true);
    }
    return k.Make();
}

Shared Rock() {
    MeshKit k;
    // Both lumps reach below zero, this one to -0.25, so the rock looks bedded in the sand.
    // Scaling about the origin keeps it sunk at any size.
    k.Ellipsoid(Vec3(0.f, 0.15f, 0.f), Vec3(0.6f, 0.4f, 0.45f), 7, 4, UvMap::Metres(0.5f), true);
    k.Ellipsoid(Vec3(0.35f, 0.1f, 0.2f), Vec3(0.35f, 0.25f, 0.3f), 6, 3, UvMap::Metres(0.5f), true);
    return k.Make();
}

// A mesa: a wide foot, steep cliffs, a flat top; in rock's layered bands.
Shared Mesa() {
    MeshKit k;
    // Built about one unit in radius and height, so the scale given to Put is its real size in
    // metres. The foot starts slightly below zero to bury its edge, and the last point at radius
    // zero closes the flat top.
    k.Lathe({{1.f, -0.02f}, {0.9f, 0.12f}, {0.74f, 0.3f}, {0.7f, 0.86f}, {0.64f, 1.f}, {0.f, 1.f}}, 7, UvMap::Metres(4.f), true);
    return k.Make();
}

struct PropMeshes {
    Shared wheel, trough, water, fence, hitch, lamp, lantern, cactus[3], tumbleweed, rock, mesa;
};

const PropMeshes& SharedProps() {
    // Built on the first call and kept until the program ends; props of one kind share a mesh and
    // differ by transform and material.
    static const PropMeshes m = [] {
        PropMeshes p;
        p.wheel = Wheel();
        p.trough = Trough();
        p.water = Water();
        p.fence = Fence();
        p.hitch = HitchingPost();
        p.lamp = LampPost();
        p.lantern = Lantern();
        p.cactus[0] = Cactus(2.6f, 0.45f, 0.6f);
        p.cactus[1] = Cactus(1.9f, 0.5f, 0.4f);
        p.cactus[2] = Cactus(3.2f, 0.38f, 0.55f);
        p.tumbleweed = Tumbleweed();
        p.rock = Rock();
        p.mesa = Mesa();
        return p;
    }();
    return m;
}

void Put(eng::Scene& s, eng::Transform& town, const char* name, const Shared& mesh, const eng::Material& m, Vec3 at, float yaw,
         Vec3 scale = Vec3(1.f), Vec3 tilt = Vec3(0.f)) {
    GameObject& go = Child(s, name, &town, at);
    // The turn about Y comes from yaw alone; tilt.y is not read.
    go.transform().SetLocalRotation(eng::EulerDegrees(tilt.x, yaw, tilt.z));
    go.transform().SetLocalScale(scale);
    go.AddComponent<eng::MeshRenderer>(mesh, m);
}

}  // namespace

void BuildStreetProps(eng::Scene& s, eng::Transform& town, uint32_t seed) {
    const PropMeshes& m = SharedProps();
    Draws draw(seed);
    const eng::Material wood = SurfaceMaterial(Surface::Wood, 1.f, eng::Color(0.8f, 0.66f, 0.55f, 1.f));
    const eng::Material cactus = SurfaceMaterial(Surface::Cactus);
    const eng::Material rock = SurfaceMaterial(Surface::Rock, 1.f, eng::Color(0.92f, 0.86f, 0.8f, 1.f));
    const eng::Material mesaRock = SurfaceMaterial(Surface::Rock);
    eng::Material water;
    water.color = eng::Color(0.28f, 0.45f, 0.5f, 1.f);
    water.roughness = 0.05f;
    eng::Material glow;
    glow.color = eng::Color(1.f, 0.82f, 0.45f, 1.f);
    // Unlit, so the lantern keeps its full colour whatever light falls on it.
    glow.unlit = true;
    eng::Material weed;
    weed.color = eng::Color(0.62f, 0.48f, 0.3f, 1.f);
    weed.albedo = SurfaceTexture(Surface::Wood);

    // Down both sides, just off the boardwalks: one prop every few metres, of a kind the level
    // draws. The middle of the street stays clear for the duel.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        // The step is drawn after each prop is placed. Steps of 3 to 5.5 m between 4 and 36 put
        // six to eleven props on a side, and the second side carries on the same run of draws, so
        // it does not mirror the first.
        for (float z = 4.f; z < 36.f; z += draw.Range(3.f, 5.5f)) {
            const Vec3 at(sx * draw.Range(2.05f, 2.35f), 0.f, z);
            switch (draw.Pick(6)) {
                case 0:
                    // Leaning against the boardwalk.
                    Put(s, town, "WagonWheel", m.wheel, wood, at + Vec3(sx * 0.1f, 0.f, 0.f), 90.f + draw.Range(-20.f, 20.f),
                        Vec3(1.f), Vec3(0.f, 0.f, 0.f));
                    break;
                case 1:
                    Put(s, town, "Trough", m.trough, wood, at, 90.f);
                    // Same place and yaw as the trough, or the water would stick out of its walls.
                    // The quarter turn lays the long side along the street.
                    Put(s, town, "Water", m.water, water, at, 90.f);
                    break;
                case 2: Put(s, town, "HitchingPost", m.hitch, wood, at - Vec3(sx * 0.2f, 0.f, 0.f), 90.f); break;
                case 3:
                    // The arm points along +X in the mesh. That already faces the street from the
                    // left side; on the right it takes a half turn.
                    Put(s, town, "Lamp", m.lamp, wood, at, side < 0 ? 0.f : 180.f);
                    Put(s, town, "Lantern", m.lantern, glow, at, side < 0 ? 0.f : 180.f);
                    break;
                case 4:
                    Put(s, town, "Tumbleweed", m.tumbleweed, weed, at - Vec3(sx * 0.4f, 0.f, 0.f), draw.Range(0.f, 360.f));
                    break;
                default: Put(s, town, "Rock", m.rock, rock, at, draw.Range(0.f, 360.f), Vec3(draw.Range(0.6f, 1.1f))); break;
            }
        }
    }
    // Past the town: the open desert, fenced here and there, cacti and rocks.
    for (int i = 0; i < 26; ++i) {
        const float side = draw.Range(0.f, 1.f) < 0.5f ? -1.f : 1.f;
        const Vec3 at(side * draw.Range(2.5f, 22.f), 0.f, draw.Range(38.f, 90.f));
        // Kinds 2 and 3 both fall to the last branch, so cacti get two of the four shares, and
        // fences and rocks one each.
        const int kind = draw.Pick(4);
        if (kind == 0)
            Put(s, town, "Fence", m.fence, wood, at, draw.Range(-15.f, 15.f));
        else if (kind == 1)
            Put(s, town, "Rock", m.rock, rock, at, draw.Range(0.f, 360.f), Vec3(draw.Range(0.8f, 2.4f)));
        else
            Put(s, town, "Cactus", m.cactus[draw.Pick(3)], cactus, at, draw.Range(0.f, 360.f), Vec3(draw.Range(0.8f, 1.3f)));
    }
    for (int i = 0; i < 3; ++i) {
        // The first draw picks the side and the second the distance, at least 1.6 m out, which
        // leaves the middle of the street open.
        const Vec3 at(draw.Range(-1.f, 1.f) < 0.f ? -draw.Range(1.6f, 3.f) : draw.Range(1.6f, 3.f), 0.f, draw.Range(16.f, 34.f));
        Put(s, town, "Tumbleweed", m.tumbleweed, weed, at, draw.Range(0.f, 360.f), Vec3(draw.Range(0.7f, 1.1f)));
    }
    // The mesas on the horizon, in the haze.
    for (int i = 0; i < 6; ++i) {
        // Centres stand 68 m apart from -170 to 170. With up to 15 m of shift either way,
        // neighbours stay at least 38 m apart in x.
        const float x = -170.f + 68.f * static_cast<float>(i) + draw.Range(-15.f, 15.f);
        const Vec3 at(x, 0.f, draw.Range(150.f, 210.f));
        Put(s, town, "Mesa", m.mesa, mesaRock, at, draw.Range(0.f, 360.f),
            Vec3(draw.Range(25.f, 45.f), draw.Range(14.f, 30.f), draw.Range(20.f, 35.f)));
    }
}

}  // namespace content
