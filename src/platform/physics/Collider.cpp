/*
 * Ties a collider's life to the physics world's record of it: enabling creates the state if there
 * is none and registers it, disabling unregisters but keeps it, and the destructor frees it.
 * Setters work before the first enable too, since a change is passed on only once state exists.
 */
#include "platform/physics/Collider.h"

#include "platform/object/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

using physics_detail::World;

Collider::~Collider() {
    if (state_ != nullptr) World::DestroyState(*this);
}

void Collider::OnEnable() {
    World::EnsureState(*this);
    World::Instance()->ColliderEnabled(*this);
}

void Collider::OnDisable() {
    if (state_ != nullptr) World::Instance()->ColliderDisabled(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (state_ != nullptr) World::Instance()->ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        // A disabled body does not end the search: with one here and an enabled one on the parent,
        // the parent's is returned.
        if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) {
            if (rb->isActiveAndEnabled()) return rb;
        }
    }
    return nullptr;
}

}  // namespace eng
