// What the renderer reads from the scene besides mesh renderers: the main camera, the
// post-processing volumes, particles and lines.
#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/fx/FxWorld.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"

namespace eng {

CameraView ViewOf(const Camera& cam) {
    CameraView out;
    out.view = cam.worldToCameraMatrix();
    out.projection = cam.projectionMatrix();
    out.position = cam.transform().position();
    out.forward = cam.transform().forward();
    out.hasBackground = true;
    out.background = cam.backgroundColor;
    out.skybox = cam.clearFlags == Camera::ClearFlags::Skybox;
    out.cullingMask = cam.cullingMask;
    return out;
}

bool DefaultView(float aspect, CameraView& out) {
    Camera* cam = Camera::main();
    if (cam == nullptr) return false;
    (void)aspect;  // the camera takes its aspect from the screen, as the renderer's target does
    out = ViewOf(*cam);
    // The effects' punch and shake move only the picture, never the camera the game aims with.
    const FxWorld& fx = FxWorld::Get();
    if (fx.kickPitch() != 0.f || fx.kickOffset() != Vec3(0.f)) {
        const Mat4 kick = glm::translate(Mat4(1.f), fx.kickOffset()) * glm::mat4_cast(EulerDegrees(fx.kickPitch(), 0.f, 0.f));
        out.view = glm::inverse(kick) * out.view;
        out.position = cam->transform().TransformPoint(fx.kickOffset());
    }
    return true;
}

// Volumes by priority, each active override laid over the ones below by the volume's weight.
PostSettings DefaultPost() {
    static std::vector<Volume*> volumes;
    volumes.clear();
    SceneManager::ForEachScene([](Scene& s) { s.FindObjectsOfType<Volume>(volumes); });
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume* a, const Volume* b) { return a->priority < b->priority; });
    PostSettings post;
    for (const Volume* v : volumes) {
        if (!v->enabled() || !v->profile || v->weight <= 0.f) continue;
        const float w = Clamp01(v->weight);
        ColorCurves* curves = nullptr;
        if (v->profile->TryGet(curves) && curves->active) {
            post.curves = curves;
            post.curvesWeight = w;
        }
        ColorAdjustments* adj = nullptr;
        if (v->profile->TryGet(adj) && adj->active) {
            post.colorFilter = Lerp(post.colorFilter, adj->colorFilter, w);
            post.postExposure = Lerp(post.postExposure, adj->postExposure, w);
            post.contrast = Lerp(post.contrast, adj->contrast, w);
            post.saturation = Lerp(post.saturation, adj->saturation, w);
        }
    }
    return post;
}

void Renderer::Impl::CollectFx(const CameraView& view) {
    fxVertices.clear();
    // Camera-facing quads take their axes from the view's rows.
    const Vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
    const Vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& ca, const Color& cb, float round) {
        // a-b-c-d around the quad; ca on a and d, cb on b and c (start and end of a segment).
        const FxVertex va{{a.x, a.y, a.z}, {ca.r, ca.g, ca.b, ca.a}, {0.f, 0.f, round}};
        const FxVertex vb{{b.x, b.y, b.z}, {cb.r, cb.g, cb.b, cb.a}, {1.f, 0.f, round}};
        const FxVertex vc{{c.x, c.y, c.z}, {cb.r, cb.g, cb.b, cb.a}, {1.f, 1.f, round}};
        const FxVertex vd{{d.x, d.y, d.z}, {ca.r, ca.g, ca.b, ca.a}, {0.f, 1.f, round}};
        fxVertices.insert(fxVertices.end(), {va, vb, vc, va, vc, vd});
    };

    particleScratch.clear();
    lineScratch.clear();
    SceneManager::ForEachScene([&](Scene& s) {
        s.FindObjectsOfType<ParticleSystem>(particleScratch);
        s.FindObjectsOfType<LineRenderer>(lineScratch);
    });
    auto seen = [&](const Component& c) {
        const int layer = c.gameObject().layer();
        return layer >= 0 && layer < 32 && ((view.cullingMask >> layer) & 1u) != 0;
    };
    for (const ParticleSystem* ps : particleScratch) {
        if (!ps->enabled() || !ps->drawn || !seen(*ps)) continue;
        for (const Particle& p : ps->particles()) {
            const float h = p.size * 0.5f;
            const Vec3 r = right * h, u = up * h;
            quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, p.color, p.color, 1.f);
        }
    }
    for (const LineRenderer* lr : lineScratch) {
        if (!lr->IsDrawn() || !seen(*lr)) continue;
        const auto& pts = lr->positions();
        const Transform& t = lr->transform();
        const std::size_t n = pts.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const Vec3 a = lr->useWorldSpace ? pts[i] : t.TransformPoint(pts[i]);
            const Vec3 b = lr->useWorldSpace ? pts[i + 1] : t.TransformPoint(pts[i + 1]);
            const Vec3 dir = b - a;
            if (glm::dot(dir, dir) < 1e-12f) continue;
            // Widen across the segment, facing the camera.
            Vec3 side = glm::cross(dir, (a + b) * 0.5f - view.position);
            const float len = glm::length(side);
            side = len > 1e-9f ? side / len : right;
            const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
            const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
            const float w0 = Lerp(lr->startWidth, lr->endWidth, t0) * 0.5f;
            const float w1 = Lerp(lr->startWidth, lr->endWidth, t1) * 0.5f;
            const Color c0 = Lerp(lr->startColor, lr->endColor, t0), c1 = Lerp(lr->startColor, lr->endColor, t1);
            quad(a - side * w0, b - side * w1, b + side * w1, a + side * w0, c0, c1, 0.f);
        }
    }
    CollectFxWorld(view, right, up);
}

}  // namespace eng
