#pragma once
// Drawing over everything, after the game's interface: what the platform's own services show
// (the ads' full-screen cover and banner). The service draws itself through this small
// interface and the renderer implements it, so neither knows the other. Screen pixels, origin
// at the bottom left, drawn in call order.
#include <functional>
#include <string_view>

#include "platform/math/Math.h"

namespace eng {

class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    // A filled rectangle from (x0, y0) to (x1, y1).
    virtual void FillRect(float x0, float y0, float x1, float y1, const Color& color) = 0;
    // One bold label of `size` pixels, centred in the rectangle and wrapped to its width.
    virtual void Label(std::string_view text, float x, float y, float width, float height, float size, const Color& color) = 0;
};

// Draws one frame's overlay onto a screen of width x height pixels.
using OverlayDrawer = std::function<void(OverlayPainter& painter, float width, float height)>;

}  // namespace eng
