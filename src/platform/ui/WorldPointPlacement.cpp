/*
 * Projects a world point to the screen and converts it to the parent's local units for the
 * followed axes. LateUpdate() compares the screen size and field of view with those of the last
 * placement, and the initial -1 values make its first run place the element. A changed
 * `worldPoint` or a moved camera is not noticed, so such callers use Place().
 */
#include "platform/ui/WorldPointPlacement.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/screen/Screen.h"
#include "platform/ui/RectTransform.h"

namespace eng {

void WorldPointPlacement::Place() {
    Camera* cam = camera.get();
    if (cam == nullptr) return;
    placedW_ = Screen::width;
    placedH_ = Screen::height;
    placedFov_ = cam->fieldOfView;
    Transform* parent = transform().parent();
    const Vec3 screen = cam->WorldToScreenPoint(worldPoint);
    // Screen pixels into the parent's units.
    const Vec3 origin = parent != nullptr ? parent->position() : Vec3(0.f);
    const Vec3 scale = parent != nullptr ? parent->lossyScale() : Vec3(1.f);
    if (scale.x == 0.f || scale.y == 0.f) return;
    Vec3 lp = transform().localPosition();
    if (followX && screen.z > 0.f) lp.x = (screen.x - origin.x) / scale.x;
    if (followY) {
        lp.y = screen.z > 0.f ? (screen.y - origin.y) / scale.y : fallbackY;
        if (const RectTransform* pr = parent != nullptr ? parent->gameObject().GetComponent<RectTransform>() : nullptr) {
            // Measured from the parent's pivot: height 600 with pivot 0.5 puts the top at 300, and
            // a margin of 20 caps y at 280.
            const float top = (1.f - pr->pivot.y) * pr->size().y;
            lp.y = std::min(lp.y, top - topMargin);
        }
    }
    transform().SetLocalPosition(lp);
}

void WorldPointPlacement::LateUpdate() {
    const Camera* cam = camera.get();
    if (cam == nullptr) return;
    if (placedW_ != Screen::width || placedH_ != Screen::height || placedFov_ != cam->fieldOfView) Place();
}

}  // namespace eng
