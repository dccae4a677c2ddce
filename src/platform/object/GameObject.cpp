/*
 * Builds an object around its transform, owns its components and carries active changes down the
 * tree. SetActive works in two passes: flags for the whole subtree, then the lifecycle callbacks
 * that read them.
 */
#include "platform/object/GameObject.h"

#include "platform/object/Lifecycle.h"

namespace eng {

GameObject::GameObject(Scene& scene, Lifecycle& lifecycle, std::string name)
    : scene_(&scene), lifecycle_(&lifecycle), name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    // Set before Attach, which copies transform_ into the component, here the transform itself.
    transform_ = t.get();
    Attach(std::move(t), 0, &kComponentType<Transform>);
}

GameObject::~GameObject() {
    // Components go before the object itself, the transform last.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

void GameObject::UpdateActiveInHierarchy() {
    const Transform* parent = transform_->parent();
    const bool was = activeInHierarchy_;
    // Reads the parent's stored flag, so parents must be updated before children, as the recursion
    // does.
    activeInHierarchy_ = active_ && (parent == nullptr || parent->gameObject().activeInHierarchy_);
    if (activeInHierarchy_ && !was) Lifecycle::MayStart();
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
    lifecycle_->Refresh(*this);
    // By index, as callbacks run by Refresh may change the child list.
    for (std::size_t i = 0; i < transform_->children().size(); ++i) {
        transform_->children()[i]->gameObject().RefreshSubtreeLifecycle();
    }
}

void GameObject::Attach(std::unique_ptr<Component> component, uint8_t frameCalls, const void* type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->transform_ = transform_;
    c->type_ = type;
    c->frameCalls_ = frameCalls;
    components_.push_back(std::move(component));
    // Comes last: outside a build this may call Awake at once, which needs the fields above.
    lifecycle_->Attached(*c);
}

}  // namespace eng
