/*
 * Creates, finds, destroys and moves the objects a scene owns, keeping its Lifecycle in step.
 * Destroying or moving an object empties its entry in objects_ without shifting the rest, so
 * indexes and running loops stay valid. Compact closes these gaps later and renumbers the objects.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace eng {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() { DestroyAll(); }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, lifecycle_, std::move(name));
    GameObject& go = *owned;
    // The index is the place the object is about to take, so it is set before the push.
    go.sceneIndex_ = static_cast<uint32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    if (parent != nullptr) go.transform().SetParent(parent, false);
    return go;
}

GameObject& Scene::Instantiate(const Prefab& prefab, Transform* parent) {
    // The build bracket covers the root and whatever the prefab adds, so the copy is complete
    // before it wakes.
    lifecycle_.BeginBuild();
    GameObject& root = CreateGameObject(prefab.name, parent);
    if (prefab.build) prefab.build(root);
    lifecycle_.EndBuild();
    return root;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& go : objects_) {
        if (go && !go->destroyRequested_ && go->name() == name && go->activeInHierarchy()) return go.get();
    }
    return nullptr;
}

namespace {

// Lists parents before their children; DestroyImmediate relies on this order when it frees in
// reverse.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

std::unique_ptr<GameObject>* Scene::Owned(GameObject& go) {
    // Each object knows its place; the search is for one that came from elsewhere.
    if (go.sceneIndex_ < objects_.size() && objects_[go.sceneIndex_].get() == &go) return &objects_[go.sceneIndex_];
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == &go; });
    // Points into objects_, so it is good only until the list grows or is compacted.
    return it != objects_.end() ? &*it : nullptr;
}

void Scene::DestroyImmediate(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* go : subtree) {
        // Marked before any callback runs, so Find no longer returns it. The whole subtree is
        // disabled before the first object is destroyed.
        go->destroyRequested_ = true;
        lifecycle_.Disable(*go);
    }
    for (GameObject* go : subtree) lifecycle_.Destroy(*go);
    // Takes the object off a parent that lives on, which would otherwise keep a dangling child.
    object.transform().SetParent(nullptr, false);
    for (GameObject* go : subtree) lifecycle_.Unlist(*go);
    // Free children before parents' transforms disappear under them.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        // Looked up afresh for each object, as callbacks may have added objects and moved the
        // list's storage.
        if (std::unique_ptr<GameObject>* owned = Owned(**it)) owned->reset();
    }
    needsCompact_ = true;
}

void Scene::DestroyImmediate(Component& component) {
    GameObject& go = component.gameObject();
    // The object and its hierarchy depend on the transform, so this request is logged and refused.
    if (&component == &go.transform()) {
        Log::Error("A Transform cannot be destroyed; destroy its GameObject instead.");
        return;
    }
    lifecycle_.Disable(component);
    lifecycle_.Destroy(component);
    lifecycle_.Unlist(component);
    auto owned = std::find_if(go.components_.begin(), go.components_.end(), [&](const auto& p) { return p.get() == &component; });
    if (owned != go.components_.end()) go.components_.erase(owned);
    needsCompact_ = true;
}

void Scene::DestroyAll() {
    // Roots in creation order; each takes its descendants along (and leaves their places empty).
    // What a destroy makes meanwhile joins the end of the list and goes too.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // Entries already emptied by an earlier root are skipped.
        if (GameObject* go = objects_[i].get()) DestroyImmediate(go->transform().root()->gameObject());
    }
    objects_.clear();
    lifecycle_.Clear();
    needsCompact_ = false;
}

void Scene::MoveTo(GameObject& object, Scene& other) {
    if (&other == this) return;
    // Detached first, so that no parent link joins objects of two scenes.
    object.transform().SetParent(nullptr, true);
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* go : subtree) {
        std::unique_ptr<GameObject>* owned = Owned(*go);
        if (owned == nullptr) continue;
        go->sceneIndex_ = static_cast<uint32_t>(other.objects_.size());
        // Moving the pointer out leaves null here, which Compact removes.
        other.objects_.push_back(std::move(*owned));
        go->scene_ = &other;
        go->lifecycle_ = &other.lifecycle_;
        for (auto& c : go->components_) {
            // Each component leaves this scene's call lists before joining the other's, so it is
            // not called by both.
            lifecycle_.Unlist(*c);
            other.lifecycle_.List(*c);
        }
    }
    needsCompact_ = true;
}

void Scene::Compact() {
    if (!needsCompact_) return;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    // Renumbered after the gaps close, so Owned finds objects directly and not by search.
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = static_cast<uint32_t>(i);
    lifecycle_.Compact();
    needsCompact_ = false;
}

}  // namespace eng
