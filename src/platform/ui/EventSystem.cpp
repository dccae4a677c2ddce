/*
 * Finds interface elements under a point by testing the collected draw list, and turns pointer
 * down and up into button presses. Update stores the button found on the way down and presses it
 * if the same lookup on the way up returns it again. ButtonAt leaves its raycast in hits_, which
 * Update reads straight after the call, so that order matters.
 */
#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UIDrawList.h"

namespace eng {

EventSystem* EventSystem::current() { return FindObjectOfType<EventSystem>(); }

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
    UI::CollectDrawList(items_);
    RaycastAll(data, items_, results);
}

void EventSystem::RaycastAll(const PointerEventData& data, const std::vector<UIDrawItem>& items,
                             std::vector<RaycastResult>& results) {
    results.clear();
    // Items come in drawing order, so walking backwards yields the top-most first. An empty list
    // starts at -1 and skips the loop.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
        const UIDrawItem& it = items[static_cast<std::size_t>(i)];
        Graphic* g = it.graphic;
        if (!g->raycastTarget || !it.rect.Contains(data.position)) continue;
        if (!CanvasGroup::BlocksRaycasts(g->gameObject())) continue;
        results.push_back({&g->gameObject(), g, it.canvas, it.sortingOrder, i});
    }
}

Button* EventSystem::ButtonAt(Vec2 screenPoint) const {
    PointerEventData data(const_cast<EventSystem*>(this));
    data.position = screenPoint;
    std::vector<RaycastResult>& hits = hits_;
    RaycastAll(data, hits);
    if (hits.empty()) return nullptr;
    // The top-most element decides; the press goes to the nearest button at or above it.
    for (Transform* t = &hits.front().gameObject->transform(); t != nullptr; t = t->parent()) {
        // A disabled button is passed over for one further up, but a non-interactable one is still
        // returned: it takes the tap, and Press then refuses it.
        if (auto* b = t->gameObject().GetComponent<Button>(); b != nullptr && b->isActiveAndEnabled()) return b;
    }
    return nullptr;
}

bool EventSystem::PressLandedOnInterface() const { return pressFrame_ == Time::frameCount; }

void EventSystem::Update() {
    const Vec3 p = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        pressed_ = ButtonAt({p.x, p.y});
        // Any hit counts here, even when ButtonAt found no button.
        if (!hits_.empty()) pressFrame_ = Time::frameCount;
    }
    if (Input::GetMouseButtonUp(0)) {
        Button* down = pressed_.get();
        pressed_ = nullptr;
        if (down != nullptr && ButtonAt({p.x, p.y}) == down) down->Press();
    }
}

}  // namespace eng
