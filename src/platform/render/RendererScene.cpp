// The scene's passes: a view's meshes and sky into a framebuffer, the cameras that draw
// pictures for the interface, the cameras that draw over the scene with a depth of their own,
// and the colour grading every scene program applies as it writes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/camera/Camera.h"
#include "platform/camera/RenderTexture.h"
#include "platform/object/GameObject.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/Volume.h"
#include "platform/screen/Quality.h"
#include "platform/ui/RawImage.h"

namespace eng {

namespace {

// The far plane of a perspective projection (left-handed, depth -1..1), from its matrix; 0 for
// any other projection.
float PerspectiveFar(const Mat4& p) {
    if (p[2][3] != 1.f || p[3][3] != 0.f || p[2][2] == 1.f) return 0.f;
    return p[3][2] / (1.f - p[2][2]);
}

}  // namespace

shaders::Grade Renderer::Impl::GradeNow() const {
    if (!gradeOn) return shaders::Grade::None;
    return grade.curves != nullptr ? shaders::Grade::Curves : shaders::Grade::Adjust;
}

void Renderer::Impl::SetGrade(const GradeU& u) {
    if (!gradeOn) return;
    const PostSettings& g = grade;
    glUniform4f(u.filter, g.colorFilter.r, g.colorFilter.g, g.colorFilter.b, g.colorFilter.a);
    glUniform1f(u.exposure, g.postExposure);
    glUniform1f(u.contrast, g.contrast);
    glUniform1f(u.saturation, g.saturation);
    if (g.curves != nullptr) glUniform1f(u.curvesWeight, Clamp01(g.curvesWeight));
}

void Renderer::Impl::UploadCurves() {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, curveTexture);
    glActiveTexture(GL_TEXTURE0);
    if (!gradeOn || grade.curves == nullptr) return;
    // Sampled into a lookup row each frame the curves are on (3 KB).
    curveSamples.resize(256 * 3);
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i) / 255.f;
        curveSamples[i * 3 + 0] = grade.curves->master.Evaluate(x, x);
        curveSamples[i * 3 + 1] = grade.curves->hueVsSat.Evaluate(x, 1.f);
        curveSamples[i * 3 + 2] = grade.curves->satVsSat.Evaluate(x, 1.f);
    }
    glActiveTexture(GL_TEXTURE1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_FLOAT, curveSamples.data());
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::DrawScene(const RenderSettings& s, const CameraView& view, GLuint fbo, int w, int h, bool mainView,
                               bool gathered) {
    if (!gathered) GatherMeshes(s, view, /*ground=*/true, /*standing=*/mainView);
    pointsOn = mainView;  // a picture's fighter stands apart from the street's flashes
    stats.meshInstances = static_cast<int>(instances.size());
    lowOn = Graphics::Low();
    shadowOn = mainView && s.shadows && !lowOn;
    if (shadowOn) {
        FitShadow(s, view);
        DrawShadowMap(s);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    if (mainView) {
        int from = 0, to = 0;
        SceneRows(from, to);
        Clip(from, to);
    } else {
        Clip(0, 0);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    const Color bg = view.hasBackground ? view.background : s.background;
    glClearColor(bg.r, bg.g, bg.b, view.skybox ? 1.f : bg.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Begin)) {
        kept->w = w;
        kept->h = h;
        const float clear[4] = {bg.r, bg.g, bg.b, view.skybox ? 1.f : bg.a};
        std::memcpy(kept->clear, clear, sizeof(clear));
    }
    DrawMeshes(s, view, /*transparent=*/false);
    if (s.drawSky && view.skybox) DrawSky(s, view, w, h);
    DrawMeshes(s, view, /*transparent=*/true);
}

int Renderer::Impl::SkyFromRow(const RenderSettings& s, const CameraView& view, int h) {
    // Only an opaque ground hides the sky (a see-through one is drawn over it).
    if (!s.drawGround || s.groundColor.a < 0.999f || (view.cullingMask & (1u << Layers::Default)) == 0) return 0;
    // A perspective projection only.
    const float farPlane = PerspectiveFar(view.projection);
    if (farPlane <= 0.f) return 0;
    const float height = view.position.y - s.groundHeight;
    // The ground is a square centred under the camera: every point of it within half its side
    // (horizontally) and within the far plane (a point's depth is at most its distance) is drawn.
    const float reach = std::min(s.groundSize * 0.5f, std::sqrt(std::max(farPlane * farPlane - height * height, 0.f)));
    if (height <= 0.f || reach <= 0.f) return 0;
    // Rays further down than this meet that ground.
    const float down = height / std::sqrt(height * height + reach * reach);
    const Mat4 inv = glm::inverse(view.projection * view.view);
    auto seesSky = [&](float x, float y) {
        const Vec4 far = inv * Vec4(x, y, 1.f, 1.f);
        const Vec3 ray = glm::normalize(Vec3(far) / far.w - view.position);
        return ray.y > -down;
    };
    // Along each of a few columns, from the bottom up, the first row that can see the sky; the
    // lowest of them, a step lower for the columns between, is where the sky starts.
    constexpr int kColumns = 17, kRows = 96;
    int lowest = kRows;
    for (int c = 0; c < kColumns && lowest > 0; ++c) {
        const float x = -1.f + 2.f * static_cast<float>(c) / (kColumns - 1);
        int r = 0;
        while (r < lowest && !seesSky(x, -1.f + 2.f * static_cast<float>(r) / kRows)) ++r;
        lowest = std::min(lowest, r);
    }
    lowest = std::max(lowest - 2, 0);
    return std::min(h, static_cast<int>(static_cast<float>(h) * static_cast<float>(lowest) / kRows));
}

void Renderer::Impl::DrawSky(const RenderSettings& s, const CameraView& view, int w, int h) {
    const Mat4 viewProj = view.projection * view.view;
    // Under the horizon the ground covers the sky: its pixels are not even visited (a software
    // rasteriser's cost is the area a draw covers, hidden or not).
    const int from = SkyFromRow(s, view, h);
    const int top = clipTo > 0 ? clipTo : h;
    if (std::max(from, clipFrom) >= top) return;
    if (from > clipFrom) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, from, w, top - from);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const SkyProgram& sky = skyPrograms[SkyVariant(shaders::SkyIndex(GradeNow(), lowOn))];
    glUseProgram(sky.id);
    SetGrade(sky.grade);
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky.camPos, 1, glm::value_ptr(view.position));
    glUniform3f(sky.top, s.skyTop.r, s.skyTop.g, s.skyTop.b);
    glUniform3f(sky.horizon, s.skyHorizon.r, s.skyHorizon.g, s.skyHorizon.b);
    const Vec3 toLight = -glm::normalize(s.lightDirection);
    glUniform3fv(sky.toLight, 1, glm::value_ptr(toLight));
    glUniform3f(sky.lightColor, s.lightColor.r * s.lightIntensity, s.lightColor.g * s.lightIntensity,
                s.lightColor.b * s.lightIntensity);
    glUniform1f(sky.clouds, s.clouds ? 1.f : 0.f);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Clip(clipFrom, clipTo);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
    if (render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Sky)) {
        TraceUniforms(kept->u, s, view);
        kept->w = w;
        kept->h = h;
        kept->skyFrom = from;
    }
}

