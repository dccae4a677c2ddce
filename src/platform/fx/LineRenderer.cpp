/*
 * Guards access to a line's points by index and turns them into world space when they are held
 * local to the object.
 */
#include "platform/fx/LineRenderer.h"

#include "platform/object/Transform.h"

namespace eng {

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index < 0 || index >= positionCount()) return;
    points_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    // An index outside the list reads as the zero vector, the same as a real point there.
    if (index < 0 || index >= positionCount()) return Vec3(0.f);
    return points_[static_cast<std::size_t>(index)];
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
    if (useWorldSpace) return points_;
    std::vector<Vec3> out;
    out.reserve(points_.size());
    for (const Vec3& p : points_) out.push_back(transform().TransformPoint(p));
    return out;
}

}  // namespace eng
