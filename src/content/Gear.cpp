#include "content/Gear.h"

#include <cmath>
#include <vector>

#include "content/MeshKit.h"
#include "platform/render/Mesh.h"

namespace content {

namespace {

using eng::Vec2;
using eng::Vec3;

// Along the gun's +Z, the muzzle at z = 0.23 a little above the frame's middle.
std::shared_ptr<const eng::Mesh> GunFrame() {
    MeshKit k;
    const UvMap m = UvMap::Metres(6.f);
    k.Box(Vec3(0.f, 0.f, -0.01f), Vec3(0.034f, 0.058f, 0.1f), m);
    // The cylinder: six flutes round the axis, just ahead of the hammer.
    k.Place(Vec3(0.f, 0.012f, 0.012f), Vec3(90.f, 0.f, 0.f));
    k.Lathe({{0.026f, -0.036f}, {0.031f, -0.03f}, {0.031f, 0.03f}, {0.026f, 0.036f}}, 6, m, true);
    // The barrel, its front sight, the rod under it.
    k.Place(Vec3(0.f, 0.015f, 0.04f), Vec3(90.f, 0.f, 0.f));
    k.Lathe({{0.012f, 0.f}, {0.011f, 0.19f}, {0.0135f, 0.19f}, {0.0135f, 0.2f}, {0.006f, 0.2f}}, 10, m, true, Vec2(1.f), false);
    k.Place(Vec3(0.f, -0.005f, 0.045f), Vec3(90.f, 0.f, 0.f));
    k.Lathe({{0.006f, 0.f}, {0.006f, 0.12f}}, 6, m, true);
    k.Place(eng::Mat4(1.f));
    k.Box(Vec3(0.f, 0.03f, 0.225f), Vec3(0.005f, 0.012f, 0.012f), m);
    // The hammer, cocked back, and the trigger in its guard.
    k.Place(Vec3(0.f, 0.035f, -0.062f), Vec3(-35.f, 0.f, 0.f));
    k.Box(Vec3(0.f, 0.012f, 0.f), Vec3(0.012f, 0.032f, 0.014f), m);
    k.Place(Vec3(0.f, -0.045f, 0.01f), Vec3(0.f));
    k.Lathe({{0.026f, -0.004f}, {0.026f, 0.004f}, {0.019f, 0.004f}, {0.019f, -0.004f}}, 10, m, true, Vec2(0.45f, 1.f), false);
    k.Place(Vec3(0.f, -0.04f, 0.005f), Vec3(15.f, 0.f, 0.f));
    k.Box(Vec3(0.f), Vec3(0.006f, 0.024f, 0.006f), m);
    return k.Make();
}

// The grip, below and behind the frame (the object sits at (0, -0.06, -0.05) of the gun).
std::shared_ptr<const eng::Mesh> GunGrip() {
    MeshKit k;
    k.Place(Vec3(0.f, 0.035f, 0.01f), Vec3(-18.f, 0.f, 0.f));
    k.Limb(Vec3(0.f), Vec3(0.f, -0.085f, 0.f), 0.022f, 0.026f, 10, UvMap::Metres(4.f), Vec2(0.78f, 1.15f));
    return k.Make();
}

// 0.9 m tall, bellied in the middle; the picture once round it, its hoops a fifth from each end.
std::shared_ptr<const eng::Mesh> Barrel() {
    MeshKit k;
    k.Lathe({{0.27f, -0.45f}, {0.29f, -0.3f}, {0.305f, -0.1f}, {0.305f, 0.1f}, {0.29f, 0.3f}, {0.27f, 0.45f}}, 16, UvMap());
    return k.Make();
}

// The body, its shoulder, the neck and its lip; bottom at -0.11.
std::shared_ptr<const eng::Mesh> Bottle() {
    MeshKit k;
    k.Lathe({{0.f, -0.11f},
             {0.05f, -0.11f},
             {0.055f, -0.1f},
             {0.055f, 0.04f},
             {0.045f, 0.075f},
             {0.022f, 0.1f},
             {0.018f, 0.16f},
             {0.023f, 0.165f},
             {0.022f, 0.18f},
             {0.f, 0.18f}},
            12, UvMap(), false, Vec2(1.f), false);
    return k.Make();
}

std::shared_ptr<const eng::Mesh> Crate() {
    MeshKit k;
    const UvMap wood = UvMap::Metres(1.5f);
    k.Box(Vec3(0.f), Vec3(0.76f), wood);
    // Battens round every face's edges, and a brace across the front and back.
    const float e = 0.38f, t = 0.06f;
    for (float a : {-1.f, 1.f})
        for (float b : {-1.f, 1.f}) {
            k.Box(Vec3(a * (e - t * 0.3f), 0.f, b * (e - t * 0.3f)), Vec3(t, 0.8f, t), wood);
            k.Box(Vec3(0.f, a * (e - t * 0.3f), b * (e - t * 0.3f)), Vec3(0.8f, t, t), wood);
            k.Box(Vec3(a * (e - t * 0.3f), b * (e - t * 0.3f), 0.f), Vec3(t, t, 0.8f), wood);
        }
    for (float z : {-1.f, 1.f}) {
        k.Place(Vec3(0.f, 0.f, z * 0.39f), Vec3(0.f, 0.f, 45.f));
        k.Box(Vec3(0.f), Vec3(0.07f, 0.98f, 0.03f), wood);
    }
    return k.Make();
}

std::shared_ptr<const eng::Mesh> Plank() {
    MeshKit k;
    k.Box(Vec3(0.f), Vec3(2.7f, 0.04f, 0.34f), UvMap::Metres(1.f));
    return k.Make();
}

// A plate bent round the body, riveted; `size` as the armour's collider.
std::shared_ptr<const eng::Mesh> Plate() {
    MeshKit k;
    const UvMap m = UvMap::Metres(3.f);
    k.Box(Vec3(0.f), Vec3(0.84f, 0.9f, 0.7f), m);
    k.Box(Vec3(0.f, 0.42f, 0.f), Vec3(0.92f, 0.1f, 0.9f), m);
    for (float x : {-0.36f, 0.36f})
        for (float y : {-0.35f, 0.3f}) k.Ellipsoid(Vec3(x, y, 0.38f), Vec3(0.04f, 0.04f, 0.06f), 6, 3, m, true);
    return k.Make();
}

std::shared_ptr<const eng::Mesh> Helmet() {
    // A dome with a rim, open below (the head is under it).
    MeshKit k;
    std::vector<Ring> rings = {{0.56f, -0.5f}, {0.56f, -0.42f}};
    for (int i = 0; i <= 5; ++i) {
        const float t = 1.5707963f * static_cast<float>(i) / 5.f;
        rings.push_back({0.5f * std::cos(t), -0.42f + 0.92f * std::sin(t)});
    }
    k.Lathe(rings, 12, UvMap::Metres(3.f), true, Vec2(1.f), true);
    return k.Make();
}

}  // namespace

const Gear& SharedGear() {
    static const Gear gear = [] {
        Gear g;
        g.gunFrame = GunFrame();
        g.gunGrip = GunGrip();
        g.barrel = Barrel();
        g.bottle = Bottle();
        g.crate = Crate();
        g.plank = Plank();
        g.plate = Plate();
        g.helmet = Helmet();
        MeshKit shard;
        shard.Prism({{-0.5f, -0.5f}, {0.5f, -0.3f}, {0.1f, 0.5f}}, 1.f, UvMap());
        g.shard = shard.Make();
        return g;
    }();
    return gear;
}

}  // namespace content
