#pragma once
// A scene object: a name, tag, layer and active flag, a Transform and a list of components.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/Transform.h"
#include "platform/registry/Object.h"

namespace eng {

class Lifecycle;
class Scene;

// Layers are bit positions in a mask, as raycasts use them.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int UI = 5;
}  // namespace Layers

class GameObject final : public Object {
public:
    // Made by its scene, whose lifecycle wakes and steps its components.
    GameObject(Scene& scene, Lifecycle& lifecycle, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return active_; }
    // Self and every parent active. Kept up to date by SetActive and re-parenting: the engine
    // asks it for every component several times a frame.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    bool IsDestroyed() const { return destroyRequested_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), FrameCallsOf<T>(), &kComponentType<T>);
        return ref;
    }

    // The per-frame calls that T overrides, known at compile time: a member T does not declare
    // again is the base's own. An override T keeps private cannot be named here; it counts.
    template <class T>
    static constexpr uint8_t FrameCallsOf() {
        uint8_t calls = 0;
        if constexpr (requires { &T::Start; }) {
            if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) calls |= FrameCalls::Start;
        } else {
            calls |= FrameCalls::Start;
        }
        if constexpr (requires { &T::Update; }) {
            if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) calls |= FrameCalls::Update;
        } else {
            calls |= FrameCalls::Update;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) calls |= FrameCalls::LateUpdate;
        } else {
            calls |= FrameCalls::LateUpdate;
        }
        return calls;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = ComponentAs<T>(c.get())) return t;
        }
        return nullptr;
    }

    // Depth-first over this object and its descendants.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    std::string ToString() const { return name_ + " (GameObject)"; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    friend class Lifecycle;  // its build mark
    void Attach(std::unique_ptr<Component> component, uint8_t frameCalls, const void* type);
    Lifecycle& lifecycle() const { return *lifecycle_; }
    void RefreshSubtreeLifecycle();
    // Recomputes activeInHierarchy for this object and its descendants (no notifications).
    void UpdateActiveInHierarchy();

    Scene* scene_;
    Lifecycle* lifecycle_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = Layers::Default;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    // Its place in its scene's list, and the last build of its lifecycle that listed it to wake.
    uint32_t sceneIndex_ = 0;
    uint32_t buildMark_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children()) {
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_) {
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    }
    for (Transform* child : transform_->children()) child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace eng
