#pragma once
// Scenes are registered by name with a builder. Loading by name replaces the current scene at a
// frame boundary; objects marked to survive loads live in a scene of their own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/util/SmallFunction.h"

namespace eng {

struct AsyncOperation {
    bool isDone = false;
    float progress = 0.f;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
public:
    static void RegisterScene(std::string name, SceneBuilder builder);
    static bool HasScene(std::string_view name);

    // Replaces the active scene now: destroys the old one, builds and wakes the new one, then
    // raises the scene-loaded notification. For start-up and tests.
    static void LoadScene(std::string_view name);
    // Asks for a load at the end of this frame (the next one if asked during a load).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static bool IsLoading();
    // Scenes loaded since the program began (each load counts once, as it is built).
    static uint64_t Loads();

    static Scene* ActiveScene();
    static Scene& PersistentScene();
    static void DontDestroyOnLoad(GameObject& object);

    // Scene-loaded listeners; dropped when their owner is destroyed.
    static uint32_t AddSceneLoaded(Object* owner, SmallFunction<void(Scene&)> fn);
    static void RemoveSceneLoaded(uint32_t id);

    // Engine side: the end of a frame destroys what was destroyed, then finishes a due load.
    static void FlushDestroyed();
    static void FinishPendingLoad();
    static void Reset();

    template <class Fn>
    static void ForEachScene(Fn&& fn) {
        Scene& persistent = PersistentScene();
        fn(persistent);
        if (Scene* active = ActiveScene()) fn(*active);
    }
};

// Active components only, in the loaded scenes (the level first, then the surviving objects).
template <class T>
T* FindObjectOfType() {
    if (Scene* s = SceneManager::ActiveScene()) {
        if (T* t = s->FindObjectOfType<T>()) return t;
    }
    return SceneManager::PersistentScene().FindObjectOfType<T>();
}

template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    if (Scene* s = SceneManager::ActiveScene()) s->FindObjectsOfType<T>(out);
    SceneManager::PersistentScene().FindObjectsOfType<T>(out);
    return out;
}

// The same into a list the caller keeps (cleared first), for per-frame use without allocation.
template <class T>
void FindObjectsOfType(std::vector<T*>& out) {
    out.clear();
    if (Scene* s = SceneManager::ActiveScene()) s->FindObjectsOfType<T>(out);
    SceneManager::PersistentScene().FindObjectsOfType<T>(out);
}

inline void DontDestroyOnLoad(GameObject& object) { SceneManager::DontDestroyOnLoad(object); }

// Destruction takes effect at the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);

}  // namespace eng
