// What the renderer reads from the scene besides mesh renderers: the main camera and the
// post-processing volumes.
#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/fx/FxWorld.h"
#include "platform/object/GameObject.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"

namespace eng {

// Reads live scene objects and turns them into plain data for drawing: a camera view, blended
// post-processing settings and a list of coloured triangles. ViewOf copies a camera's state, and
// DefaultView does this for the main camera. CollectFx needs such a view for its axes, position
// and culling mask. Volumes, particles and lines are gathered through ForEachScene, into lists
// that are emptied and refilled on each call because they hold bare pointers.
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
    // Static so that its memory is reused from call to call.
    static std::vector<Volume*> volumes;
    volumes.clear();
    SceneManager::ForEachScene([](Scene& s) { s.FindObjectsOfType<Volume>(volumes); });
    // The stable sort keeps volumes of equal priority in the order they were found, and the later
    // one is laid on top.
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume* a, const Volume* b) { return a->priority < b->priority; });
    PostSettings post;
    for (const Volume* v : volumes) {
        if (!v->enabled() || !v->profile || v->weight <= 0.f) continue;
        const float w = Clamp01(v->weight);
        ColorCurves* curves = nullptr;
        if (v->profile->TryGet(curves) && curves->active) {
            // Curves are not mixed: the last active set replaces earlier ones together with its
            // weight. The pointer leads into the volume's profile, which must outlive the
            // settings.
            post.curves = curves;
            post.curvesWeight = w;
        }
        ColorAdjustments* adj = nullptr;
        if (v->profile->TryGet(adj) && adj->active) {
            // Each volume blends from the result so far. Exposure 0 under a volume of 2 at weight
            // 0.5 becomes 1; a further volume of 4 at 0.25 makes it 1.75.
            post.colorFilter = Lerp(post.colorFilter, adj->colorFilter, w);
            post.postExposure = Lerp(post.postExposure, adj->postExposure, w);
            post.contrast = Lerp(post.contrast, adj->contrast, w);
            post.saturation = Lerp(post.saturation, adj->saturation, w);
        }
    }
    return post;
}

}  // namespace eng
