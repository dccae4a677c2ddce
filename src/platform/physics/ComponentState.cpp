// The world's side of the physics components: each one's Bullet state made and dropped, enabled
// and disabled, and a Rigidbody's velocity, forces and simulated pose.
#include <algorithm>

#include "platform/physics/BulletWorld.h"
#include "platform/physics/Joint.h"

namespace eng::physics_detail {
namespace {

// Removes every entry equal to x and keeps the order of the rest. A value that isn't in the list
// changes nothing, so DestroyState can call this whether or not the component was disabled first.
template <class T>
void EraseValue(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

// Does nothing when the state already exists. Acquire runs only when a state is really made, and
// DestroyState calls Release only when one is dropped, so the two stay paired.
void World::EnsureState(Rigidbody& rb) {
    if (rb.state_ != nullptr) return;
    World& w = Acquire();
    auto* s = new BodyState();
    s->owner = &rb;
    // Mass 1, the empty shape and unit inertia only get the body built; ApplyProps below sets it
    // up from the component. No motion state is given, so poses are read from the body's own world
    // transform.
    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &s->empty, btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    s->body = std::make_unique<btRigidBody>(info);
    s->proxy.Own(&rb);
    // Bullet keeps this raw pointer and the contact code casts it back to Proxy. The proxy is part
    // of the BodyState, so it lasts as long as the body does.
    s->body->setUserPointer(&s->proxy);
    rb.state_ = s;
    w.impl_->ApplyProps(*s);
}

void World::EnsureState(Collider& c) {
    if (c.state_ != nullptr) return;
    Acquire();
    auto* s = new ColliderState();
    s->owner = &c;
    c.state_ = s;
}

void World::EnsureState(Joint& j) {
    if (j.state_ != nullptr) return;
    Acquire();
    auto* s = new JointState();
    s->owner = &j;
    j.state_ = s;
}

// Constraints go before the body they refer to, and the body leaves the world before it is freed.
void World::DestroyState(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s == nullptr) return;
    Impl& m = *Instance()->impl_;  // the state exists, so the world does
    m.DropConstraintsOf(s->body.get());
    m.RemoveBodyFromWorld(*s);
    EraseValue(m.bodies, s);
    m.LayoutChanged();
    // Colliders hold plain pointers to their body's state; one left in place would dangle after
    // the delete below.
    for (ColliderState* c : m.colliders) {
        if (c->body == s) c->body = nullptr;
    }
    m.structureDirty = true;
    rb.state_ = nullptr;
    delete s;
    // Has to come last: m refers into the world, which is torn down when its last component goes.
    Release();
}

void World::DestroyState(Collider& c) {
    ColliderState* s = c.state_;
    if (s == nullptr) return;
    Impl& m = *Instance()->impl_;  // the state exists, so the world does
    EraseValue(m.colliders, s);
    m.LayoutChanged();
    m.RemoveStandalone(*s);
    m.DetachFromBody(*s);
    m.structureDirty = true;
    c.state_ = nullptr;
    delete s;
    Release();
}

void World::DestroyState(Joint& j) {
    JointState* s = j.state_;
    if (s == nullptr) return;
    Impl& m = *Instance()->impl_;  // the state exists, so the world does
    // The constraint must go while the state that leads to it still exists.
    m.DropConstraint(*s);
    EraseValue(m.joints, s);
    j.state_ = nullptr;
    delete s;
    Release();
}

// Needs EnsureState first, since the state isn't checked for null. The registered flag keeps a
// repeated call from listing the body twice, and the dirty flag leaves the rest of the work for
// later.
void World::BodyEnabled(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->bodies.push_back(s);
    impl_->LayoutChanged();
    impl_->structureDirty = true;
}

// Undoes BodyEnabled but keeps the BodyState and its btRigidBody, so a later enable reuses them. A
// missing or unregistered state is accepted.
void World::BodyDisabled(Rigidbody& rb) {
    BodyState* s = rb.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    impl_->DropConstraintsOf(s->body.get());
    impl_->RemoveBodyFromWorld(*s);
    EraseValue(impl_->bodies, s);
    impl_->LayoutChanged();
    impl_->structureDirty = true;
}

// Bullet expects a body to be out of the world while its mass or kinematic flag changes, so it is
// taken out and put back. A body that wasn't in the world stays out.
void World::ApplyBodyProps(Rigidbody& rb, bool kinematicChanged) {
    BodyState* s = rb.state_;
    const bool wasIn = s->inWorld;
    impl_->RemoveBodyFromWorld(*s);
    impl_->ApplyProps(*s);
    if (kinematicChanged) {
        // Handed over (or taken back) where the Transform is now, at rest.
        impl_->PlaceFromTransform(*s, true);
        s->body->setLinearVelocity(btVector3(0, 0, 0));
        s->body->setAngularVelocity(btVector3(0, 0, 0));
        s->body->clearForces();
    }
    if (wasIn) impl_->AddBodyToWorld(*s);
}

void World::ColliderEnabled(Collider& c) {
    ColliderState* s = c.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->colliders.push_back(s);
    impl_->LayoutChanged();
    impl_->structureDirty = true;
}

void World::ColliderDisabled(Collider& c) {
    ColliderState* s = c.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    EraseValue(impl_->colliders, s);
    impl_->LayoutChanged();
    impl_->RemoveStandalone(*s);
    impl_->DetachFromBody(*s);
    impl_->structureDirty = true;
}

// Only sets flags, so several changes in a row cost no more than one.
void World::ColliderChanged(Collider& c) {
    ColliderState* s = c.state_;
    s->shapeDirty = true;
    impl_->structureDirty = true;
}

void World::JointEnabled(Joint& j) {
    JointState* s = j.state_;
    if (s->registered) return;
    s->registered = true;
    impl_->joints.push_back(s);
    // No constraint is built here; the joint is only listed and marked as pending.
    impl_->jointsPending = true;
}

void World::JointDisabled(Joint& j) {
    JointState* s = j.state_;
    if (s == nullptr || !s->registered) return;
    s->registered = false;
    impl_->DropConstraint(*s);
    EraseValue(impl_->joints, s);
}

Vec3 World::Velocity(const Rigidbody& rb) const { return FromBt(rb.state_->body->getLinearVelocity()); }

void World::SetVelocity(Rigidbody& rb, const Vec3& v) {
    if (rb.isKinematic()) return;
    rb.state_->body->setLinearVelocity(ToBt(v));
    // A sleeping body isn't moved by Bullet, so without waking it the new velocity would have no
    // effect.
    rb.state_->body->activate(true);
}

Vec3 World::AngularVelocity(const Rigidbody& rb) const { return FromBt(rb.state_->body->getAngularVelocity()); }

void World::SetAngularVelocity(Rigidbody& rb, const Vec3& w) {
    if (rb.isKinematic()) return;
    rb.state_->body->setAngularVelocity(ToBt(w));
    rb.state_->body->activate(true);
}

// On a body of mass 2, a push of 10 gives an acceleration of 5 as Force and 10 as Acceleration,
// and a change in speed of 5 as Impulse and 10 as VelocityChange. Kinematic bodies ignore all
// four.
void World::AddForce(Rigidbody& rb, const Vec3& f, ForceMode mode) {
    if (rb.isKinematic()) return;
    btRigidBody& body = *rb.state_->body;
    // The floor keeps a zero or negative mass from cancelling or reversing an Acceleration push.
    const float mass = std::max(rb.mass(), 1e-4f);
    switch (mode) {
        case ForceMode::Force: body.applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: body.applyCentralForce(ToBt(f * mass)); break;
        case ForceMode::Impulse: body.applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f)); break;
    }
    body.activate(true);
}

