#pragma once
// The window the game draws in, whatever platform runs it. `Window` is what the game and the
// renderer call; a back end (`WindowBackend`) does the platform's part: the desktop's SDL2
// window (platform/desktop/SdlWindow), later the web page's canvas. The build links exactly one
// back end, which defines MakePlatformWindow; nobody above this header names it.
//
// A back end opens a window with a current GL context, pumps the platform's events into
// eng::Input (a left click or the first finger is the pointer, y from the bottom) and
// eng::Screen (the drawable size, updated on resize), and shows finished frames. Frame capture
// (pixels, screenshots) reads the GL context back and is the same for every back end.
//
// A typical loop:
//     if (!eng::Window::Open()) { /* run headless */ }
//     eng::Renderer renderer; renderer.Initialize(); eng::Engine::AddSystem(&renderer);
//     while (eng::Window::PumpEvents()) eng::Engine::Step(frameSeconds);
// The renderer presents each frame itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace eng {

struct WindowOptions {
    std::string title = "Duel";
    int width = 540;  // portrait phone shape
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // A window that is never shown (tests that only read pixels back).
    bool hidden = false;
};

// One platform's window. Only Window calls it.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Opens the window and makes its GL context current (OpenGL 3.3 core or its ES 3.0
    // counterpart). Logs why and returns false when it cannot; nothing is left open then.
    virtual bool Open(const WindowOptions& options) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Hands the pending events to Input and Screen. False once the window was asked to close.
    virtual bool PumpEvents() = 0;
    virtual bool QuitRequested() const = 0;
    // Shows the frame drawn into the default framebuffer.
    virtual void Present() = 0;
    // Drawable size in pixels (what eng::Screen holds while the window is open).
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // The display's frames per second; 60 when it does not say.
    virtual int refreshRate() const = 0;
    // False for a window that draws nowhere (a platform driver without a display) that was
    // not asked for by name: a player would see nothing.
    virtual bool showsOnScreen() const = 0;
};

// The platform's back end, made at the first Window::Open.
std::unique_ptr<WindowBackend> MakePlatformWindow();

class Window {
public:
    // Opens the window and makes its GL context current. Logs why and returns false when there
    // is no display or no GL 3.3 context; nothing is left open then.
    static bool Open(const WindowOptions& options = {});
    static void Close();
    static bool IsOpen();

    // Handles the pending events. False once the window was asked to close.
    static bool PumpEvents();
    static bool QuitRequested();
    // Shows the frame drawn into the default framebuffer.
    static void Present();

    // Drawable size in pixels (what eng::Screen holds while the window is open).
    static int drawableWidth();
    static int drawableHeight();
    // The display's frames per second (60 when it does not say or no window is open).
    static int refreshRate();
    // False when the open window draws nowhere (see WindowBackend::showsOnScreen).
    static bool ShowsOnScreen();

    // While set, each press (the pointer going down) is offered to the filter first; a press
    // it takes (returns true) never reaches Input. A full-screen ad covers the game this way.
    // The back ends ask TakesPress in their pump. A cover of eng::Pause takes every press
    // before the filter does.
    using PressFilter = std::function<bool(Vec2 screenPoint)>;
    static void SetPressFilter(PressFilter filter);
    static bool TakesPress(Vec2 screenPoint);

    // Frame capture reads from the framebuffer the renderer last finished a frame in (it
    // registers it here: 0, the window's own, unless it drew a frame of another size than the
    // window's); without one, from the default framebuffer's back buffer. Reading costs
    // nothing in the frames where no one reads.
    static void SetCaptureFramebuffer(uint32_t framebuffer, int width, int height);
    // Back to the default framebuffer (the renderer's targets are gone).
    static void ResetCaptureFramebuffer();
    // RGBA8 rows from the bottom, width x height of the captured frame.
    static bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // The colour of one pixel, (0, 0) at the bottom left; false outside the frame.
    static bool ReadPixel(int x, int y, Color& out);
    // Writes the last frame as a PNG. Logs and returns false on failure.
    static bool SaveScreenshot(const std::string& path);

    // Maps a window event position (pixels from the top left, window units) to screen pixels
    // from the bottom left; for the back ends' pumps, public for tests.
    static Vec2 ToScreen(float windowX, float windowY, int windowW, int windowH, int drawableW, int drawableH);
};

}  // namespace eng
