#pragma once
// Behaviour attached to a GameObject. Its scene's Lifecycle calls the lifecycle methods; game
// code overrides the ones it needs.
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/registry/Object.h"
#include "platform/sequence/Sequence.h"
#include "platform/util/SmallFunction.h"

namespace eng {

class GameObject;
class Transform;
class Scene;
struct Collision;
class Collider;

// Which of the per-frame calls a component type overrides; the frame walks only those.
namespace FrameCalls {
inline constexpr uint8_t Start = 1;
inline constexpr uint8_t Update = 2;
inline constexpr uint8_t LateUpdate = 4;
inline constexpr uint8_t All = Start | Update | LateUpdate;
}  // namespace FrameCalls

// One per component type; its address stands for the type. A non-const variable, so that no
// two of them can be folded into one.
template <class T>
inline char kComponentType = 0;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const { return *transform_; }
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // Its type as it was made (kComponentType<T>'s address): a component of a final type is
    // found by comparing it, without a dynamic_cast walking the type's ancestry by name.
    const void* type() const { return type_; }
    // Being destroyed: set with its OnDestroy (or where that would be, had it woken), just
    // before it is freed.
    bool IsDestroyed() const { return destroyed_; }

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Physics notifications (once, when two colliders start touching).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}

    // Timed sequences run on this component and end with it.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();

    // Calls `fn` after `delay` seconds of scaled time, under a name that can be cancelled.
    void Invoke(std::string_view name, float delay, SmallFunction<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

private:
    friend class GameObject;  // attaches it
    friend class Lifecycle;   // steps it through the flags below

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // its object's, kept at hand: asked for all the time
    const void* type_ = nullptr;
    uint8_t frameCalls_ = FrameCalls::All;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledState_ = false;  // OnEnable called, OnDisable not yet
    bool started_ = false;
    bool destroyed_ = false;
    // Where its lifecycle listed it (all, unstarted, updating, late-updating), so that unlisting
    // does not search.
    uint32_t listedAt_[4] = {};
};

// `c` as a T, or null: the dynamic_cast's answer, cheaper where T is final (the component's
// type is then T or it is not a T at all).
template <class T>
T* ComponentAs(Component* c) {
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_final_v<Plain> && std::is_base_of_v<Component, Plain>) {
        return c != nullptr && c->type() == &kComponentType<Plain> ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace eng
