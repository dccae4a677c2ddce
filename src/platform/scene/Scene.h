#pragma once
// A scene owns its GameObjects. It is built first (all objects and components exist) and woken
// afterwards, object by object in creation order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object/GameObject.h"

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
    void Wake();
    bool IsWoken() const { return woken_; }
    // Between Begin and End, new components do not wake; End wakes what was made meanwhile.
    void BeginBuild();
    void EndBuild();

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Components in creation order; destroyed ones leave null entries until the end of the frame.
    const std::vector<Component*>& components() const { return components_; }
    // The components the frame calls: those with Start, Update or LateUpdate of their own
    // (ticking), those with Update, those with LateUpdate; in creation order, with null holes.
    const std::vector<Component*>& ticking() const { return ticking_; }
    const std::vector<Component*>& updating() const { return updating_; }
    const std::vector<Component*>& lateUpdating() const { return lateUpdating_; }

    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : components_) {
            if (c == nullptr || c->destroyed_ || !c->gameObject().activeInHierarchy()) continue;
            if (auto* t = dynamic_cast<T*>(c)) return t;
        }
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (Component* c : components_) {
            if (c == nullptr || c->destroyed_ || !c->gameObject().activeInHierarchy()) continue;
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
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
    friend class GameObject;
    friend class Component;
    bool CanWake() const { return woken_ && buildDepth_ == 0; }
    void RegisterComponent(Component* c);
    void UnlistComponent(Component* c);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> ticking_;
    std::vector<Component*> updating_;
    std::vector<Component*> lateUpdating_;
    std::vector<GameObject*> builtMeanwhile_;
    bool woken_ = false;
    int buildDepth_ = 0;
    bool needsCompact_ = false;
};

}  // namespace eng
