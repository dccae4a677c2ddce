#include "platform/ui/Button.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Canvas.h"

namespace eng {

void ButtonEvent::Invoke() const {
    // Copies, so that listeners can rewire the button while it is being pressed.
    const std::vector<Listener> persistent = persistent_;
    const std::vector<Listener> runtime = runtime_;
    for (const auto& fn : persistent) fn();
    for (const auto& fn : runtime) fn();
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::Interactable(gameObject()); }

bool Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace eng
