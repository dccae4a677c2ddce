#pragma once
// A screen-overlay canvas and the panel-opacity group.
//
// Canvas: the root of a piece of interface. Elements draw and take pointer hits only while
// their nearest canvas is enabled; canvases with a higher sort order draw over lower ones.
// A canvas also acts as its own raycaster for the event system.
//
// CanvasGroup: an opacity for a whole panel. The effective opacity of an element is the
// product of every group's alpha on it and above it; a group can also take its subtree out of
// pointer hits (blocksRaycasts) or make its buttons ignore presses (interactable).
#include "platform/object/Component.h"

namespace eng {

class GameObject;

class Canvas final : public Component {
public:
    Canvas() = default;
    explicit Canvas(int order) : sortingOrder(order) {}

    int sortingOrder = 0;

    // The nearest canvas at or above `go`, or null.
    static Canvas* Of(const GameObject& go);
};

class CanvasGroup final : public Component {
public:
    CanvasGroup() = default;
    explicit CanvasGroup(float a) : alpha(a) {}

    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of every enabled group at or above `go`.
    static float EffectiveAlpha(const GameObject& go);
    // False if a group at or above `go` is not interactable.
    static bool Interactable(const GameObject& go);
    // False if a group at or above `go` lets pointer hits through.
    static bool BlocksRaycasts(const GameObject& go);
};

}  // namespace eng
