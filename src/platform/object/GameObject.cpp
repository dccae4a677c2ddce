#include "platform/object/GameObject.h"

#include "platform/scene/Scene.h"

namespace eng {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    Attach(std::move(t), 0);
}

GameObject::~GameObject() {
    // Components go before the object itself, the transform last.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

void GameObject::UpdateActiveInHierarchy() {
    const Transform* parent = transform_->parent();
    activeInHierarchy_ = active_ && (parent == nullptr || parent->gameObject().activeInHierarchy_);
    for (std::size_t i = 0; i < transform_->children().size(); ++i) {
        transform_->children()[i]->gameObject().UpdateActiveInHierarchy();
    }
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // The whole subtree first, so that every OnEnable/OnDisable below sees the new state.
    UpdateActiveInHierarchy();
    RefreshSubtreeLifecycle();
}

void GameObject::RefreshSubtreeLifecycle() {
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->RefreshLifecycle();
    for (std::size_t i = 0; i < transform_->children().size(); ++i) {
        transform_->children()[i]->gameObject().RefreshSubtreeLifecycle();
    }
}

void GameObject::Attach(std::unique_ptr<Component> component, uint8_t frameCalls) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->frameCalls_ = frameCalls;
    components_.push_back(std::move(component));
    scene_->RegisterComponent(c);
    if (scene_->buildDepth_ > 0) {
        // Woken with the rest of the build.
        if (scene_->builtMeanwhile_.empty() || scene_->builtMeanwhile_.back() != this) {
            bool listed = false;
            for (GameObject* go : scene_->builtMeanwhile_) listed = listed || go == this;
            if (!listed) scene_->builtMeanwhile_.push_back(this);
        }
        return;
    }
    c->RefreshLifecycle();
}

}  // namespace eng
