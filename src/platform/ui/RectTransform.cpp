#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/object/Transform.h"

namespace eng {

Rect RectTransform::ScreenRect() const {
    const Vec3 p = transform().position();
    const Vec3 s = transform().lossyScale();
    const float w = sizeDelta.x * std::fabs(s.x);
    const float h = sizeDelta.y * std::fabs(s.y);
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

}  // namespace eng
