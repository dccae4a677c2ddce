// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
// The page's window back end: the canvas "#canvas" with a WebGL2 context, sized to the page in
// device pixels, and its touches and mouse presses fed to eng::Input (the newest finger is the
// pointer; y from the bottom). The game reaches it only through eng::Window.
#include "platform/window/Window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/app/Pause.h"
#include "platform/engine/Engine.h"
#include "platform/gl/GL.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"

namespace eng {

namespace {

constexpr const char* kCanvas = "#canvas";
// Drawing buffers follow the device's pixel ratio up to this: a phone of ratio 3 would draw
// 2.25 times the pixels of ratio 2 for a picture the eye barely tells apart.
constexpr double kMaxPixelRatio = 2.0;

// What the display hides (a notch, rounded corners, a home bar): the page's CSS safe-area
// insets, which a hidden element of the page holds as its padding. CSS pixels; 0 without one.
EM_JS(void, duel_web_safe_insets, (float* out), {
    var e = document.getElementById('safe');
    var s = e ? getComputedStyle(e) : null;
    var v = s ? [s.paddingLeft, s.paddingRight, s.paddingBottom, s.paddingTop] : [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = parseFloat(v[i]) || 0;
});

// A phone, as far as the page can tell: a finger is the main pointer (a mouse or a pen is not
// coarse).
EM_JS(int, duel_web_coarse_pointer, (), {
    return typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches ? 1 : 0;
});

// pagehide and pageshow (the page put away whole, or back from the browser's cache), beside
// visibilitychange, which emscripten reports.
EM_JS(void, duel_web_watch_page, (), {
    window.addEventListener('pagehide', function() { Module._duel_web_page_shown(0); });
    window.addEventListener('pageshow', function() {
        if (document.visibilityState === 'visible') Module._duel_web_page_shown(1);
    });
});

// Shorter sides than this (CSS pixels) are phones; tablets turned sideways are not asked to
// turn back (the interface keeps a portrait column there).
constexpr double kPhoneShortSide = 600.0;

class WebWindow final : public WindowBackend {
public:
    bool Open(const WindowOptions& options) override;
    void Close() override;
    bool IsOpen() const override { return context_ != 0; }
    // The browser delivers presses between frames, straight to Input; what is left is a page
    // whose size changed (a turned phone, a browser bar that slid away).
    bool PumpEvents() override {
        if (context_ == 0) return false;
        UpdateSize();
        return true;
    }
    // A page is closed by its tab, which ends the program with it.
    bool QuitRequested() const override { return false; }
    // The browser shows the canvas when the frame's callback returns.
    void Present() override {}
    int drawableWidth() const override { return drawableW_; }
    int drawableHeight() const override { return drawableH_; }
    // Animation frames come at the display's rate, which the page is not told.
    int refreshRate() const override { return 60; }
    bool showsOnScreen() const override { return true; }

    // The page hidden (another tab, the phone locked, the app switcher) or shown again: the
    // game holds (eng::Pause) and the browser is asked for no frames meanwhile.
    static void SetShown(bool shown);

private:
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    void UpdateSize();
    Vec2 CanvasPoint(double cssX, double cssY) const;
    void Down(Vec2 p);

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int drawableW_ = 0, drawableH_ = 0;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    long finger_ = 0;
    Vec2 fingerAt_{0.f, 0.f};
    bool landscapePhone_ = false;
};

// Canvas pixels for a point in CSS pixels from the canvas's top left.
Vec2 WebWindow::CanvasPoint(double cssX, double cssY) const {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    return Window::ToScreen(static_cast<float>(cssX), static_cast<float>(cssY), static_cast<int>(std::lround(cssW)),
                            static_cast<int>(std::lround(cssH)), drawableW_, drawableH_);
}

void WebWindow::Down(Vec2 p) {
    if (Window::TakesPress(p)) return;
    Input::PushPointerDown(p.x, p.y);
}

// The drawing buffer follows the canvas's size on the page times the device's pixel ratio.
void WebWindow::UpdateSize() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
    const int w = static_cast<int>(std::lround(cssW * ratio));
    const int h = static_cast<int>(std::lround(cssH * ratio));
    if (w <= 0 || h <= 0) return;  // hidden
    if (w == drawableW_ && h == drawableH_) return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    drawableW_ = w;
    drawableH_ = h;
    Screen::SetSize(w, h);
    float inset[4] = {0, 0, 0, 0};
    duel_web_safe_insets(inset);
    const auto px = [&](float css) { return static_cast<float>(std::lround(css * ratio)); };
    Screen::cutout = {px(inset[0]), px(inset[1]), px(inset[2]), px(inset[3])};
    glViewport(0, 0, w, h);
    // A portrait game on a phone held sideways asks to be turned back, paused behind it.
    const bool landscapePhone = cssW > cssH && std::min(cssW, cssH) < kPhoneShortSide && duel_web_coarse_pointer() != 0;
    if (landscapePhone != landscapePhone_) {
        landscapePhone_ = landscapePhone;
        Pause::SetLandscapePhone(landscapePhone);
    }
}

bool g_shown = true;

void WebWindow::SetShown(bool shown) {
    if (shown == g_shown) return;
    g_shown = shown;
    Pause::SetHidden(!shown);
    if (!shown) {
        // One held step lets the engine stop the sound; then no frames until the page is back.
        Engine::Step(0.f);
        emscripten_pause_main_loop();
    } else {
        emscripten_resume_main_loop();
    }
}

EM_BOOL WebWindow::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    SetShown(!e->hidden);
    return EM_FALSE;
}

EM_BOOL WebWindow::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    WebWindow& w = *static_cast<WebWindow*>(self);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const Vec2 p = w.CanvasPoint(e->targetX, e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            w.mouseDown_ = true;
            w.Down(p);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (w.mouseDown_) Input::PushPointerUp(p.x, p.y);
            w.mouseDown_ = false;
            break;
        default:
            Input::PushPointerMove(p.x, p.y);
            break;
    }
    return EM_TRUE;
}

