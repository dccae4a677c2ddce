#include "platform/render/Renderer.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/log/Log.h"
#include "platform/object/Transform.h"
#include "platform/render/RendererImpl.h"
#include "platform/screen/Screen.h"
#include "platform/window/Window.h"

namespace eng {

namespace {

// Set by a successful Initialize, so the renderer initialised last wins. Shutdown and the
// destructor clear it only if it still points to them.
Renderer* g_active = nullptr;

bool Neutral(const PostSettings& p) {
    return p.curves == nullptr && p.colorFilter == Color::White() && p.postExposure == 0.f && p.contrast == 0.f &&
           p.saturation == 0.f;
}

}  // namespace

// ---- Renderer ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (g_active == this) {
        g_active = nullptr;
        Text::SetMeasure({});
    }
    // The GL objects go with the context; Shutdown frees them earlier when the context lives on.
    if (impl_->ready && Window::IsOpen()) impl_->Free();
}

bool Renderer::Initialize() {
    if (impl_->ready) return true;
    if (!Window::IsOpen()) {
        Log::Error("Renderer: no GL context (open the window first)");
        return false;
    }
    if (!impl_->Init()) {
        Log::Error("Renderer: set-up failed");
        impl_->Free();
        return false;
    }
    impl_->ready = true;
    g_active = this;
    Text::SetMeasure([impl = impl_.get()](const Text& text) { return impl->MeasureText(text); });
    return true;
}

void Renderer::Shutdown() {
    if (impl_->ready) {
        impl_->Free();
        Window::ResetCaptureFramebuffer();
    }
    if (g_active == this) {
        g_active = nullptr;
        Text::SetMeasure({});
    }
}

bool Renderer::initialized() const { return impl_->ready; }

// The callbacks can be set before Initialize, because impl_ exists from construction. Each call
// replaces the previous callback.
void Renderer::SetViewSource(ViewSource source) { impl_->viewSource = std::move(source); }
void Renderer::SetPostSource(PostSource source) { impl_->postSource = std::move(source); }
void Renderer::SetOverlay(OverlayDrawer drawer) { impl_->overlay = std::move(drawer); }

const RenderStats& Renderer::stats() const { return impl_->stats; }
uint32_t Renderer::frameFramebuffer() const { return impl_->outFbo; }
uint32_t Renderer::sceneFramebuffer() const { return impl_->sceneFbo; }
Renderer* Renderer::Active() { return g_active; }

void Renderer::RegisterSprite(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    // A 64 by 64 sprite needs 64 * 64 * 4 = 16384 bytes. Extra bytes are ignored, but a shorter
    // array would make GL read past its end.
    if (!impl_->ready || w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) {
        Log::Warning("Renderer: sprite " + name + " not registered (no context or bad pixels)");
        return;
    }
    // A known name keeps its texture object and gets new contents, so registering again does not
    // leak the old one.
    GLuint& t = impl_->sprites[name];
    if (t == 0) glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);
}

CameraView Renderer::ViewFrom(Vec3 position, Quat rotation, float fov, float aspect, float nearPlane, float farPlane) {
    CameraView v;
    // Built from translation and rotation alone, so its inverse is a pure view matrix without
    // scale.
    const Mat4 world = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
    v.view = glm::inverse(world);
    // The field of view is vertical and given in degrees. The LH_NO variant looks along +Z and
    // maps depth to -1..1, the range GL expects, which matches the forward vector below.
    v.projection = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearPlane, farPlane);
    v.position = position;
    v.forward = rotation * Vec3(0.f, 0.f, 1.f);
    return v;
}

CameraView Renderer::ViewFrom(const Transform& camera, float fov, float aspect, float nearPlane, float farPlane) {
    // Position and rotation are passed on, but not the scale of the transform.
    return ViewFrom(camera.position(), camera.rotation(), fov, aspect, nearPlane, farPlane);
}

void Renderer::Render() {
    Impl& d = *impl_;
    if (!d.ready) return;
    d.stats = {};
    const int w = std::max(Screen::width, 1), h = std::max(Screen::height, 1);
    d.ChooseTargets(w, h, sceneScale);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);

    CameraView view;
    if (!(d.viewSource && d.viewSource(aspect, view)) && !DefaultView(aspect, view))
        view = ViewFrom(Vec3(0.f, 1.6f, -6.f), Quat(1.f, 0.f, 0.f, 0.f), 60.f, aspect);
    d.grade = d.postSource ? d.postSource() : DefaultPost();
    d.gradeOn = false;
    if (d.trace != nullptr) d.trace->frames.push_back({w, h, {}, {}});

    d.GatherLights();
    // The interface's list first: it says which pictures are shown.
    d.CollectUi();
    d.CollectOverlay();
    d.UploadCurves();
    d.DrawTargetCameras(settings);

    // The scene, graded as it is drawn, then what draws over it with a depth of its own.
    d.gradeOn = !Neutral(d.grade);
    d.UploadCurves();
    if (d.trace != nullptr && d.gradeOn && d.grade.curves != nullptr) d.trace->frames.back().curves = d.curveSamples;
    d.drawing = d.sceneFbo == d.outFbo ? render::RenderTrace::Target::Frame : render::RenderTrace::Target::Scene;
    // Nothing moved since the frame before (a still street behind the interface): the scene as
    // kept then, else drawn. Drawn into the frame, it is kept when it was already the same as the
    // frame before; drawn smaller, its own target keeps it until the next scene.
    const bool scaled = d.sceneFbo != d.outFbo;
    const bool still = d.StillScene(settings, view);
    if (still && d.keptValid) {
        d.RestoreScene(w, h, scaled);
    } else {
        d.DrawScene(settings, view, d.sceneFbo, d.sceneW, d.sceneH, /*mainView=*/true, /*gathered=*/true);
        d.DrawFx(settings, view, /*mainView=*/true);
        d.DrawOverlayCameras(settings);
        d.Clip(0, 0);
        d.keptValid = false;
        if (scaled) {
            d.keptValid = true;
            d.keptStats = d.stats;
        } else if (still) {
            d.KeepScene(w, h);
        }
    }
    if (d.sceneFbo != d.outFbo) {
        // A scene drawn smaller than the screen, stretched under the full-size interface. A draw
        // rather than a blit: a software rasteriser shares a draw's pixels out among its threads
        // (its blits run on one), and an opaque triangle over everything needs no clear under it.
        d.DrawStretch(w, h);
    }
    d.drawing = render::RenderTrace::Target::Frame;
    glBindFramebuffer(GL_FRAMEBUFFER, d.outFbo);
    glViewport(0, 0, w, h);
    d.DrawUi();
    d.DrawOverlay();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    if (++d.frame % 300 == 0) d.PurgeMeshes();
    Window::SetCaptureFramebuffer(d.outFbo, w, h);
    Window::Present();
    d.WarmUp();
}

}  // namespace eng
