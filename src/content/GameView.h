#pragma once
// What a windowed game draws with: the renderer, with the interface's pictures registered and
// the ads and the pause's covers (content/PauseCover.h) drawn over everything, plugged into the engine's frame. Shared by the
// game and the tests that look at its frames.
//
//   eng::Window::Open(options);
//   content::GameView view;
//   if (!view.Open()) ...;
//   eng::SceneManager::LoadScene(content::kStartupScene);
//   while (eng::Window::PumpEvents()) eng::Engine::Step(dt);
//   view.Close();
#include "platform/render/Renderer.h"

namespace content {

class GameView {
public:
    GameView() = default;
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;
    ~GameView() { Close(); }

    // Needs the window's GL context current. Logs and returns false when the renderer cannot start.
    bool Open();
    // Leaves the engine's frame and frees the GL objects (call while the context exists).
    void Close();
    bool open() const { return open_; }

    eng::Renderer& renderer() { return renderer_; }

private:
    eng::Renderer renderer_;
    bool open_ = false;
};

}  // namespace content
