/*
 * Keeps the running game's scenes in one shared state: the active scene, which each load replaces,
 * and a persistent one that loads leave alone. Asynchronous loads and destructions are only
 * recorded when asked for; FinishPendingLoad and FlushDestroyed carry them out later. Queued
 * objects and the owners of listeners are held by ObjectId, so one that dies in between resolves
 * to null instead of leaving a stale pointer.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <map>

#include "platform/log/Log.h"

namespace eng {
namespace {

struct Listener {
    uint32_t id;
    ObjectId owner;
    bool hasOwner;
    SmallFunction<void(Scene&)> fn;
};

struct State {
    std::map<std::string, SceneBuilder, std::less<>> builders;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;
    std::string pendingName;
    std::shared_ptr<AsyncOperation> pendingOp;
    bool loadingNow = false;
    uint64_t loads = 0;
    std::vector<Listener> listeners;
    uint32_t nextListener = 1;
    std::vector<ObjectId> destroyObjects;
    std::vector<ObjectId> destroyComponents;
};

// Built on first use, so a scene registered from another file's static initialiser already finds
// it constructed.
State& S() {
    static State s;
    return s;
}

// Each owner is checked right before its call, because an earlier listener may have destroyed it.
// Entries of dead owners are erased only after the loop, so the indices hold while listeners run.
void RaiseSceneLoaded(Scene& scene) {
    auto& ls = S().listeners;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (ls[i].hasOwner && ObjectRegistry::Resolve(ls[i].owner) == nullptr) continue;
        if (ls[i].fn) ls[i].fn(scene);
    }
    ls.erase(std::remove_if(ls.begin(), ls.end(),
                            [](const Listener& l) { return l.hasOwner && ObjectRegistry::Resolve(l.owner) == nullptr; }),
             ls.end());
}

// An unknown name returns before anything is torn down, so the current scene stays.
void DoLoad(const std::string& name) {
    State& s = S();
    auto it = s.builders.find(name);
    if (it == s.builders.end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered.");
        return;
    }
    s.loadingNow = true;
    if (s.active) {
        s.active->DestroyAll();
        s.active.reset();
    }
    // Made active before the builder runs, so code called while building or waking already gets
    // this scene from ActiveScene.
    s.active = std::make_unique<Scene>(name);
    ++s.loads;
    // A copy, so a builder that registers its own name again does not replace the function while
    // it runs.
    SceneBuilder builder = it->second;
    builder(*s.active);
    s.active->Wake();
    s.loadingNow = false;
    RaiseSceneLoaded(*s.active);
}

}  // namespace

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) { S().builders[std::move(name)] = std::move(builder); }

bool SceneManager::HasScene(std::string_view name) { return S().builders.find(name) != S().builders.end(); }

void SceneManager::LoadScene(std::string_view name) { DoLoad(std::string(name)); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    State& s = S();
    auto op = std::make_shared<AsyncOperation>();
    // The old handle reports isDone although its request never runs; its progress stays 0.
    if (s.pendingOp) {
        // A newer request replaces an older one that has not started.
        s.pendingOp->isDone = true;
    }
    s.pendingName = std::string(name);
    s.pendingOp = op;
    return op;
}

bool SceneManager::IsLoading() { return static_cast<bool>(S().pendingOp); }

uint64_t SceneManager::Loads() { return S().loads; }

Scene* SceneManager::ActiveScene() { return S().active.get(); }

Scene& SceneManager::PersistentScene() {
    State& s = S();
    if (!s.persistent) {
        s.persistent = std::make_unique<Scene>("DontDestroyOnLoad");
        s.persistent->Wake();
    }
    return *s.persistent;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    Scene& target = PersistentScene();
    // The whole hierarchy moves, even when a child is passed, since MoveTo takes a root object.
    GameObject& root = object.transform().root()->gameObject();
    if (&root.scene() == &target) return;
    root.scene().MoveTo(root, target);
}

uint32_t SceneManager::AddSceneLoaded(Object* owner, SmallFunction<void(Scene&)> fn) {
    State& s = S();
    const uint32_t id = s.nextListener++;
    s.listeners.push_back(Listener{id, owner != nullptr ? owner->Id() : ObjectId{}, owner != nullptr, std::move(fn)});
    return id;
}

// Empties the function but keeps the entry, so a listener may remove one during RaiseSceneLoaded
// without shifting the indices.
void SceneManager::RemoveSceneLoaded(uint32_t id) {
    auto& ls = S().listeners;
    for (auto& l : ls) {
        if (l.id == id) l.fn.Reset();
    }
}

void SceneManager::FinishPendingLoad() {
    State& s = S();
    if (!s.pendingOp) return;
    // Taken out of the state before loading, so a LoadSceneAsync made while the scene is built or
    // woken is stored as a new request and waits for the next call.
    auto op = std::move(s.pendingOp);
    const std::string name = std::move(s.pendingName);
    s.pendingOp.reset();
    s.pendingName.clear();
    DoLoad(name);
    op->progress = 1.f;
    op->isDone = true;
}

void SceneManager::Reset() {
    State& s = S();
    if (s.active) s.active->DestroyAll();
    s.active.reset();
    if (s.persistent) s.persistent->DestroyAll();
    s.persistent.reset();
    s.pendingOp.reset();
    s.pendingName.clear();
    // Listeners and both queues are cleared after the scenes, so whatever teardown adds to them
    // goes too. Registered builders and the load count stay.
    s.listeners.clear();
    s.destroyObjects.clear();
    s.destroyComponents.clear();
}

void SceneManager::FlushDestroyed() {
    auto& objects = S().destroyObjects;
    auto& components = S().destroyComponents;
    // A destroy may ask for more (an OnDestroy that destroys another object): until none is left.
    while (!objects.empty() || !components.empty()) {
        // Swapped out first, so requests made during this pass land in the emptied lists and get a
        // pass of their own.
        std::vector<ObjectId> objs;
        objs.swap(objects);
        std::vector<ObjectId> comps;
        comps.swap(components);
        for (ObjectId id : comps) {
            // Null when the component is already gone, for example queued twice.
            if (auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id))) c->scene().DestroyImmediate(*c);
        }
        for (ObjectId id : objs) {
            if (auto* go = static_cast<GameObject*>(ObjectRegistry::Resolve(id))) go->scene().DestroyImmediate(*go);
        }
    }
    ForEachScene([](Scene& scene) { scene.Compact(); });
}

void Destroy(GameObject* object) {
    if (object == nullptr || object->IsDestroyed()) return;
    S().destroyObjects.push_back(object->Id());
}

void Destroy(Component* component) {
    if (component == nullptr) return;
    S().destroyComponents.push_back(component->Id());
}

}  // namespace eng
