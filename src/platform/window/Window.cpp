#include "platform/window/Window.h"

#include <cstring>

#include <SDL.h>

#include <stb_image_write.h>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/GL.h"

namespace eng {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool quit = false;
    int drawableW = 0, drawableH = 0;
    uint32_t captureFbo = 0;
    int captureW = 0, captureH = 0;
    bool captureSet = false;
    bool pointerDown = false;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
};

State g;

void UpdateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(g.window, &w, &h);
    if (w <= 0 || h <= 0) return;  // minimised
    g.drawableW = w;
    g.drawableH = h;
    Screen::SetSize(w, h);
    glViewport(0, 0, w, h);
}

Vec2 MousePoint(int x, int y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g.window, &ww, &wh);
    return Window::ToScreen(static_cast<float>(x), static_cast<float>(y), ww, wh, g.drawableW, g.drawableH);
}

}  // namespace

Vec2 Window::ToScreen(float x, float y, int ww, int wh, int dw, int dh) {
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
    return {x * sx, static_cast<float>(dh) - y * sy};
}

bool Window::Open(const WindowOptions& o) {
    if (g.window != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Window: no display (") + SDL_GetError() + ")");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws the scene offscreen
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    g.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (g.window == nullptr) {
        Log::Error(std::string("Window: cannot create the window (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    g.context = SDL_GL_CreateContext(g.window);
    if (g.context == nullptr) {
        Log::Error(std::string("Window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        SDL_DestroyWindow(g.window);
        g.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(g.window, g.context);
    if (o.vsync && SDL_GL_SetSwapInterval(1) != 0) Log::Warning("Window: no vsync, frames are not paced by the display");
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    g.quit = false;
    g.captureSet = false;
    g.pointerDown = g.fingerDown = false;
    UpdateSize();
    Log::Info(std::string("Window: ") + std::to_string(g.drawableW) + "x" + std::to_string(g.drawableH) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void Window::Close() {
    if (g.window == nullptr) return;
    SDL_GL_DeleteContext(g.context);
    SDL_DestroyWindow(g.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g = State{};
}

bool Window::IsOpen() { return g.window != nullptr; }
bool Window::QuitRequested() { return g.quit; }
int Window::drawableWidth() { return g.drawableW; }
int Window::drawableHeight() { return g.drawableH; }

bool Window::PumpEvents() {
    if (g.window == nullptr) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                g.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) g.quit = true;
                break;
            // Touches also arrive as synthetic mouse events; those are skipped so that one
            // finger is one pointer.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = MousePoint(e.button.x, e.button.y);
                    Input::PushPointerDown(p.x, p.y);
                    g.pointerDown = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && g.pointerDown) {
                    const Vec2 p = MousePoint(e.button.x, e.button.y);
                    Input::PushPointerUp(p.x, p.y);
                    g.pointerDown = false;
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = MousePoint(e.motion.x, e.motion.y);
                    Input::PushPointerMove(p.x, p.y);
                }
                break;
            // The first finger down is the pointer until it lifts.
            case SDL_FINGERDOWN:
                if (!g.fingerDown) {
                    g.fingerDown = true;
                    g.finger = e.tfinger.fingerId;
                    Input::PushPointerDown(e.tfinger.x * g.drawableW, (1.f - e.tfinger.y) * g.drawableH);
                }
                break;
            case SDL_FINGERMOTION:
                if (g.fingerDown && e.tfinger.fingerId == g.finger)
                    Input::PushPointerMove(e.tfinger.x * g.drawableW, (1.f - e.tfinger.y) * g.drawableH);
                break;
            case SDL_FINGERUP:
                if (g.fingerDown && e.tfinger.fingerId == g.finger) {
                    g.fingerDown = false;
                    Input::PushPointerUp(e.tfinger.x * g.drawableW, (1.f - e.tfinger.y) * g.drawableH);
                }
                break;
            default:
                break;
        }
    }
    return !g.quit;
}

void Window::Present() {
    if (g.window != nullptr) SDL_GL_SwapWindow(g.window);
}

void Window::SetCaptureFramebuffer(uint32_t fbo, int w, int h) {
    g.captureFbo = fbo;
    g.captureW = w;
    g.captureH = h;
    g.captureSet = true;
}

void Window::ResetCaptureFramebuffer() {
    g.captureSet = false;
    g.captureFbo = 0;
}

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (g.window == nullptr) return false;
    w = g.captureSet ? g.captureW : g.drawableW;
    h = g.captureSet ? g.captureH : g.drawableH;
    if (w <= 0 || h <= 0) return false;
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.captureSet ? g.captureFbo : 0);
    if (!g.captureSet) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return glGetError() == GL_NO_ERROR;
}

bool Window::ReadPixel(int x, int y, Color& out) {
    if (g.window == nullptr) return false;
    const int w = g.captureSet ? g.captureW : g.drawableW;
    const int h = g.captureSet ? g.captureH : g.drawableH;
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    uint8_t px[4] = {0, 0, 0, 0};
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.captureSet ? g.captureFbo : 0);
    if (!g.captureSet) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    out = {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, px[3] / 255.f};
    return glGetError() == GL_NO_ERROR;
}

bool Window::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Error("Screenshot: no frame to capture for " + path);
        return false;
    }
    // GL rows run bottom-up, PNG rows top-down. The picture is opaque whatever the alpha says.
    std::vector<uint8_t> flipped(rgba.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(&flipped[static_cast<std::size_t>(h - 1 - y) * row], &rgba[static_cast<std::size_t>(y) * row], row);
    }
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row)) == 0) {
        Log::Error("Screenshot: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace eng