void Renderer::Impl::Clip(int from, int to) {
    clipFrom = from;
    clipTo = to;
    if (to <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, from, std::max(width, 1), std::max(to - from, 0));
}

void Renderer::Impl::SceneRows(int& from, int& to) const {
    from = to = 0;
    if (coverBottom <= 0 && coverTop <= 0) return;
    const int shown0 = coverBottom, shown1 = height - coverTop;
    if (shown1 <= shown0) {
        from = to = 1;  // all covered: an empty scissor
        return;
    }
    if (sceneH == height) {
        from = shown0;
        to = shown1;
        return;
    }
    // A frame row's centre reads the scene between two of its rows (a linear stretch); one
    // more on each side for the rounding.
    const float k = static_cast<float>(sceneH) / static_cast<float>(height);
    from = std::max(static_cast<int>(std::floor((static_cast<float>(shown0) + 0.5f) * k - 0.5f)) - 1, 0);
    to = std::min(static_cast<int>(std::floor((static_cast<float>(shown1) - 0.5f) * k - 0.5f)) + 3, sceneH);
}

void Renderer::Impl::DrawTargetCameras(const RenderSettings& s) {
    shownTextures.clear();
    for (const UIDrawItem& item : uiItems) {
        if (item.graphic == nullptr || item.graphic->kind() != GraphicKind::RawImage) continue;
        const auto& texture = static_cast<const RawImage&>(*item.graphic).texture;
        if (texture && item.rect.width > 0.f && item.rect.height > 0.f)
            shownTextures.push_back(
                {texture->id(), static_cast<int>(item.rect.width + 0.5f), static_cast<int>(item.rect.height + 0.5f)});
    }
    // Nothing shows a picture (the usual frame): no camera lookup at all.
    if (shownTextures.empty()) return;
    // The pictures are part of the interface: neither graded nor tinted.
    const bool graded = gradeOn;
    gradeOn = false;
    for (const Camera* cam : Camera::All()) {
        if (!cam->isActiveAndEnabled() || !cam->targetTexture) continue;
        const auto shown = std::find_if(shownTextures.begin(), shownTextures.end(),
                                        [&](const Shown& t) { return t.id == cam->targetTexture->id(); });
        if (shown == shownTextures.end()) continue;
        const Picture& p = EnsurePicture(cam->targetTexture, shown->w, shown->h);
        drawing = render::RenderTrace::Target::Picture;
        drawingPicture = cam->targetTexture->id();
        DrawScene(s, ViewOf(*cam), p.target.fbo, p.target.w, p.target.h, /*mainView=*/false);
        ++stats.targetPictures;
    }
    gradeOn = graded;
    drawing = render::RenderTrace::Target::Frame;
    drawingPicture = 0;
}

