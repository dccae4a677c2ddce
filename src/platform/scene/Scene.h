#pragma once
// A scene owns its GameObjects. It is built first (all objects and components exist) and woken
// afterwards, object by object in creation order; its Lifecycle keeps the components' calls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object/GameObject.h"
#include "platform/object/Lifecycle.h"

namespace eng {

// A template of objects: the pool and content describe an object once and make copies of it.
struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
};

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of the prefab; it wakes after it is complete (at once in a woken scene).
    GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);

    // Calls Awake and OnEnable object by object, in creation order.
    void Wake() { lifecycle_.Wake(objects_); }
    bool IsWoken() const { return lifecycle_.IsWoken(); }
    // The components' calls: building, waking, the frame's steps.
    Lifecycle& lifecycle() { return lifecycle_; }

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Components in creation order; destroyed ones leave null entries until the end of the frame.
    const std::vector<Component*>& components() const { return lifecycle_.components(); }

    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : components()) {
            if (c == nullptr || c->IsDestroyed() || !c->gameObject().activeInHierarchy()) continue;
            if (auto* t = ComponentAs<T>(c)) return t;
        }
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (Component* c : components()) {
            if (c == nullptr || c->IsDestroyed() || !c->gameObject().activeInHierarchy()) continue;
            if (auto* t = ComponentAs<T>(c)) out.push_back(t);
        }
    }
    GameObject* Find(std::string_view name) const;

    // Destroys an object and its descendants now (OnDisable, OnDestroy, then freed).
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    void DestroyAll();

    // Moves a root object and its descendants to another scene.
    void MoveTo(GameObject& object, Scene& other);
    // Drops the null entries that destroyed and moved objects leave (never while iterating).
    void Compact();

private:
    // The list entry that owns `go`, or null.
    std::unique_ptr<GameObject>* Owned(GameObject& go);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    Lifecycle lifecycle_;
    bool needsCompact_ = false;
};

}  // namespace eng
