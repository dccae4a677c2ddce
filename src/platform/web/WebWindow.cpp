// The page's window: the canvas "#canvas" with a WebGL2 context, sized to the page in device
// pixels, and its touches and mouse presses fed to eng::Input (the first finger is the pointer
// until it lifts; y from the bottom) - the same interface the desktop's SDL window serves.
#include "platform/window/Window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image_write.h>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/GL.h"
#include "platform/sdk/Ads.h"

namespace eng {

namespace {

constexpr const char* kCanvas = "#canvas";
// Drawing buffers follow the device's pixel ratio up to this: a phone of ratio 3 would draw
// 2.25 times the pixels of ratio 2 for a picture the eye barely tells apart, and the scene, its
// post-processing and the interface are all drawn at full size each frame.
constexpr double kMaxPixelRatio = 2.0;

struct State {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int drawableW = 0, drawableH = 0;
    uint32_t captureFbo = 0;
    int captureW = 0, captureH = 0;
    bool captureSet = false;
    bool mouseDown = false;
    bool fingerDown = false;
    long finger = 0;
};

State g;

// Canvas pixels for a point in CSS pixels from the canvas's top left.
Vec2 CanvasPoint(double cssX, double cssY) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    return Window::ToScreen(static_cast<float>(cssX), static_cast<float>(cssY), static_cast<int>(std::lround(cssW)),
                            static_cast<int>(std::lround(cssH)), g.drawableW, g.drawableH);
}

// While a full-screen ad is up, presses belong to the ad and never reach the game.
bool PressGoesToAd(Vec2 p) {
    sdk::AdMediationService& ads = sdk::Ads::Service();
    if (!ads.OverlayActive()) return false;
    ads.HandlePointerDown(p);
    return true;
}

void Down(Vec2 p) {
    if (PressGoesToAd(p)) return;
    Input::PushPointerDown(p.x, p.y);
}

// What the display hides (a notch, rounded corners, a home bar): the page's CSS safe-area
// insets, which a hidden element of the page holds as its padding. CSS pixels; 0 without one.
EM_JS(void, duel_web_safe_insets, (float* out), {
    var e = document.getElementById('safe');
    var s = e ? getComputedStyle(e) : null;
    var v = s ? [s.paddingLeft, s.paddingRight, s.paddingBottom, s.paddingTop] : [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = parseFloat(v[i]) || 0;
});

// The drawing buffer follows the canvas's size on the page times the device's pixel ratio.
void UpdateSize() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
    const int w = static_cast<int>(std::lround(cssW * ratio));
    const int h = static_cast<int>(std::lround(cssH * ratio));
    if (w <= 0 || h <= 0) return;  // hidden
    if (w == g.drawableW && h == g.drawableH) return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    g.drawableW = w;
    g.drawableH = h;
    Screen::SetSize(w, h);
    float inset[4] = {0, 0, 0, 0};
    duel_web_safe_insets(inset);
    const auto px = [&](float css) { return static_cast<float>(std::lround(css * ratio)); };
    Screen::cutout = {px(inset[0]), px(inset[1]), px(inset[2]), px(inset[3])};
    glViewport(0, 0, w, h);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const Vec2 p = CanvasPoint(e->targetX, e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            g.mouseDown = true;
            Down(p);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (g.mouseDown) Input::PushPointerUp(p.x, p.y);
            g.mouseDown = false;
            break;
        default:
            Input::PushPointerMove(p.x, p.y);
            break;
    }
    return EM_TRUE;
}

// Handled touches are not turned into mouse events by the browser (the page also keeps them
// from scrolling or zooming), so one finger is one pointer.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 p = CanvasPoint(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (g.fingerDown) continue;
            g.fingerDown = true;
            g.finger = t.identifier;
            Down(p);
        } else if (g.fingerDown && t.identifier == g.finger) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                Input::PushPointerMove(p.x, p.y);
            } else {
                g.fingerDown = false;
                Input::PushPointerUp(p.x, p.y);
            }
        }
    }
    return EM_TRUE;
}

}  // namespace

Vec2 Window::ToScreen(float x, float y, int ww, int wh, int dw, int dh) {
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
    return {x * sx, static_cast<float>(dh) - y * sy};
}

bool Window::Open(const WindowOptions&) {
    if (g.context != 0) return true;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_FALSE;  // the renderer draws the scene offscreen
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;  // the finished frame is blitted in, which a multisampled buffer refuses
    a.premultipliedAlpha = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    g.context = emscripten_webgl_create_context(kCanvas, &a);
    if (g.context <= 0) {
        Log::Error("Window: this browser gives no WebGL2 context");
        g.context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(g.context);
    g.drawableW = g.drawableH = 0;
    g.captureSet = false;
    g.mouseDown = g.fingerDown = false;
    UpdateSize();
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    Log::Info(std::string("Window: ") + std::to_string(g.drawableW) + "x" + std::to_string(g.drawableH) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void Window::Close() {
    if (g.context == 0) return;
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(g.context);
    g = State{};
}

bool Window::IsOpen() { return g.context != 0; }
bool Window::QuitRequested() { return false; }
int Window::drawableWidth() { return g.drawableW; }
int Window::drawableHeight() { return g.drawableH; }

// The browser delivers presses between frames, straight to Input; what is left is a page whose
// size changed (a turned phone, a browser bar that slid away).
bool Window::PumpEvents() {
    if (g.context == 0) return false;
    UpdateSize();
    return true;
}

// The browser shows the canvas when the frame's callback returns.
void Window::Present() {}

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
    if (g.context == 0 || !g.captureSet) return false;  // the page's own buffer is gone after a frame
    w = g.captureW;
    h = g.captureH;
    if (w <= 0 || h <= 0) return false;
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.captureFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return glGetError() == GL_NO_ERROR;
}

bool Window::ReadPixel(int x, int y, Color& out) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (x < 0 || y < 0 || !ReadPixels(rgba, w, h) || x >= w || y >= h) return false;
    const uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    out = {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, px[3] / 255.f};
    return true;
}

bool Window::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Error("Screenshot: no frame to capture for " + path);
        return false;
    }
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
