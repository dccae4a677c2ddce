#pragma once
// A half-line: where it starts and where it points (direction is kept normalised).
#include "platform/math/Math.h"

namespace eng {

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};

    Ray() = default;
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(glm::length(d) > 0.f ? glm::normalize(d) : d) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace eng