void Renderer::Impl::FindOverlayCameras() {
    overlayCameras.clear();
    for (const Camera* cam : Camera::All()) {
        if (cam->clearFlags == Camera::ClearFlags::Depth && !cam->targetTexture && cam->isActiveAndEnabled())
            overlayCameras.push_back(cam);
    }
    std::stable_sort(overlayCameras.begin(), overlayCameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

namespace {

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const T* data, std::size_t count) {
    const auto* b = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), b, b + count * sizeof(T));
}
template <typename T>
void AppendValue(std::vector<uint8_t>& out, const T& v) {
    AppendBytes(out, &v, 1);
}

}  // namespace

void Renderer::Impl::AppendFx(const CameraView& view) {
    // Triangles wholly behind the eye or past the far plane do not show (the blob under that
    // shot); the effects cast no shadow.
    const float farPlane = PerspectiveFar(view.projection);
    if (farPlane <= 0.f) {
        AppendBytes(stillBytes, fxVertices.data(), fxVertices.size());
        return;
    }
    for (std::size_t t = 0; t + 2 < fxVertices.size(); t += 3) {
        int behind = 0, beyond = 0;
        for (std::size_t k = t; k < t + 3; ++k) {
            const float* q = fxVertices[k].pos;
            const float depth = (view.view * Vec4(q[0], q[1], q[2], 1.f)).z;
            behind += depth < 0.f ? 1 : 0;
            beyond += depth > farPlane ? 1 : 0;
        }
        if (behind == 3 || beyond == 3) continue;
        AppendBytes(stillBytes, &fxVertices[t], 3);
    }
}

void Renderer::Impl::AppendInstances(const CameraView& view, float shadowReach) {
    // What lies wholly behind the eye or past the far plane, and out of the shadow map's reach,
    // cannot change the picture (a shot that missed, flying on): its moves do not count.
    const float farPlane = PerspectiveFar(view.projection);
    const bool perspective = farPlane > 0.f;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const Instance& i = instances[k];
        const InstanceData& d = sortedScratch[k];
        if (perspective) {
            const GpuMesh& g = meshes[i.mesh->id()];
            const Mat4 model = glm::make_mat4(d.model);
            const Vec3 c(model * Vec4((g.lo + g.hi) * 0.5f, 1.f));
            const glm::mat3 m(model);
            const Vec3 e = (g.hi - g.lo) * 0.5f;
            const float r = glm::length(glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z);
            const float depth = (view.view * Vec4(c, 1.f)).z;
            const bool unseen = depth - r > farPlane || depth + r < 0.f;
            if (unseen && glm::length(c - view.position) - r > shadowReach) continue;
        }
        AppendValue(stillBytes, i.key);
        AppendValue(stillBytes, i.mesh->version());
        AppendValue(stillBytes, d);
    }
}

