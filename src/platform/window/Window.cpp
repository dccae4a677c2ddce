#include "platform/window/Window.h"

#include <cstring>

#include <stb_image_write.h>

#include "platform/app/Pause.h"
#include "platform/gl/GL.h"
#include "platform/log/Log.h"

namespace eng {

namespace {

struct Capture {
    uint32_t fbo = 0;
    int w = 0, h = 0;
    bool set = false;
};

struct State {
    std::unique_ptr<WindowBackend> backend;
    Capture capture;
    Window::PressFilter pressFilter;
};

State g;

// The size of the frame that capture reads: the renderer's last frame, else the window's.
void CaptureSize(int& w, int& h) {
    // The back end is used unchecked here, so callers test IsOpen first.
    w = g.capture.set ? g.capture.w : g.backend->drawableWidth();
    h = g.capture.set ? g.capture.h : g.backend->drawableHeight();
}

// Reads a block of the captured frame as RGBA8, leaving the read binding as it was.
void ReadBlock(int x, int y, int w, int h, uint8_t* rgba) {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    const GLuint fbo = g.capture.set ? g.capture.fbo : 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // The window's last frame: its back buffer, which the swap leaves as it was where the
    // platform swaps by copy (Mesa's software drivers); read it before the next frame.
    if (fbo == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace

Vec2 Window::ToScreen(float x, float y, int ww, int wh, int dw, int dh) {
    // A 540x960 window with a 1080x1920 drawable scales by 2, so (100, 200) from the top left
    // becomes (200, 1920 - 400) = (200, 1520) from the bottom left. A window side of zero falls
    // back to scale 1 instead of dividing by it.
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
    return {x * sx, static_cast<float>(dh) - y * sy};
}

bool Window::Open(const WindowOptions& o) {
    if (IsOpen()) return true;
    // Close keeps the back end object, so a later Open reuses it.
    if (!g.backend) g.backend = MakePlatformWindow();
    // A framebuffer name registered under an earlier context means nothing in a new one.
    g.capture = {};
    return g.backend->Open(o);
}

void Window::Close() {
    if (!IsOpen()) return;
    g.backend->Close();
    g.capture = {};
}

bool Window::IsOpen() { return g.backend && g.backend->IsOpen(); }
bool Window::QuitRequested() { return g.backend && g.backend->QuitRequested(); }
int Window::drawableWidth() { return g.backend ? g.backend->drawableWidth() : 0; }
int Window::drawableHeight() { return g.backend ? g.backend->drawableHeight() : 0; }
bool Window::PumpEvents() { return IsOpen() && g.backend->PumpEvents(); }
int Window::refreshRate() { return IsOpen() ? g.backend->refreshRate() : 60; }
bool Window::ShowsOnScreen() { return IsOpen() && g.backend->showsOnScreen(); }

void Window::SetPressFilter(PressFilter filter) { g.pressFilter = std::move(filter); }
// The pause's cover first: the tap that takes it away must reach neither an ad nor the game.
bool Window::TakesPress(Vec2 p) { return Pause::TakePress(p) || (g.pressFilter && g.pressFilter(p)); }

void Window::Present() {
    if (IsOpen()) g.backend->Present();
}

void Window::SetCaptureFramebuffer(uint32_t fbo, int w, int h) { g.capture = {fbo, w, h, true}; }

void Window::ResetCaptureFramebuffer() { g.capture = {}; }

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!IsOpen()) return false;
    CaptureSize(w, h);
    if (w <= 0 || h <= 0) return false;
    // The cast comes first so that the byte count is worked out in size_t, not int.
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    ReadBlock(0, 0, w, h, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

bool Window::ReadPixel(int x, int y, Color& out) {
    if (!IsOpen()) return false;
    int w = 0, h = 0;
    CaptureSize(w, h);
    // GL leaves pixels outside the framebuffer undefined, so they are refused before the read.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    uint8_t px[4] = {0, 0, 0, 0};
    ReadBlock(x, y, 1, 1, px);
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
        // With h = 960, GL row 0 lands in PNG row 959 and GL row 959 in PNG row 0.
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
