/*
 * Hands the joint's life cycle to the physics world: enabling ensures its state exists, and
 * disabling, rebuilding and destruction do nothing while that state is null.
 */
#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsWorld.h"

namespace eng {

using physics_detail::World;

Joint::~Joint() {
    if (state_ != nullptr) World::DestroyState(*this);
}

void Joint::OnEnable() {
    World::EnsureState(*this);
    World::Instance()->JointEnabled(*this);
}

void Joint::OnDisable() {
    if (state_ != nullptr) World::Instance()->JointDisabled(*this);
}

void Joint::Rebuild() {
    if (state_ == nullptr || !isActiveAndEnabled()) return;
    World::Instance()->JointDisabled(*this);
    World::Instance()->JointEnabled(*this);
}

}  // namespace eng
