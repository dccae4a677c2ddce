#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the event pump that feeds
// eng::Input (a left click or the first finger is the pointer, y from the bottom) and
// eng::Screen (the drawable size, updated on resize), and frame capture.
//
// A typical loop:
//     if (!eng::Window::Open()) { /* run headless */ }
//     eng::Renderer renderer; renderer.Initialize(); eng::Engine::AddSystem(&renderer);
//     while (eng::Window::PumpEvents()) eng::Engine::Step(frameSeconds);
// The renderer presents each frame itself.
#include <cstdint>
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

    // Frame capture reads from the framebuffer the renderer last finished a frame in (it
    // registers it here); without one, from the default framebuffer's back buffer.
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
    // from the bottom left; used by the pump, public for tests.
    static Vec2 ToScreen(float windowX, float windowY, int windowW, int windowH, int drawableW, int drawableH);
};

}  // namespace eng
