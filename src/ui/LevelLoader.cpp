/*
 * Loads a scene by name behind a loading cover. A request sets DidStartLevelLoad and starts a
 * sequence that fades the cover in, waits out the fade and then polls the asynchronous load. The
 * scene-loaded listener, held between OnEnable and OnDisable, clears the flag and takes the cover
 * away again.
 */
#include "ui/LevelLoader.h"

#include "platform/app/Pause.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UITween.h"

namespace game {

void LevelLoader::OnEnable() {
    listener_ = eng::SceneManager::AddSceneLoaded(this, [this](eng::Scene& scene) { OnSceneLoaded(scene); });
}

void LevelLoader::OnDisable() {
    eng::SceneManager::RemoveSceneLoaded(listener_);
    listener_ = 0;
}

void LevelLoader::ReloadLevel() {
    if (DidStartLevelLoad) return;
    eng::Scene* active = eng::SceneManager::ActiveScene();
    if (active == nullptr) return;
    const std::string name = active->name();
    DidStartLevelLoad = true;
    StartSequence(LoadAsync(name));
}

void LevelLoader::LoadLevel(const std::string& sceneName) {
    if (DidStartLevelLoad) return;
    DidStartLevelLoad = true;
    StartSequence(LoadAsync(sceneName));
}

eng::CanvasGroup* LevelLoader::Cover() const {
    eng::Canvas* canvas = LoadingCanvas.get();
    return canvas != nullptr ? canvas->gameObject().GetComponent<eng::CanvasGroup>() : nullptr;
}

// The name is taken by value because the sequence goes on after its caller has returned; a
// reference could dangle past the first co_await.
eng::Sequence LevelLoader::LoadAsync(std::string sceneName) {
    if (eng::Canvas* canvas = LoadingCanvas.get()) {
        canvas->SetEnabled(true);
        if (eng::CanvasGroup* group = Cover()) {
            eng::TweenFade(*group, 1.f, 0.25f);
        }
    } else {
        eng::Log::Error("LevelLoader: LoadingCanvas is not set in the scene");
    }
    // As long as the fade above, so the load begins once the cover has had time to reach full
    // alpha.
    co_await eng::Wait(0.25f);
    auto op = eng::SceneManager::LoadSceneAsync(sceneName);
    while (!op->isDone) co_await eng::NextFrame();
}

void LevelLoader::OnSceneLoaded(eng::Scene& scene) {
    eng::Log::Info("OnSceneLoaded: " + scene.name());
    // Cleared before the early returns below, so a missing cover does not block later requests.
    DidStartLevelLoad = false;
    eng::Canvas* canvas = LoadingCanvas.get();
    eng::CanvasGroup* group = Cover();
    if (canvas == nullptr || group == nullptr) return;
    if (eng::Pause::Active()) {
        // The level opened behind a pause's cover, where no time passes for a fade: the
        // cover shows the level as it stands.
        group->alpha = 0.f;
        canvas->SetEnabled(false);
        return;
    }
    eng::Ref<eng::Canvas> ref(canvas);
    eng::TweenFade(*group, 0.f, 0.25f).OnComplete([ref] {
        if (eng::Canvas* c = ref.get()) c->SetEnabled(false);
    });
}

}  // namespace game