bool Renderer::Impl::StillScene(const RenderSettings& s, const CameraView& view) {
    stillBytes.clear();
    AppendValue(stillBytes, width);
    AppendValue(stillBytes, height);
    AppendValue(stillBytes, sceneW);
    AppendValue(stillBytes, sceneH);
    AppendValue(stillBytes, sceneFbo);
    AppendValue(stillBytes, coverBottom);  // the overlay's strips: the scene's rows drawn
    AppendValue(stillBytes, coverTop);
    // Field by field where a struct has padding: its bytes there are not its value.
    auto appendView = [&](const CameraView& v) {
        AppendValue(stillBytes, v.view);
        AppendValue(stillBytes, v.projection);
        AppendValue(stillBytes, v.position);
        AppendValue(stillBytes, v.background);
        AppendValue(stillBytes, v.cullingMask);
        AppendValue(stillBytes, static_cast<uint8_t>(v.hasBackground * 2 + v.skybox));
    };
    appendView(view);
    AppendValue(stillBytes, s);  // the renderer's own settings, one object for its life
    AppendValue(stillBytes, grade.colorFilter);
    AppendValue(stillBytes, grade.postExposure);
    AppendValue(stillBytes, grade.contrast);
    AppendValue(stillBytes, grade.saturation);
    AppendValue(stillBytes, grade.curves);
    AppendValue(stillBytes, grade.curvesWeight);
    AppendValue(stillBytes, gradeOn);
    if (gradeOn && grade.curves != nullptr) AppendBytes(stillBytes, curveSamples.data(), curveSamples.size());
    AppendValue(stillBytes, Graphics::quality);
    AppendValue(stillBytes, points);
    // The overlay cameras' own things first, the main view's last: DrawScene draws the main
    // view's instances as gathered here.
    FindOverlayCameras();
    for (const Camera* cam : overlayCameras) {
        const CameraView v = ViewOf(*cam);
        appendView(v);
        GatherMeshes(s, v, /*ground=*/false);
        AppendInstances(v, 0.f);
        CollectFx(v);
        AppendFx(v);
    }
    GatherMeshes(s, view, /*ground=*/true, /*standing=*/true);
    float shadowReach = 0.f;
    if (s.shadows && !Graphics::Low()) {
        FitShadow(s, view);
        shadowReach = shadowFit.reach;
    }
    AppendInstances(view, shadowReach);
    const int blobCount = stats.blobs;
    CollectFx(view);
    AddBlobs(s);
    stats.blobs = blobCount;
    AppendFx(view);
    const bool same = stillBytes == lastStillBytes;
    std::swap(stillBytes, lastStillBytes);
    return same;
}

void Renderer::Impl::KeepScene(int w, int h) {
    EnsureTarget(keptScene, w, h, GL_NEAREST, "kept scene");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, outFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptScene.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    ++stats.drawCalls;
    keptValid = true;
    keptStats = stats;
    TracePass(render::RenderTrace::Op::Keep);
}

void Renderer::Impl::RestoreScene(int w, int h, bool scaled) {
    const int drawCalls = stats.drawCalls, shown = stats.targetPictures;
    stats = keptStats;
    stats.drawCalls = drawCalls;
    stats.targetPictures = shown;
    stats.keptScene = 1;
    if (scaled) {
        TracePass(render::RenderTrace::Op::Restore);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glViewport(0, 0, w, h);
    // Not under the overlay's opaque strips, as the scene was not.
    if (coverBottom > 0 || coverTop > 0) Clip(coverBottom, std::max(h - coverTop, coverBottom));
    // A draw rather than a blit: a software rasteriser shares a draw's pixels out among its
    // threads, a blit runs on one.
    TracePass(render::RenderTrace::Op::Restore);
    DrawStretched(keptScene.color);
    Clip(0, 0);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawOverlayCameras(const RenderSettings& s) {
    FindOverlayCameras();
    if (overlayCameras.empty()) return;
    for (const Camera* cam : overlayCameras) {
        const CameraView view = ViewOf(*cam);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        TracePass(render::RenderTrace::Op::ClearDepth);
        shadowOn = false;  // the arm and gun are close to the eye, lit as they are
        pointsOn = true;   // but their own flash lights them
        GatherMeshes(s, view, /*ground=*/false);
        stats.meshInstances += static_cast<int>(instances.size());
        DrawMeshes(s, view, /*transparent=*/false);
        DrawMeshes(s, view, /*transparent=*/true);
        DrawFx(s, view, /*mainView=*/false);
        ++stats.overlayCameras;
    }
}

}  // namespace eng