// Handled touches are not turned into mouse events by the browser (the page also keeps them
// from scrolling or zooming). The pointer is the newest finger: every finger that lands is a
// tap of its own, also while another is still down (two thumbs take turns), so the one before
// it lets go of the pointer first; a finger that is no longer the pointer is not followed.
EM_BOOL WebWindow::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    WebWindow& w = *static_cast<WebWindow*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 p = w.CanvasPoint(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (w.fingerDown_) Input::PushPointerUp(w.fingerAt_.x, w.fingerAt_.y);
            w.fingerDown_ = true;
            w.finger_ = t.identifier;
            w.fingerAt_ = p;
            w.Down(p);
        } else if (w.fingerDown_ && t.identifier == w.finger_) {
            w.fingerAt_ = p;
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                Input::PushPointerMove(p.x, p.y);
            } else {
                w.fingerDown_ = false;
                Input::PushPointerUp(p.x, p.y);
            }
        }
    }
    return EM_TRUE;
}

bool WebWindow::Open(const WindowOptions&) {
    if (context_ != 0) return true;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;  // the scene is drawn straight into the canvas
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;  // a smaller scene is stretched in, which a multisampled buffer refuses
    a.premultipliedAlpha = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &a);
    if (context <= 0) {
        Log::Error("Window: this browser gives no WebGL2 context");
        return false;
    }
    context_ = context;
    emscripten_webgl_make_context_current(context_);
    drawableW_ = drawableH_ = 0;
    mouseDown_ = fingerDown_ = false;
    landscapePhone_ = false;
    UpdateSize();
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    duel_web_watch_page();
    Log::Info(std::string("Window: ") + std::to_string(drawableW_) + "x" + std::to_string(drawableH_) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void WebWindow::Close() {
    if (context_ == 0) return;
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(context_);
    context_ = 0;
    drawableW_ = drawableH_ = 0;
}

}  // namespace

std::unique_ptr<WindowBackend> MakePlatformWindow() { return std::make_unique<WebWindow>(); }

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void duel_web_page_shown(int shown) { eng::WebWindow::SetShown(shown != 0); }
// clang-format on
