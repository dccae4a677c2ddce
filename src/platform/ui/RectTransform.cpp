/*
 * Works out where interface elements stand inside their parents and moves them when the parent's
 * rectangle or the safe area changes. An element's place is kept as an offset from its anchor
 * point: RecordTree notes that point before the parent's size changes, and LayoutChildren later
 * puts the same offset on the new point. Pushes into the safe area are stored apart in safeShift_,
 * so that each layout can take the previous one off again. Sizes are not cached but computed up
 * the parent chain on request.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"

namespace eng {

namespace {

struct PresetAnchors {
    Vec2 min, max;
};

PresetAnchors AnchorsOf(AnchorPreset p) {
    switch (p) {
        case AnchorPreset::BottomLeft: return {{0.f, 0.f}, {0.f, 0.f}};
        case AnchorPreset::Bottom: return {{0.5f, 0.f}, {0.5f, 0.f}};
        case AnchorPreset::BottomRight: return {{1.f, 0.f}, {1.f, 0.f}};
        case AnchorPreset::Left: return {{0.f, 0.5f}, {0.f, 0.5f}};
        case AnchorPreset::Center: return {{0.5f, 0.5f}, {0.5f, 0.5f}};
        case AnchorPreset::Right: return {{1.f, 0.5f}, {1.f, 0.5f}};
        case AnchorPreset::TopLeft: return {{0.f, 1.f}, {0.f, 1.f}};
        case AnchorPreset::Top: return {{0.5f, 1.f}, {0.5f, 1.f}};
        case AnchorPreset::TopRight: return {{1.f, 1.f}, {1.f, 1.f}};
        case AnchorPreset::StretchBottom: return {{0.f, 0.f}, {1.f, 0.f}};
        case AnchorPreset::StretchMiddle: return {{0.f, 0.5f}, {1.f, 0.5f}};
        case AnchorPreset::StretchTop: return {{0.f, 1.f}, {1.f, 1.f}};
        case AnchorPreset::StretchLeft: return {{0.f, 0.f}, {0.f, 1.f}};
        case AnchorPreset::StretchCenter: return {{0.5f, 0.f}, {0.5f, 1.f}};
        case AnchorPreset::StretchRight: return {{1.f, 0.f}, {1.f, 1.f}};
        case AnchorPreset::Stretch: return {{0.f, 0.f}, {1.f, 1.f}};
    }
    return {{0.5f, 0.5f}, {0.5f, 0.5f}};
}

// A point anchor on the axis pins the element to the parent's low edge (-1), middle (0) or
// high edge (1); a stretched axis (or an anchor elsewhere) belongs to no edge (2).
int EdgeOf(float min, float max) {
    // The comparisons are exact, so a point anchor at 0.25 counts as 2 and gets no push from the
    // safe area.
    if (min != max) return 2;
    if (min == 0.f) return -1;
    if (min == 1.f) return 1;
    return min == 0.5f ? 0 : 2;
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
    const Transform* p = transform().parent();
    return p != nullptr ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// Changes the anchors but keeps the present size, which is why it is read before they are
// overwritten. For example, an element 100 wide in a parent 540 wide, stretched from 0 to 1, gets
// sizeDelta.x = 100 - 540 = -440, and size() adds the 540 back.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    const Vec2 before = size();
    anchorMin = min;
    anchorMax = max;
    const RectTransform* p = parentRect();
    const Vec2 span = p != nullptr ? (anchorMax - anchorMin) * p->size() : Vec2(0.f);
    sizeDelta = before - span;
    // The element stays where it is: the next layout measures its offset from here.
    laidOut_ = false;
}

void RectTransform::SetAnchors(AnchorPreset preset) {
    const PresetAnchors a = AnchorsOf(preset);
    SetAnchors(a.min, a.max);
}

// With point anchors sizeDelta is the size itself; on a stretched axis it is added to the anchored
// share of the parent's size. Without a parent rectangle it stands alone.
Vec2 RectTransform::size() const {
    if (anchorMin == anchorMax) return sizeDelta;
    const RectTransform* p = parentRect();
    return p != nullptr ? sizeDelta + (anchorMax - anchorMin) * p->size() : sizeDelta;
}

Rect RectTransform::LocalRect() const {
    const Vec3 p = transform().localPosition();
    const Vec2 s = size();
    return {p.x - pivot.x * s.x, p.y - pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::ScreenRect() const {
    const Vec3 p = transform().position();
    const Vec3 ls = transform().lossyScale();
    const Vec2 sz = size();
    // The absolute scale keeps width and height from going negative on a mirrored element.
    const float w = sz.x * std::fabs(ls.x);
    const float h = sz.y * std::fabs(ls.y);
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

// A column set here wins. Otherwise the parent's is inherited, but only by an element that spans
// exactly the parent's width; any other gives its children its full width.
Vec2 RectTransform::ColumnX() const {
    if (columnX != Vec2(0.f, 1.f)) return columnX;
    const RectTransform* p = anchorMin.x == 0.f && anchorMax.x == 1.f && sizeDelta.x == 0.f ? parentRect() : nullptr;
    return p != nullptr ? p->ColumnX() : Vec2(0.f, 1.f);
}

// The anchor point in the parent's local space, whose origin is the parent's pivot. On a stretched
// axis the element's own pivot picks the point between the two anchors. With a column of 0.25 to
// 0.75, a point anchor at x = 1 lands at 0.25 + 1 * 0.5 = 0.75 of the width.
Vec2 RectTransform::AnchorPoint() const {
    const RectTransform* p = parentRect();
    if (p == nullptr) return Vec2(0.f);
    const Vec2 ps = p->size();
    const Vec2 origin = -p->pivot * ps;
    Vec2 amin = anchorMin, amax = anchorMax;
    if (amin.x == amax.x) {
        // A point across the width lies in the parent's column.
        const Vec2 c = p->ColumnX();
        amin.x = amax.x = c.x + amin.x * (c.y - c.x);
    }
    const Vec2 lo = origin + amin * ps;
    const Vec2 hi = origin + amax * ps;
    return lo + (hi - lo) * pivot;
}

void RectTransform::RecordTree() {
    // Elements already laid out keep their recorded point, since LayoutChildren still needs the
    // old one to measure their offset.
    if (!laidOut_) {
        laidOut_ = true;
        anchorPoint_ = AnchorPoint();
        safeShift_ = Vec2(0.f);
    }
    for (Transform* child : transform().children()) {
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->RecordTree();
    }
}

// Places the children first, then pushes them into the safe area, then descends. `needed` receives
// the pushes these children ask for, and `atLeast` sets a minimum for them; either may be null.
// `needed` is left untouched if this element does not hold the safe area or has a zero scale.
void RectTransform::LayoutChildren(EdgePush* needed, const EdgePush* atLeast) {
    Transform& t = transform();
    // The children of a canvas and of a full cover are the screen's anchored elements: the safe
    // area holds them. Those held to one edge move together, so a row keeps its line.
    const bool holdsSafe = gameObject().GetComponent<Canvas>() != nullptr || (anchorMin == Vec2(0.f) && anchorMax == Vec2(1.f));
    for (Transform* child : t.children()) {
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) {
            const Vec2 a = rt->AnchorPoint();
            // Nothing earlier to measure from, so the child stays put and its present position
            // defines the offset.
            if (!rt->laidOut_) {
                rt->laidOut_ = true;
                rt->anchorPoint_ = a;
                rt->safeShift_ = Vec2(0.f);
                continue;
            }
            const Vec3 lp = child->localPosition();
            // The old push has to come off too, or it would add up with every layout. With point
            // 100, push 20 and position 150 the offset is 30; a new point of 120 gives 150 before
            // any new push.
            const Vec2 offset = Vec2(lp.x, lp.y) - rt->anchorPoint_ - rt->safeShift_;
            rt->anchorPoint_ = a;
            rt->safeShift_ = Vec2(0.f);
            child->SetLocalPosition(Vec3(a + offset, lp.z));
        }
    }
    if (holdsSafe) {
        // The safe area in this element's local units.
        float sx0 = 0.f, sy0 = 0.f, sx1 = 0.f, sy1 = 0.f;
        Screen::SafeArea(sx0, sy0, sx1, sy1);
        const Vec3 wp = t.position();
        const Vec3 ws = t.lossyScale();
        if (ws.x != 0.f && ws.y != 0.f) {
            const Vec2 lo((sx0 - wp.x) / ws.x, (sy0 - wp.y) / ws.y);
            const Vec2 hi((sx1 - wp.x) / ws.x, (sy1 - wp.y) / ws.y);
            // Per axis, the push each edge's group needs: [axis][low edge, middle, high edge].
            float group[2][3] = {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
            // The signed push that brings one rectangle inside. For a safe range of 30 to 900,
            // 10..60 needs +20 and 880..950 needs -50, but 40..1000 gets only -10, because its low
            // edge stops at 30.
            auto need = [&](const Rect& r, int axis) {
                const float rlo = axis == 0 ? r.x : r.y, rhi = axis == 0 ? r.xMax() : r.yMax();
                const float slo = axis == 0 ? lo.x : lo.y, shi = axis == 0 ? hi.x : hi.y;
                if (rlo < slo) return slo - rlo;                       // pushed up / right
                if (rhi > shi) return std::max(shi - rhi, slo - rlo);  // pushed down / left, never past the low edge
                return 0.f;
            };
            auto eligible = [](const RectTransform& rt) { return rt.keepInSafeArea && rt.size() != Vec2(0.f); };
            for (Transform* child : t.children()) {
                auto* rt = child->gameObject().GetComponent<RectTransform>();
                if (rt == nullptr || !eligible(*rt)) continue;
                const Rect r = rt->LocalRect();
                for (int axis = 0; axis < 2; ++axis) {
                    const int edge = EdgeOf(rt->anchorMin[axis], rt->anchorMax[axis]);
                    // Low-edge pushes count only when positive and high-edge ones only when
                    // negative, as both groups start from 0.
                    if (edge == -1) group[axis][0] = std::max(group[axis][0], need(r, axis));
                    if (edge == 1) group[axis][2] = std::min(group[axis][2], need(r, axis));
                }
            }
            // Handed out in screen units, with the high edges' sign turned, so that canvases of
            // different scale can be compared: 20 local units at scale 2 are 40, which a canvas at
            // scale 4 reads back as 10.
            if (needed != nullptr) *needed = {group[1][0] * ws.y, -group[1][2] * ws.y, group[0][0] * ws.x, -group[0][2] * ws.x};
            if (atLeast != nullptr) {
                group[1][0] = std::max(group[1][0], atLeast->bottom / ws.y);
                group[1][2] = std::min(group[1][2], -atLeast->top / ws.y);
                group[0][0] = std::max(group[0][0], atLeast->left / ws.x);
                group[0][2] = std::min(group[0][2], -atLeast->right / ws.x);
            }
            // A second walk, because a group's push is known only once all its members have been
            // measured.
            for (Transform* child : t.children()) {
                auto* rt = child->gameObject().GetComponent<RectTransform>();
                if (rt == nullptr || !eligible(*rt)) continue;
                const Rect r = rt->LocalRect();
                Vec2 shift(0.f);
                for (int axis = 0; axis < 2; ++axis) {
                    const int edge = EdgeOf(rt->anchorMin[axis], rt->anchorMax[axis]);
                    // Edge groups share one push, a middle element gets just its own, and a
                    // stretched axis stays as it is.
                    if (edge == -1)
                        shift[axis] = group[axis][0];
                    else if (edge == 1)
                        shift[axis] = group[axis][2];
                    else if (edge == 0)
                        shift[axis] = need(r, axis);
                }
                if (shift == Vec2(0.f)) continue;
                // Remembered so that the next layout can subtract it from the position.
                rt->safeShift_ = shift;
                const Vec3 lp = child->localPosition();
                child->SetLocalPosition(Vec3(lp.x + shift.x, lp.y + shift.y, lp.z));
            }
        }
    }
    // Comes last because a nested full cover derives its safe area from its own screen position,
    // which must be final by then. Its pushes are neither reported upwards nor raised to the
    // shared minimum.
    for (Transform* child : t.children()) {
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->LayoutChildren();
    }
}

}  // namespace eng
