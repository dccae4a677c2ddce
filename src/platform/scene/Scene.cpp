#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace eng {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() { DestroyAll(); }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& go = *owned;
    objects_.push_back(std::move(owned));
    if (buildDepth_ > 0) builtMeanwhile_.push_back(&go);
    if (parent != nullptr) go.transform().SetParent(parent, false);
    return go;
}

GameObject& Scene::Instantiate(const Prefab& prefab, Transform* parent) {
    BeginBuild();
    GameObject& root = CreateGameObject(prefab.name, parent);
    if (prefab.build) prefab.build(root);
    EndBuild();
    return root;
}

void Scene::BeginBuild() { ++buildDepth_; }

void Scene::EndBuild() {
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0 || !woken_) {
        if (!woken_ && buildDepth_ == 0) builtMeanwhile_.clear();
        return;
    }
    std::vector<GameObject*> made;
    made.swap(builtMeanwhile_);
    for (GameObject* go : made) {
        for (std::size_t i = 0; i < go->components_.size(); ++i) go->components_[i]->RefreshLifecycle();
    }
}

void Scene::Wake() {
    woken_ = true;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go == nullptr) continue;
        for (std::size_t k = 0; k < go->components_.size(); ++k) go->components_[k]->RefreshLifecycle();
    }
}

void Scene::RegisterComponent(Component* c) {
    components_.push_back(c);
    if (c->frameCalls_ != 0) ticking_.push_back(c);
    if ((c->frameCalls_ & FrameCalls::Update) != 0) updating_.push_back(c);
    if ((c->frameCalls_ & FrameCalls::LateUpdate) != 0) lateUpdating_.push_back(c);
}

void Scene::UnlistComponent(Component* c) {
    auto unlist = [c](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), c);
        if (it != list.end()) *it = nullptr;
    };
    unlist(components_);
    if (c->frameCalls_ != 0) unlist(ticking_);
    if ((c->frameCalls_ & FrameCalls::Update) != 0) unlist(updating_);
    if ((c->frameCalls_ & FrameCalls::LateUpdate) != 0) unlist(lateUpdating_);
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& go : objects_) {
        if (go && !go->destroyRequested_ && go->name() == name && go->activeInHierarchy()) return go.get();
    }
    return nullptr;
}

namespace {

void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

void Scene::DestroyImmediate(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* go : subtree) {
        go->destroyRequested_ = true;
        for (auto& c : go->components_) {
            if (c->enabledState_) {
                c->enabledState_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* go : subtree) {
        for (auto& c : go->components_) {
            if (c->awoken_ && !c->destroyed_) c->OnDestroy();
            c->destroyed_ = true;
        }
    }
    object.transform().SetParent(nullptr, false);
    for (GameObject* go : subtree) {
        for (auto& c : go->components_) UnlistComponent(c.get());
    }
    // Free children before parents' transforms disappear under them.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* go = *it;
        auto owned = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == go; });
        if (owned != objects_.end()) owned->reset();
    }
    needsCompact_ = true;
}

void Scene::DestroyImmediate(Component& component) {
    GameObject& go = component.gameObject();
    if (&component == &go.transform()) {
        Log::Error("A Transform cannot be destroyed; destroy its GameObject instead.");
        return;
    }
    if (component.enabledState_) {
        component.enabledState_ = false;
        component.OnDisable();
    }
    if (component.awoken_ && !component.destroyed_) component.OnDestroy();
    component.destroyed_ = true;
    UnlistComponent(&component);
    auto owned = std::find_if(go.components_.begin(), go.components_.end(), [&](const auto& p) { return p.get() == &component; });
    if (owned != go.components_.end()) go.components_.erase(owned);
    needsCompact_ = true;
}

void Scene::DestroyAll() {
    // Roots in creation order; each takes its descendants along.
    while (!objects_.empty()) {
        GameObject* go = objects_.front().get();
        if (go == nullptr) {
            objects_.erase(objects_.begin());
            continue;
        }
        DestroyImmediate(go->transform().root()->gameObject());
    }
    components_.clear();
    ticking_.clear();
    updating_.clear();
    lateUpdating_.clear();
    needsCompact_ = false;
}

void Scene::MoveTo(GameObject& object, Scene& other) {
    if (&other == this) return;
    object.transform().SetParent(nullptr, true);
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* go : subtree) {
        auto owned = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == go; });
        if (owned == objects_.end()) continue;
        other.objects_.push_back(std::move(*owned));
        go->scene_ = &other;
        for (auto& c : go->components_) {
            UnlistComponent(c.get());
            other.RegisterComponent(c.get());
        }
    }
    needsCompact_ = true;
}

void Scene::Compact() {
    if (!needsCompact_) return;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (auto* list : {&components_, &ticking_, &updating_, &lateUpdating_}) {
        list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    }
    needsCompact_ = false;
}

}  // namespace eng
