// The physics world: its lifetime and the fixed step. Its Bullet bodies, shapes and joints are
// made in PhysicsBodies.cpp and kept in step with the scene in PhysicsSync.cpp.
#include "platform/physics/PhysicsWorld.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsTrace.h"

namespace eng::physics_detail {

World::Impl::Impl() {
    world.setGravity(ToBt(g_gravity));
    world.getSolverInfo().m_numIterations = 20;
}

World::Impl::~Impl() {
    for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

// --- the world's lifetime: it lives while any physics component has state

namespace {
World* g_world = nullptr;
int g_refs = 0;
}  // namespace

// The engine-side system object is made once and stays registered (so nothing unregisters
// while the engine iterates its systems, or after the engine's statics are gone at exit); the
// Bullet world inside it is made with the first physics component and dropped with the last.
World::World() = default;
World::~World() = default;

World* World::Instance() { return (g_world != nullptr && g_world->impl_) ? g_world : nullptr; }

World& World::Acquire() {
    if (g_world == nullptr) {
        g_world = new World();
        Engine::AddSystem(g_world);
    }
    if (!g_world->impl_) {
        UseBulletPool();
        g_world->impl_ = std::make_unique<Impl>();
        if (physics_trace::Observer* watch = physics_trace::g_observer) watch->WorldMade(g_world->impl_->world);
    }
    ++g_refs;
    return *g_world;
}

void World::Release() {
    if (--g_refs > 0 || g_world == nullptr || !g_world->impl_) return;
    // Not in the middle of a step: the empty world then waits for reuse or the next release.
    if (g_world->impl_->stepping) return;
    g_world->impl_.reset();
}

void World::FixedStep(float dt) {
    if (!impl_) return;
    Impl& m = *impl_;
    physics_trace::Observer* const watch = physics_trace::g_observer;
    if (watch) watch->Enter();
    m.stepping = true;
    Sync();
    m.EnsurePacked();
    for (BodySlot& b : m.bodySlots) b.preStepVelocity = FromBt(b.body->getLinearVelocity());
    if (watch) watch->BeforeStep(m.world, dt);
    // Exactly one step of dt: no sub-steps, no interpolation.
    m.world.stepSimulation(dt, 0, dt);
    if (watch) watch->AfterStep(m.world);
    m.WriteBack();
    m.CollectAndDeliver();
    m.retired.clear();
    m.stepping = false;
    if (g_refs <= 0) impl_.reset();
    if (watch) watch->Leave();
}

void World::Sync() { impl_->Sync(); }

void World::SetGravity(const Vec3& g) {
    impl_->world.setGravity(ToBt(g));
    for (BodyState* b : impl_->bodies) impl_->ApplyGravity(*b);
}

int World::CollisionObjectCount() const { return impl_->world.getNumCollisionObjects(); }
int World::ConstraintCount() const { return impl_->world.getNumConstraints(); }
bool World::PackedRecordsCurrent() const { return impl_->PackedIsCurrent(); }
uint64_t World::PackedRecordsMade() const { return impl_->packings; }

}  // namespace eng::physics_detail
