/*
 * Opens an SDL window with an OpenGL context and feeds what happens to it into the game. Open
 * builds the video subsystem, window and context in that order, and Close takes them down in
 * reverse. In between, PumpEvents drains SDL's queue once per call, passing on pointer input, size
 * changes and pauses, and Present shows the finished picture. The drawable size kept by UpdateSize
 * is shared by the mouse and touch conversions, so it has to be current before they run.
 */
#include "platform/desktop/SdlWindow.h"

#include <cstdlib>
#include <string>

#include "platform/app/Pause.h"
#include "platform/gl/GL.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"

namespace eng {

std::unique_ptr<WindowBackend> MakePlatformWindow() { return std::make_unique<SdlWindow>(); }

void SdlWindow::UpdateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Returning early keeps the last good size, so the pointer conversions and the screen never
    // see a zero.
    if (w <= 0 || h <= 0) return;  // minimised
    drawableW_ = w;
    drawableH_ = h;
    Screen::SetSize(w, h);
    glViewport(0, 0, w, h);
}

Vec2 SdlWindow::MousePoint(int x, int y) const {
    int ww = 0, wh = 0;
    // Mouse events come in window units, which on a high-DPI display differ from pixels: an
    // 800x600 window may have a 1600x1200 drawable. Both sizes are therefore passed on.
    SDL_GetWindowSize(window_, &ww, &wh);
    return Window::ToScreen(static_cast<float>(x), static_cast<float>(y), ww, wh, drawableW_, drawableH_);
}

bool SdlWindow::Open(const WindowOptions& o) {
    // A second call succeeds without applying the new options.
    if (window_ != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Window: no display (") + SDL_GetError() + ")");
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);  // the scene is drawn straight into the window
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (window_ == nullptr) {
        Log::Error(std::string("Window: cannot create the window (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        Log::Error(std::string("Window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        SDL_DestroyWindow(window_);
        // IsOpen and Open both test this pointer; left set, the next Open would report success
        // with a destroyed window.
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // The context must be current before UpdateSize and glGetString make their GL calls.
    SDL_GL_MakeCurrent(window_, context_);
    // The interval is requested only when vsync is wanted, and a refusal is logged but does not
    // fail the opening.
    if (o.vsync && SDL_GL_SetSwapInterval(1) != 0) Log::Warning("Window: no vsync, frames are not paced by the display");
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    quit_ = false;
    pointerDown_ = fingerDown_ = false;
    // Sets the size now rather than waiting for a resize event, which may not come.
    UpdateSize();
    Log::Info(std::string("Window: ") + std::to_string(drawableW_) + "x" + std::to_string(drawableH_) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void SdlWindow::Close() {
    if (window_ == nullptr) return;
    // The context goes before its window, and the window before the video subsystem. The reset
    // that follows puts every field back to its default, so the object can be opened again.
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    *this = SdlWindow{};
}

// Returns false once a quit was requested or when no window is open. The quit flag stays set
// across calls until Open or Close resets it.
bool SdlWindow::PumpEvents() {
    if (window_ == nullptr) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                // SDL can send both events for one resize; the second merely sets the same size
                // again.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                // Away from the game: minimised is hidden; unfocused is still seen, so the
                // cover is drawn at once.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    Pause::SetHidden(true);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    Pause::SetHidden(false);
                // Only a focus that the window had: a display without a window manager may
                // never give one, and the game must not stop there.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
                // Focus lost only interrupts the game, and regaining it does not lift that here;
                // hiding, by contrast, is switched on and off by its events.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused_) {
                    focused_ = false;
                    Pause::Interrupt();
                }
                break;
            // Touches also arrive as synthetic mouse events; those are skipped so that one
            // finger is one pointer.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = MousePoint(e.button.x, e.button.y);
                    // A press taken here never reaches Input. pointerDown_ stays false, so the
                    // matching release is dropped below as well.
                    if (Window::TakesPress(p)) break;
                    Input::PushPointerDown(p.x, p.y);
                    pointerDown_ = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && pointerDown_) {
                    const Vec2 p = MousePoint(e.button.x, e.button.y);
                    Input::PushPointerUp(p.x, p.y);
                    pointerDown_ = false;
                }
                break;
            case SDL_MOUSEMOTION:
                // Moves are passed on with or without a button held.
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = MousePoint(e.motion.x, e.motion.y);
                    Input::PushPointerMove(p.x, p.y);
                }
                break;
            // The first finger down is the pointer until it lifts.
            case SDL_FINGERDOWN:
                // Touch positions run 0..1 from the top left, while the game counts pixels from
                // the bottom left. On a 1600x1200 drawable, a touch at (0.25, 0.25) becomes (400,
                // 900). This test comes before the finger check, so a second finger can be taken
                // too.
                if (Window::TakesPress(Vec2(e.tfinger.x * drawableW_, (1.f - e.tfinger.y) * drawableH_))) break;
                if (!fingerDown_) {
                    fingerDown_ = true;
                    finger_ = e.tfinger.fingerId;
                    Input::PushPointerDown(e.tfinger.x * drawableW_, (1.f - e.tfinger.y) * drawableH_);
                }
                break;
            case SDL_FINGERMOTION:
                if (fingerDown_ && e.tfinger.fingerId == finger_)
                    Input::PushPointerMove(e.tfinger.x * drawableW_, (1.f - e.tfinger.y) * drawableH_);
                break;
            case SDL_FINGERUP:
                // Another finger still resting on the screen does not take over; the next one put
                // down becomes the pointer.
                if (fingerDown_ && e.tfinger.fingerId == finger_) {
                    fingerDown_ = false;
                    Input::PushPointerUp(e.tfinger.x * drawableW_, (1.f - e.tfinger.y) * drawableH_);
                }
                break;
            default: break;
        }
    }
    return !quit_;
}

int SdlWindow::refreshRate() const {
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_DisplayMode mode{};
    // SDL reports a rate of 0 when it does not know it; that and a failed query both give 60. A
    // negative display index, SDL's error value, falls back to the first display.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

// SDL falls back to drivers that draw nowhere when there is no display.
bool SdlWindow::showsOnScreen() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    // No driver name means that the video subsystem is not running.
    if (driver == nullptr) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A driver that draws nowhere still counts if the environment asked for it by name: "dummy"
    // with SDL_VIDEODRIVER=dummy gives true, and with the variable unset gives false.
    return asked != nullptr && name == asked;
}

void SdlWindow::Present() {
    // With vsync on, the swap may wait for the display, which is what paces the frames.
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

}  // namespace eng
