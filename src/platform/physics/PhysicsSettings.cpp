// The settings that outlive the world (gravity, which layers pass through each other), the
// step on demand, and the world's diagnostics.
#include "platform/log/Log.h"
#include "platform/physics/BulletWorld.h"

namespace eng {

namespace physics_detail {

// Read by each new world as it is built, so a value set while no world exists still takes effect.
Vec3 g_gravity{0.f, -9.81f, 0.f};
// Bit y of entry x means layer x ignores layer y; ignoring 3 and 5 sets bit 5 of entry 3 and bit 3
// of entry 5.
std::array<uint32_t, 32> g_layerIgnore{};

}  // namespace physics_detail

using physics_detail::g_gravity;
using physics_detail::g_layerIgnore;
using physics_detail::LayersIgnore;
using physics_detail::World;

Vec3 Physics::gravity() { return g_gravity; }

void Physics::SetGravity(const Vec3& g) {
    g_gravity = g;
    // A living world holds its own copy, also in each body, so it must be told.
    if (World* w = World::Instance()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Other numbers would index outside the 32 entries or shift past the 32-bit mask.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("Physics::IgnoreLayerCollision: layer numbers must be between 0 and 31.");
        return;
    }
    auto set = [&](int x, int y) {
        uint32_t& bits = g_layerIgnore[static_cast<std::size_t>(x)];
        bits = ignore ? (bits | (1u << y)) : (bits & ~(1u << y));
    };
    set(a, b);
    set(b, a);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) { return LayersIgnore(a, b); }

void Physics::Simulate(float dt) {
    if (World* w = World::Instance()) w->FixedStep(dt);
}

bool Physics::WorldExists() { return World::Instance() != nullptr; }
int Physics::CollisionObjectCount() { return World::Instance() ? World::Instance()->CollisionObjectCount() : 0; }
int Physics::ConstraintCount() { return World::Instance() ? World::Instance()->ConstraintCount() : 0; }

}  // namespace eng
