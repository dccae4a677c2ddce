#pragma once
// The desktop's window back end: an SDL2 window with an OpenGL 3.3 core context. Its pump
// turns SDL's events into eng::Input (a left click or the first finger is the pointer, touch's
// synthetic mouse events skipped) and eng::Screen (the drawable size on resize), and tells
// eng::Pause when the window is minimised or loses its focus. The game
// reaches it only through eng::Window.
#include <SDL.h>

#include "platform/window/Window.h"

namespace eng {

class SdlWindow final : public WindowBackend {
public:
    bool Open(const WindowOptions& options) override;
    void Close() override;
    bool IsOpen() const override { return window_ != nullptr; }
    bool PumpEvents() override;
    bool QuitRequested() const override { return quit_; }
    void Present() override;
    int drawableWidth() const override { return drawableW_; }
    int drawableHeight() const override { return drawableH_; }
    int refreshRate() const override;
    bool showsOnScreen() const override;

private:
    void UpdateSize();
    Vec2 MousePoint(int x, int y) const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool quit_ = false;
    int drawableW_ = 0, drawableH_ = 0;
    bool pointerDown_ = false;
    SDL_FingerID finger_ = 0;
    bool fingerDown_ = false;
    bool focused_ = false;
};

}  // namespace eng
