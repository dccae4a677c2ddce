#pragma once
// A simulated body. Dynamic bodies write their pose back into the Transform after every physics
// step; kinematic bodies follow their Transform. Moving the Transform of a dynamic body from
// code teleports it (its velocity is kept). Velocity survives the object being hidden and shown.
#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

namespace physics_detail {
struct BodyState;
class World;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // mass x distance / time^2, applied over the next step
    Acceleration,    // distance / time^2, applied over the next step, ignores mass
    Impulse,         // mass x distance / time, at once
    VelocityChange,  // distance / time, at once, ignores mass
};

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

    bool isKinematic() const { return isKinematic_; }
    // Switching off hands the body to the simulation where its Transform is now, at rest.
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vec3& w);

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // The body's simulated pose (the Transform's, once the step wrote it back).
    Vec3 position() const;
    Quat rotation() const;
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class physics_detail::World;
    physics_detail::BodyState* state_ = nullptr;
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
};

}  // namespace eng
