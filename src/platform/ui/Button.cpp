#include "platform/ui/Button.h"

#include <deque>

#include "platform/object/GameObject.h"
#include "platform/ui/Canvas.h"

namespace eng {

void ButtonEvent::Invoke() const {
    // Copies, so that listeners can rewire (or destroy) the button while it is being pressed.
    // The copy lists are kept, one per nesting depth, so that a press allocates nothing.
    static std::deque<std::vector<Listener>> copies;
    static std::size_t depth = 0;
    if (copies.size() <= depth) copies.emplace_back();
    std::vector<Listener>& list = copies[depth];
    struct Nest {
        std::vector<Listener>& list;
        ~Nest() {
            list.clear();
            --depth;
        }
    } nest{list};
    ++depth;
    list.assign(persistent_.begin(), persistent_.end());
    list.insert(list.end(), runtime_.begin(), runtime_.end());
    for (const auto& fn : list) fn();
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::Interactable(gameObject()); }

bool Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace eng
