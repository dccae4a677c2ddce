#pragma once
// A perspective camera. It looks along its Transform's +Z (+X right, +Y up); the aspect is the
// screen's width over height. Screen points are pixels from the bottom left, and their z is the
// depth along the view direction.
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/physics/Ray.h"

namespace eng {

class Camera final : public Component {
public:
    Camera() = default;

    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};

    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(const Vec3& screen) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;

    // For the renderer: world -> view (left-handed, +Z ahead) and view -> clip (depth -1..1).
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    // The first enabled camera tagged "MainCamera"; none without one. (Not whichever camera
    // comes first: a scene that lost the tag would be drawn and fitted through the wrong one.)
    static Camera* main();
};

}  // namespace eng
