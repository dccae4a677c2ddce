#pragma once
// Reloads the level behind a fading cover; a second request while one runs is ignored.
#include <string>

#include "base/Singleton.h"
#include "platform/object/Ref.h"
#include "platform/ui/Canvas.h"

namespace game {

class LevelLoader final : public Singleton<LevelLoader> {
public:
    // The loading cover; its object also carries the CanvasGroup that the fades drive.
    eng::Ref<eng::Canvas> LoadingCanvas;

    void ReloadLevel();
    void LoadLevel(const std::string& sceneName);

    void OnEnable() override;
    void OnDisable() override;

    bool IsLoading() const { return DidStartLevelLoad; }

private:
    eng::Sequence LoadAsync(std::string sceneName);
    void OnSceneLoaded(eng::Scene& scene);
    eng::CanvasGroup* Cover() const;

    bool DidStartLevelLoad = false;
    uint32_t listener_ = 0;
};

}  // namespace game
