#pragma once
// A line through a list of points (world space unless useWorldSpace is off, then local to the
// object), with a width and colour from start to end. It is drawn while the component is
// enabled and its object active.
#include <algorithm>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

class LineRenderer final : public Component {
public:
    bool useWorldSpace = true;
    float startWidth = 0.02f, endWidth = 0.02f;
    Color startColor = Color::Red(), endColor = Color::Red();

    int positionCount() const { return static_cast<int>(points_.size()); }
    void SetPositionCount(int n) { points_.resize(static_cast<std::size_t>(std::max(n, 0)), Vec3(0.f)); }
    // Index outside 0..count-1 is ignored.
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { points_ = std::move(points); }
    const std::vector<Vec3>& positions() const { return points_; }
    // The points in world space, as the renderer draws them.
    std::vector<Vec3> WorldPositions() const;

    bool IsDrawn() const { return isActiveAndEnabled() && points_.size() >= 2; }

private:
    std::vector<Vec3> points_;
};

}  // namespace eng
