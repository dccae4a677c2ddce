#pragma once
// Size, anchors and pivot of an interface element. Under a screen-overlay canvas the element's
// world position (its Transform) is its screen position in pixels from the bottom left, the same
// space as the pointer. The rectangle is its size x lossy scale, placed so that the pivot (0..1
// in each axis, 0.5 = centre) sits at that position. Rotation is ignored by hit tests.
//
// Anchors tie the element to its parent's rectangle (when the parent has one): anchorMin and
// anchorMax are points of the parent's rectangle (0..1). Equal anchors pin the element to one
// point (an edge, a corner or the centre): when the parent's rectangle changes, the element
// keeps its distance to that point, and its size is sizeDelta. Anchors apart stretch it: its
// size is the anchors' span of the parent plus sizeDelta (sizeDelta 0 between anchors 0 and 1
// covers the whole parent). Whatever code or tweens do to the local position stays as an offset
// from the anchors' point.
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
    // Wholly inside `outer`, edges included, with `slack` pixels of rounding allowed.
    bool Inside(const Rect& outer, float slack = 0.f) const {
        return x >= outer.x - slack && y >= outer.y - slack && xMax() <= outer.xMax() + slack && yMax() <= outer.yMax() + slack;
    }
    // The two share some area (touching edges do not count).
    bool Overlaps(const Rect& o) const { return x < o.xMax() && o.x < xMax() && y < o.yMax() && o.y < yMax(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The common anchor settings, named by the edge or corner they hold to.
enum class AnchorPreset {
    BottomLeft,
    Bottom,
    BottomRight,
    Left,
    Center,
    Right,
    TopLeft,
    Top,
    TopRight,
    // Stretched along one axis, held to an edge or the middle across it.
    StretchBottom,
    StretchMiddle,
    StretchTop,
    StretchLeft,
    StretchCenter,
    StretchRight,
    Stretch,  // the whole parent
};

// How far the safe area pushes the elements held to each edge, in screen pixels (up from the
// bottom, down from the top, right from the left, left from the right: all >= 0).
struct EdgePush {
    float bottom = 0.f, top = 0.f, left = 0.f, right = 0.f;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;
    explicit RectTransform(Vec2 size, Vec2 pivotAt = {0.5f, 0.5f}) : sizeDelta(size), pivot(pivotAt) {}

    Vec2 sizeDelta{100.f, 100.f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    // Kept inside the safe area of the screen by the layout (see CanvasScaler).
    bool keepInSafeArea = true;
    // Where the children's points of anchoring lie across the width, as a span of this
    // rectangle (0..1): a canvas on a screen wider than tall keeps its elements in a portrait
    // column in the middle (CanvasScaler), while what stretches over the width still covers it
    // all. A child stretched over the whole width hands the column on to its own children.
    Vec2 columnX{0.f, 1.f};

    // The anchors of a preset. A stretched axis keeps the element's present size as it is now
    // against its parent: sizeDelta becomes what the span does not cover.
    void SetAnchors(AnchorPreset preset);
    void SetAnchors(Vec2 min, Vec2 max);

    // The element's size in its own local units (before the lossy scale).
    Vec2 size() const;
    // The rectangle in the parent's local units; the origin is the parent's position.
    Rect LocalRect() const;
    // The rectangle on screen, in pixels.
    Rect ScreenRect() const;
    // The RectTransform of the parent object, or null.
    RectTransform* parentRect() const;

private:
    // The anchors' reference point in the parent's local units.
    Vec2 AnchorPoint() const;
    // The span of this rectangle's width that its children's point anchors fall in.
    Vec2 ColumnX() const;
    // Moves the children to their anchors' points in this element's present rectangle, pushes
    // the anchored ones into the safe area, then lays out the children's own children. The
    // first layout of an element takes its present place as meant for the present rectangle.
    // On a canvas's root, `needed` receives the pushes its own elements need, and `atLeast`
    // makes each edge's row move at least so far (canvases over one another move together).
    void LayoutChildren(EdgePush* needed = nullptr, const EdgePush* atLeast = nullptr);
    // Takes the present place of this element and its children as laid out, where not yet done.
    void RecordTree();

    bool laidOut_ = false;
    Vec2 anchorPoint_{0.f};  // where the anchors' point was at the last layout
    Vec2 safeShift_{0.f};    // how far the safe area pushed the element at the last layout
    friend class CanvasScaler;
};

}  // namespace eng
