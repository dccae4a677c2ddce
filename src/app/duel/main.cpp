// The game executable. For now it runs the engine headless over a small scene.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/StateMachine.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"

int main(int argc, char** argv) {
    int frames = 600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--frames") frames = std::atoi(argv[i + 1]);
    }
    eng::SceneManager::RegisterScene("Level", [](eng::Scene& scene) {
        scene.CreateGameObject("StateMachine").AddComponent<game::StateMachine>();
    });
    eng::SceneManager::LoadScene("Level");
    eng::Engine::RunFrames(frames);
    std::printf("Ran the engine headless for %d frames (%.1f s of game time).\n", frames, frames / 60.0);
    eng::Engine::Quit();
    eng::Engine::Reset();
    return 0;
}
