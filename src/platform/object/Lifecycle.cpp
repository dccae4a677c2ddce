#include "platform/object/Lifecycle.h"

#include <algorithm>

#include "platform/object/GameObject.h"

namespace eng {
namespace {

// By index and null-checked: a call may add components (the list grows) or destroy some (holes).
template <class Fn>
void Walk(const std::vector<Component*>& list, Fn&& fn) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Component* c = list[i]) fn(*c);
    }
}

}  // namespace

void Lifecycle::EndBuild() {
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0 || !woken_) {
        if (!woken_ && buildDepth_ == 0) builtMeanwhile_.clear();
        return;
    }
    std::vector<GameObject*> made;
    made.swap(builtMeanwhile_);
    for (GameObject* go : made) Refresh(*go);
}

void Lifecycle::Wake(const std::vector<std::unique_ptr<GameObject>>& objects) {
    woken_ = true;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (GameObject* go = objects[i].get()) Refresh(*go);
    }
}

void Lifecycle::Attached(Component& c) {
    List(c);
    if (buildDepth_ > 0) {
        // Woken with the rest of the build, in the order the objects were made.
        GameObject* go = &c.gameObject();
        if (builtMeanwhile_.empty() || builtMeanwhile_.back() != go) {
            if (std::find(builtMeanwhile_.begin(), builtMeanwhile_.end(), go) == builtMeanwhile_.end()) {
                builtMeanwhile_.push_back(go);
            }
        }
        return;
    }
    Refresh(c);
}

void Lifecycle::Refresh(Component& c) {
    if (c.destroyed_ || !CanWake()) return;
    if (!c.gameObject().activeInHierarchy()) {
        if (c.enabledState_) {
            c.enabledState_ = false;
            c.OnDisable();
        }
        return;
    }
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        if (c.destroyed_) return;
    }
    const bool want = c.enabled_ && c.gameObject().activeInHierarchy();
    if (want && !c.enabledState_) {
        c.enabledState_ = true;
        c.OnEnable();
    } else if (!want && c.enabledState_) {
        c.enabledState_ = false;
        c.OnDisable();
    }
}

void Lifecycle::Refresh(GameObject& go) {
    const auto& list = go.components();
    for (std::size_t i = 0; i < list.size(); ++i) Refresh(*list[i]);
}

void Lifecycle::Disable(Component& c) {
    if (!c.enabledState_) return;
    c.enabledState_ = false;
    c.OnDisable();
}

void Lifecycle::Disable(GameObject& go) {
    for (const auto& c : go.components()) Disable(*c);
}

void Lifecycle::Destroy(Component& c) {
    if (c.awoken_ && !c.destroyed_) c.OnDestroy();
    c.destroyed_ = true;
}

void Lifecycle::Destroy(GameObject& go) {
    for (const auto& c : go.components()) Destroy(*c);
}

void Lifecycle::List(Component& c) {
    components_.push_back(&c);
    if (c.frameCalls_ != 0) ticking_.push_back(&c);
    if ((c.frameCalls_ & FrameCalls::Update) != 0) updating_.push_back(&c);
    if ((c.frameCalls_ & FrameCalls::LateUpdate) != 0) lateUpdating_.push_back(&c);
}

void Lifecycle::Unlist(Component& c) {
    auto unlist = [&c](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) *it = nullptr;
    };
    unlist(components_);
    if (c.frameCalls_ != 0) unlist(ticking_);
    if ((c.frameCalls_ & FrameCalls::Update) != 0) unlist(updating_);
    if ((c.frameCalls_ & FrameCalls::LateUpdate) != 0) unlist(lateUpdating_);
}

void Lifecycle::Unlist(GameObject& go) {
    for (const auto& c : go.components()) Unlist(*c);
}

void Lifecycle::RunStart() {
    // Components without any per-frame call of their own are never walked.
    Walk(ticking_, [](Component& c) {
        if (!c.started_ && c.isActiveAndEnabled()) {
            c.started_ = true;
            if ((c.frameCalls_ & FrameCalls::Start) != 0) c.Start();
        }
    });
}

void Lifecycle::RunUpdate() {
    Walk(updating_, [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) c.Update();
    });
}

void Lifecycle::RunLateUpdate() {
    Walk(lateUpdating_, [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) c.LateUpdate();
    });
}

void Lifecycle::RunQuit() {
    Walk(components_, [](Component& c) {
        if (c.gameObject().activeInHierarchy()) c.OnApplicationQuit();
    });
}

void Lifecycle::Compact() {
    for (auto* list : {&components_, &ticking_, &updating_, &lateUpdating_}) {
        list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    }
}

void Lifecycle::Clear() {
    components_.clear();
    ticking_.clear();
    updating_.clear();
    lateUpdating_.clear();
}

}  // namespace eng
