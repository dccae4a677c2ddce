#pragma once
// A perspective camera. It looks along its Transform's +Z (+X right, +Y up); the aspect is the
// screen's width over height, or its target texture's when it draws into one. Screen points
// are pixels from the bottom left, and their z is the depth along the view direction.
//
// A camera with a target texture draws a picture for the interface (a raw image shows it)
// instead of the screen; the culling mask says which layers a camera sees, so a model staged
// for such a picture stays out of the main view.
//
// A screen camera whose clear flags are Depth draws over the main view: after the scene, with
// the depth buffer cleared, only its own layers, through its own projection (field of view,
// near and far planes; the screen's aspect). The player's first-person arm and gun go on a
// layer of their own that the main camera leaves out and such a camera sees, so the scene
// never cuts into them. Several of them draw in the order of their `depth`.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/camera/RenderTexture.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/physics/Ray.h"

namespace eng {

class Camera final : public Component {
public:
    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    // Skybox: the sky (where the renderer draws one) behind everything; SolidColor: the
    // background colour, alpha included, so a picture can be see-through around its model;
    // Depth: over the main view, clearing only the depth (see above).
    enum class ClearFlags { Skybox, SolidColor, Depth };
    ClearFlags clearFlags = ClearFlags::Skybox;
    // Among the cameras that draw over the main view, higher draws later.
    float depth = 0.f;
    // One bit per object layer (1 << layer); the ground belongs to the default layer.
    uint32_t cullingMask = ~0u;
    // Null: the screen.
    std::shared_ptr<RenderTexture> targetTexture;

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

    // Whether this camera sees objects of `layer`.
    bool Sees(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u) != 0; }

    // The first enabled camera tagged "MainCamera" that draws to the screen; none without one.
    // (Not whichever camera comes first: a scene that lost the tag would be drawn and fitted
    // through the wrong one.)
    static Camera* main();
    // Every live camera, in creation order (active or not); the renderer walks this.
    static const std::vector<Camera*>& All();

private:
    // tan(fov / 2), kept for the field of view it was taken for: the crosshair turns screen
    // points into rays every frame, at a field of view that seldom changes.
    float HalfFovTan() const;
    mutable float tanFor_ = std::numeric_limits<float>::quiet_NaN();  // none taken yet
    mutable float tan_ = 0.f;
};

}  // namespace eng
