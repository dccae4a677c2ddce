#pragma once
// One manager of each kind per scene, reached through T::Instance(). Callers ask again at every
// use: the scene, and so the manager, is rebuilt for every level.
#include <mutex>
#include <string>

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/scene/SceneManager.h"
#include "platform/util/TypeName.h"

namespace game {

template <class T>
class Singleton : public eng::Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) {
            eng::Log::Warning("[Singleton] Instance '" + std::string(eng::TypeName<T>()) +
                              "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::recursive_mutex> guard(_lock);
        // A handle to a destroyed component reads as null here.
        if (_instance == nullptr) {
            // One walk over the scenes' components: the first of them is the one a find by
            // type gives.
            const auto all = eng::FindObjectsOfType<T>();
            _instance = all.empty() ? nullptr : all.front();
            if (all.size() >= 2) {
                eng::Log::Error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopening the scene might fix it.");
                return _instance.get();
            }
            if (_instance == nullptr) {
                eng::Scene* scene = eng::SceneManager::ActiveScene();
                eng::Scene& target = scene != nullptr ? *scene : eng::SceneManager::PersistentScene();
                eng::GameObject& singleton = target.CreateGameObject("(singleton) " + std::string(eng::TypeName<T>()));
                _instance = &singleton.AddComponent<T>();
                eng::DontDestroyOnLoad(singleton);
                eng::Log::Info("[Singleton] An instance of " + std::string(eng::TypeName<T>()) + " is needed in the scene, so '" +
                               singleton.ToString() + "' was created with DontDestroyOnLoad.");
            }
        }
        return _instance.get();
    }

    // Once any component of T hears that the application quits, T is quitting for good.
    void OnApplicationQuit() final { applicationIsQuitting = true; }

    // For tests that run several applications in one process.
    static void ResetForTests() {
        _instance = nullptr;
        applicationIsQuitting = false;
    }

protected:
    Singleton() = default;

private:
    static inline eng::Ref<T> _instance;
    // Re-entrant, like a monitor: a created manager may ask for itself in its own Awake.
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;
};

}  // namespace game
