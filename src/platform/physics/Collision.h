#pragma once
// What a component hears when its collider starts touching another one. Everything is seen
// from the receiver's side: `collider` is the other collider, contact normals point from the
// other collider towards the receiver and contact points lie on the other collider's surface.
#include <array>

#include "platform/math/Math.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"

namespace eng {

class Collider;
class Rigidbody;

struct ContactPoint {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float separation = 0.f;  // negative while the two overlap
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

struct Collision {
    static constexpr int kMaxContacts = 4;

    Ref<Collider> collider;      // the other collider
    Ref<Rigidbody> rigidbody;    // the other collider's attached body (null when static)
    Ref<GameObject> gameObject;  // the other collider's object
    Vec3 relativeVelocity{0.f};  // receiver's velocity minus the other's, before the contact
    std::array<ContactPoint, kMaxContacts> contacts{};
    int contactCount = 0;

    const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
    Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

}  // namespace eng
