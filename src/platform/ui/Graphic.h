#pragma once
// Base of everything the interface draws (Image, Text): a colour, whether it takes pointer
// hits, and its place on screen. What the renderer reads of a graphic is here and in the
// subclasses; nothing about drawing depends on a graphics API.
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class Canvas;

enum class GraphicKind { Image, Text, RawImage };

class Graphic : public Component {
public:
    Color color = Color::White();
    // Takes part in pointer hits whether or not it is visible (an alpha of 0 still blocks).
    bool raycastTarget = true;

    virtual GraphicKind kind() const = 0;

    // The rectangle from the RectTransform on the same object; an element without one has an
    // empty rectangle at its position and is never hit.
    Rect screenRect() const;
    // The nearest canvas at or above this element.
    Canvas* canvas() const;
    // Colour with the panel opacity of every canvas group above multiplied into alpha.
    Color EffectiveColor() const;
    // Drawn and hit-testable: active, enabled, under an enabled canvas.
    bool IsShown() const;
};

}  // namespace eng
