#pragma once
// Keeps an interface element over a point of the world: whenever the screen or the camera's
// field of view changes (a resize, a refit of the camera), the element moves to the screen point
// of `worldPoint` as `camera` sees it, along the axes it follows. A placement taken once from a
// screen point would keep the first screen's numbers.
//
// The element's vertical place is kept within its parent's rectangle, `topMargin` reference
// units below the top; with the point behind the camera it goes to `fallbackY` (parent units).
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"

namespace eng {

class Camera;

class WorldPointPlacement final : public Component {
public:
    Ref<Camera> camera;
    Vec3 worldPoint{0.f};
    bool followX = false;
    bool followY = true;
    float topMargin = 0.f;
    float fallbackY = 0.f;

    // Moves the element now.
    void Place();

    void LateUpdate() override;

private:
    int placedW_ = -1, placedH_ = -1;
    float placedFov_ = -1.f;
};

}  // namespace eng
