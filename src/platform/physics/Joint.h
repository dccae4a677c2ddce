#pragma once
// Joints tie the Rigidbody on this object to `connectedBody` (or to the world when none). The
// joint holds the two bodies as they are placed when it first takes effect, so a ragdoll built
// in its pose stays in one piece when its parts are let go. Parts joined together do not
// collide with each other.
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"

namespace eng {

class Rigidbody;
namespace physics_detail {
struct JointState;
class World;
}  // namespace physics_detail

class Joint : public Component {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0.f};              // in this object's local space
    Vec3 axis{1.f, 0.f, 0.f};      // twist axis, local space
    bool enableCollision = false;  // between the two joined bodies

    void OnEnable() override;
    void OnDisable() override;

    // Takes up new settings (connected body, anchor, limits) by rebuilding the constraint.
    void Rebuild();

protected:
    Joint() = default;

private:
    friend class physics_detail::World;
    physics_detail::JointState* state_ = nullptr;
};

// A ball-and-socket joint with a swing cone and a twist limit, for ragdoll limbs.
class CharacterJoint final : public Joint {
public:
    CharacterJoint() = default;
    Vec3 swingAxis{0.f, 1.f, 0.f};  // local space, perpendicular to `axis`
    float swing1Limit = 40.f;       // degrees about swingAxis
    float swing2Limit = 40.f;       // degrees about the third axis
    float twistLimit = 45.f;        // degrees either way about `axis`
};

// Locks the two bodies together.
class FixedJoint final : public Joint {
public:
    FixedJoint() = default;
};

}  // namespace eng
