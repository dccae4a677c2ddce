#pragma once
// The interface as the renderer sees it: every shown graphic of the loaded scenes in drawing
// order (canvases by sort order, then each canvas's hierarchy depth-first, parents before
// children), with its rectangle and its colour after panel opacity.
#include <vector>

#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class Graphic;
class Canvas;

struct UIDrawItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Rect rect;
    Color color;  // the graphic's colour with canvas-group opacity applied
    int sortingOrder = 0;
};

namespace UI {
void CollectDrawList(std::vector<UIDrawItem>& out);
}  // namespace UI

}  // namespace eng
