/*
 * Forwards a body component's calls to the physics world, while mass, drag and the flags are also
 * kept in the component's own fields. state_ links the two sides: property setters, pose reads and
 * sleep calls work without it, whereas velocities and forces create it on demand. EnsureState
 * therefore has to run before World::Instance() is used wherever state_ may still be null.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsWorld.h"

namespace eng {

using physics_detail::World;

Rigidbody::~Rigidbody() {
    if (state_ != nullptr) World::DestroyState(*this);
}

void Rigidbody::OnEnable() {
    World::EnsureState(*this);
    World::Instance()->BodyEnabled(*this);
}

void Rigidbody::OnDisable() {
    if (state_ != nullptr) World::Instance()->BodyDisabled(*this);
}

// Without a state only the field changes; the world reads nothing until a body exists.
void Rigidbody::SetMass(float m) {
    mass_ = m;
    if (state_ != nullptr) World::Instance()->ApplyBodyProps(*this, false);
}

void Rigidbody::SetDrag(float d) {
    drag_ = d;
    if (state_ != nullptr) World::Instance()->ApplyBodyProps(*this, false);
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = d;
    if (state_ != nullptr) World::Instance()->ApplyBodyProps(*this, false);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Setting the same value again must not reach ApplyBodyProps, where true announces a switch
    // between kinematic and dynamic.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (state_ != nullptr) World::Instance()->ApplyBodyProps(*this, true);
}

void Rigidbody::SetUseGravity(bool g) {
    useGravity_ = g;
    if (state_ != nullptr) World::Instance()->ApplyBodyProps(*this, false);
}

// The Bullet body exists from the first use on, so a velocity set while the object is still
// hidden (or before it wakes) is kept.
Vec3 Rigidbody::velocity() const {
    // Even this const getter may create the state, hence the cast.
    World::EnsureState(const_cast<Rigidbody&>(*this));
    return World::Instance()->Velocity(*this);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    World::EnsureState(*this);
    World::Instance()->SetVelocity(*this, v);
}

Vec3 Rigidbody::angularVelocity() const {
    World::EnsureState(const_cast<Rigidbody&>(*this));
    return World::Instance()->AngularVelocity(*this);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    World::EnsureState(*this);
    World::Instance()->SetAngularVelocity(*this, w);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    World::EnsureState(*this);
    World::Instance()->AddForce(*this, force, mode);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    World::EnsureState(*this);
    World::Instance()->AddTorque(*this, torque, mode);
}

Vec3 Rigidbody::position() const {
    // Reading the pose creates no body; until there is one, the Transform is the answer.
    if (state_ == nullptr) return transform().position();
    return World::Instance()->BodyPosition(*this);
}

Quat Rigidbody::rotation() const {
    if (state_ == nullptr) return transform().rotation();
    return World::Instance()->BodyRotation(*this);
}

// A component without a state counts as awake.
bool Rigidbody::IsSleeping() const { return state_ != nullptr && World::Instance()->IsSleeping(*this); }

void Rigidbody::WakeUp() {
    if (state_ != nullptr) World::Instance()->WakeUp(*this);
}

}  // namespace eng
