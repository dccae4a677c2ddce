#pragma once
// Collision shapes. A collider on an object with a Rigidbody (or under one) moves with that
// body; a collider without one is static and follows its transform every physics step, so
// animation can move it. A disabled collider takes no part in anything.
#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

class Rigidbody;
namespace physics_detail {
struct ColliderState;
class World;
}  // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // Offset of the shape in the object's local space.
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);

    // The Rigidbody on this object or the nearest parent that has one (enabled), or null.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    // Shape parameters changed: the physics world rebuilds the shape.
    void ShapeChanged();

private:
    friend class physics_detail::World;
    physics_detail::ColliderState* state_ = nullptr;
    bool isTrigger_ = false;
    Vec3 center_{0.f};
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(const Vec3& size, const Vec3& center = Vec3(0.f)) : size_(size) { SetCenter(center); }
    const Vec3& size() const { return size_; }
    void SetSize(const Vec3& s) {
        size_ = s;
        ShapeChanged();
    }

private:
    Vec3 size_{1.f};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    explicit SphereCollider(float radius, const Vec3& center = Vec3(0.f)) : radius_(radius) { SetCenter(center); }
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        ShapeChanged();
    }

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    // Axis the capsule's height runs along: 0 = X, 1 = Y, 2 = Z.
    CapsuleCollider() = default;
    CapsuleCollider(float radius, float height, int direction = 1, const Vec3& center = Vec3(0.f))
        : radius_(radius), height_(height), direction_(direction) {
        SetCenter(center);
    }
    float radius() const { return radius_; }
    float height() const { return height_; }  // end to end, caps included
    int direction() const { return direction_; }
    void SetRadius(float r) {
        radius_ = r;
        ShapeChanged();
    }
    void SetHeight(float h) {
        height_ = h;
        ShapeChanged();
    }
    void SetDirection(int axis) {
        direction_ = axis;
        ShapeChanged();
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace eng
