#pragma once
// A pressable element. Its press listeners come in two sets: the persistent ones the scene
// sets up, and the ones code adds at run time. RemoveAllListeners clears only the second set,
// so code can rewire a button without losing what the scene put on it.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/object/Component.h"

namespace eng {

class ButtonEvent {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener fn) { runtime_.push_back(std::move(fn)); }
    void RemoveAllListeners() { runtime_.clear(); }
    // Scene set-up.
    void AddPersistentListener(Listener fn) { persistent_.push_back(std::move(fn)); }
    std::size_t GetPersistentEventCount() const { return persistent_.size(); }
    std::size_t listenerCount() const { return runtime_.size(); }

    // Persistent listeners first, then the run-time ones in the order they were added. A
    // listener that adds or removes listeners changes the next press, not this one.
    void Invoke() const;

private:
    std::vector<Listener> persistent_;
    std::vector<Listener> runtime_;
};

class Button final : public Component {
public:
    ButtonEvent onClick;
    bool interactable = true;

    // Interactable and not inside a canvas group that forbids interaction.
    bool IsInteractable() const;
    // What a tap on the button does: the listeners, if it is active and interactable.
    // Returns whether the press was taken.
    bool Press();
};

}  // namespace eng
