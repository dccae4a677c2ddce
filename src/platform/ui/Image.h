#pragma once
// A picture (or a plain rectangle of its colour) with an optional fill: a filled image shows
// only fillAmount (0..1) of itself, cut along its fill method from its fill origin.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace eng {

class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Origins: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top; radial fills
    // 0..3 = bottom, right, top, left (where the sweep begins).

    Image() = default;
    explicit Image(Sprite s) : sprite(std::move(s)) {}

    Sprite sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float v) { fillAmount_ = Clamp01(v); }

    GraphicKind kind() const override { return GraphicKind::Image; }

private:
    float fillAmount_ = 1.f;
};

}  // namespace eng
