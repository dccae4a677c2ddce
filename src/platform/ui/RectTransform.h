#pragma once
// Size and pivot of an interface element. Under a screen-overlay canvas the element's world
// position (its Transform) is its screen position in pixels from the bottom left, the same
// space as the pointer. The rectangle is size x lossy scale, placed so that the pivot (0..1 in
// each axis, 0.5 = centre) sits at that position. Rotation is ignored by hit tests.
#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;  // x, y: bottom-left corner

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a tap on the border of a button still counts; but a rectangle of no
    // area (an element shrunk to nothing) holds no point at all, not even its own corner.
    bool Contains(Vec2 p) const {
        if (!(width > 0.f) || !(height > 0.f)) return false;
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;
    explicit RectTransform(Vec2 size, Vec2 pivot = {0.5f, 0.5f}) : sizeDelta(size), pivot(pivot) {}

    Vec2 sizeDelta{100.f, 100.f};
    Vec2 pivot{0.5f, 0.5f};

    // The rectangle on screen, in pixels.
    Rect ScreenRect() const;
};

}  // namespace eng