void World::AddTorque(Rigidbody& rb, const Vec3& t, ForceMode mode) {
    if (rb.isKinematic()) return;
    btRigidBody& body = *rb.state_->body;
    switch (mode) {
        case ForceMode::Force: body.applyTorque(ToBt(t)); break;
        // Inverting the inverse inertia gives the world inertia; multiplying by it cancels the
        // division Bullet does later, so t comes out as the angular acceleration itself.
        case ForceMode::Acceleration: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * ToBt(t)); break;
        case ForceMode::Impulse: body.applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + ToBt(t)); break;
    }
    body.activate(true);
}

// The Bullet transform includes the body's offset, so its inverse is applied on the right to get
// back to the object's pose. Outside the world the Transform is the one to ask.
Vec3 World::BodyPosition(const Rigidbody& rb) const {
    const BodyState& s = *rb.state_;
    if (!s.inWorld) return rb.transform().position();
    return (Pose::From(s.body->getWorldTransform()) * s.OffsetInverse()).p;
}

Quat World::BodyRotation(const Rigidbody& rb) const {
    const BodyState& s = *rb.state_;
    if (!s.inWorld) return rb.transform().rotation();
    // Multiplying float quaternions drifts away from unit length, hence the normalize.
    return glm::normalize((Pose::From(s.body->getWorldTransform()) * s.OffsetInverse()).q);
}

// A body that merely wants to deactivate still counts as awake.
bool World::IsSleeping(const Rigidbody& rb) const { return rb.state_->body->getActivationState() == ISLAND_SLEEPING; }

void World::WakeUp(Rigidbody& rb) { rb.state_->body->activate(true); }

}  // namespace eng::physics_detail
