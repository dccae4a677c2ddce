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

inline bool Lifecycle::Live(const Component& c) { return c.enabled_ && !c.destroyed_ && c.gameObject().activeInHierarchy(); }

void Lifecycle::BeginBuild() {
    static uint32_t builds = 0;
    if (buildDepth_++ == 0) build_ = ++builds;
}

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
        if (go->buildMark_ != build_) {
            go->buildMark_ = build_;
            builtMeanwhile_.push_back(go);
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
    auto list = [&c](std::vector<Component*>& to, int which) {
        c.listedAt_[which] = static_cast<uint32_t>(to.size());
        to.push_back(&c);
    };
    list(components_, 0);
    if (c.frameCalls_ != 0 && !c.started_) list(unstarted_, 1);
    if ((c.frameCalls_ & FrameCalls::Update) != 0) list(updating_.all, 2);
    if ((c.frameCalls_ & FrameCalls::LateUpdate) != 0) list(lateUpdating_.all, 3);
    if (c.frameCalls_ != 0) MayStart();
}

void Lifecycle::Unlist(Component& c) {
    // Each list knows its place: a whole scene goes in time linear in its size. A component
    // listed elsewhere (or already forgotten by Clear) is left alone.
    auto unlist = [&c](std::vector<Component*>& from, int which) {
        const uint32_t at = c.listedAt_[which];
        if (at < from.size() && from[at] == &c) from[at] = nullptr;
    };
    unlist(components_, 0);
    if (c.frameCalls_ != 0) unlist(unstarted_, 1);
    if ((c.frameCalls_ & FrameCalls::Update) != 0) unlist(updating_.all, 2);
    if ((c.frameCalls_ & FrameCalls::LateUpdate) != 0) unlist(lateUpdating_.all, 3);
}

void Lifecycle::Unlist(GameObject& go) {
    for (const auto& c : go.components()) Unlist(*c);
}

void Lifecycle::RunStart() {
    // Components without any per-frame call of their own are never walked, nor those that have
    // started. A Start may add components (they start in this pass when they can) or destroy
    // some (holes).
    if (startPassAt_ == mayStart_) return;
    startPassAt_ = mayStart_;
    Walk(unstarted_, [](Component& c) {
        if (!c.started_ && Live(c)) {
            c.started_ = true;
            MayStart();  // it may update from now on
            if ((c.frameCalls_ & FrameCalls::Start) != 0) c.Start();
        }
    });
    DropStarted();
}

void Lifecycle::DropStarted() {
    std::size_t kept = 0;
    for (Component* c : unstarted_) {
        if (c == nullptr || c->started_) continue;
        c->listedAt_[1] = static_cast<uint32_t>(kept);
        unstarted_[kept++] = c;
    }
    unstarted_.resize(kept);
}

template <class Call>
void Lifecycle::RunEach(FrameList& list, Call&& call) {
    auto canRun = [](const Component* c) { return c != nullptr && c->started_ && Live(*c); };
    std::size_t from = 0;  // where a walk of the whole list begins
    if (list.lookedAt == mayStart_) {
        // Nothing could have become able to run since the list was looked over: its runnable
        // places, in order, as long as that stays so. Once a call changes it (a component
        // enabled, shown or added), the rest of the list is walked whole, as it then stands.
        // One that cannot run any more leaves the places: it could only come back with a change.
        std::size_t k = 0, kept = 0;
        for (; k < list.runnable.size() && list.lookedAt == mayStart_; ++k) {
            const uint32_t at = list.runnable[k];
            if (Component* c = list.all[at]; canRun(c)) {
                list.runnable[kept++] = at;
                call(*c);
            }
            from = at + 1;
        }
        if (k == list.runnable.size() && list.lookedAt == mayStart_) {
            list.runnable.resize(kept);
            return;
        }
    }
    // By index and null-checked: a call may add components (the list grows) or destroy some.
    list.lookedAt = mayStart_;
    list.runnable.clear();
    for (std::size_t i = 0; i < from && i < list.all.size(); ++i) {
        if (canRun(list.all[i])) list.runnable.push_back(static_cast<uint32_t>(i));
    }
    for (std::size_t i = from; i < list.all.size(); ++i) {
        Component* c = list.all[i];
        if (!canRun(c)) continue;
        list.runnable.push_back(static_cast<uint32_t>(i));
        call(*c);
    }
    // What the calls changed is looked at next time.
    if (list.lookedAt != mayStart_) list.lookedAt = 0;
}

void Lifecycle::RunUpdate() {
    RunEach(updating_, [](Component& c) { c.Update(); });
}

void Lifecycle::RunLateUpdate() {
    RunEach(lateUpdating_, [](Component& c) { c.LateUpdate(); });
}

void Lifecycle::RunQuit() {
    Walk(components_, [](Component& c) {
        if (c.gameObject().activeInHierarchy()) c.OnApplicationQuit();
    });
}

void Lifecycle::Compact() {
    updating_.lookedAt = lateUpdating_.lookedAt = 0;  // the places change
    std::vector<Component*>* lists[] = {&components_, &unstarted_, &updating_.all, &lateUpdating_.all};
    for (int which = 0; which < 4; ++which) {
        std::vector<Component*>& list = *lists[which];
        std::size_t kept = 0;
        for (Component* c : list) {
            if (c == nullptr) continue;
            c->listedAt_[which] = static_cast<uint32_t>(kept);
            list[kept++] = c;
        }
        list.resize(kept);
    }
}

void Lifecycle::Clear() {
    components_.clear();
    unstarted_.clear();
    updating_ = FrameList{};
    lateUpdating_ = FrameList{};
}

}  // namespace eng
