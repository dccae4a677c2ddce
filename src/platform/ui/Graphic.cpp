/*
 * Derives an element's screen rectangle, final colour and visibility from its own components and
 * from the canvas and groups above it.
 */
#include "platform/ui/Graphic.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Canvas.h"

namespace eng {

Rect Graphic::screenRect() const {
    if (const auto* rt = gameObject().GetComponent<RectTransform>()) return rt->ScreenRect();
    const Vec3 p = transform().position();
    return {p.x, p.y, 0.f, 0.f};
}

Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

Color Graphic::EffectiveColor() const {
    Color c = color;
    c.a *= CanvasGroup::EffectiveAlpha(gameObject());
    return c;
}

// An element with no canvas above it is not shown.
bool Graphic::IsShown() const {
    if (!isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    return c != nullptr && c->isActiveAndEnabled();
}

}  // namespace eng
