#pragma once
// Pointer events for the interface. A raycast at a screen point lists every element under it:
// graphics that are raycast targets, active and enabled, on an enabled canvas, not under a
// canvas group that lets hits through - visible or not. The list is ordered top-most first
// (higher canvas sort order first, then later in drawing order first).
//
// Each frame the event system turns the pointer into presses: a tap (pointer down, then up)
// presses the button that owns the top-most element under the pointer, if the pointer went
// down and came up on the same button. An element without a button above it swallows the tap.
//
// A quick click can go down and up within one frame; the button then acts (and may hide what
// was under the pointer) before later components of that frame look at the press. So the
// event system remembers whether the press of this frame landed on the interface, as it was
// when the pointer went down.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIDrawList.h"

namespace eng {

class Canvas;
class Graphic;
class GameObject;
class EventSystem;

struct PointerEventData {
    explicit PointerEventData(EventSystem* system) : eventSystem(system) {}
    EventSystem* eventSystem = nullptr;
    Vec2 position{0.f};
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // position in the drawing order
};

class EventSystem final : public Component {
public:
    // The active event system of the loaded scenes, or null.
    static EventSystem* current();

    // Clears `results` and fills it with every element under data.position, top-most first.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    // The same against a draw list the caller collected (UI::CollectDrawList), for several
    // points looked at between two frames.
    static void RaycastAll(const PointerEventData& data, const std::vector<UIDrawItem>& items,
                           std::vector<RaycastResult>& results);
    // The button that would take a tap at `screenPoint`, or null.
    Button* ButtonAt(Vec2 screenPoint) const;

    // True in the frame in which the pointer went down over an element, from the moment the
    // event system has seen that press.
    bool PressLandedOnInterface() const;

    void Update() override;

private:
    Ref<Button> pressed_;
    uint64_t pressFrame_ = UINT64_MAX;  // the frame of the last press that landed on an element
    // Working lists of the raycasts, kept so that a tap allocates nothing.
    mutable std::vector<UIDrawItem> items_;
    mutable std::vector<RaycastResult> hits_;
};

}  // namespace eng
