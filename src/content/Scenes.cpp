// The start-up scene, and the registration of both scenes with the scene manager.
#include "content/Scenes.h"

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "services/SdkMgr.h"

namespace content {

// The start-up scene's one job after the services are up: load the level.
class StartupLoader final : public eng::Component {
public:
    void Start() override { eng::SceneManager::LoadSceneAsync(kLevelScene); }
};

void BuildStartupScene(eng::Scene& s) {
    // One root object for the services that outlive levels: each keeps its whole root.
    eng::GameObject& services = s.CreateGameObject("Services");
    services.AddComponent<game::SdkMgr>();
    services.AddComponent<game::AdMgr>();
    services.AddComponent<game::MaxABConfig>();
    s.CreateGameObject("StartupLoader").AddComponent<StartupLoader>();
}

void RegisterScenes() {
    eng::SceneManager::RegisterScene(kStartupScene, BuildStartupScene);
    eng::SceneManager::RegisterScene(kLevelScene, BuildLevelScene);
}

}  // namespace content
