// The effects' batch: particles and line renderers as camera-facing quads, streamed into one
// buffer and drawn in one call, blended over the scene and under the interface.
#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/render/RendererImpl.h"
#include "platform/scene/SceneManager.h"

namespace eng {

// Grows a dynamic buffer when needed, else orphans it, then uploads.
void gl::Stream(GLuint vbo, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Re-specifying the store lets the driver hand out fresh memory instead of waiting on the GPU.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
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

void Renderer::Impl::DrawFx(const RenderSettings& s, const CameraView& view, bool mainView) {
    CollectFx(view);
    if (mainView) AddBlobs(s);
    stats.fxQuads += static_cast<int>(fxVertices.size() / 6);
    if (fxVertices.empty()) return;
    gl::Stream(fxVbo, fxCapacity, fxVertices.data(), fxVertices.size() * sizeof(FxVertex));
    const Mat4 viewProj = view.projection * view.view;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the shader's colour is premultiplied
    const FxProgram& program = fxPrograms[GradedVariant(static_cast<int>(GradeNow()))];
    glUseProgram(program.id);
    SetGrade(program.grade);
    glUniformMatrix4fv(program.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(fxVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fxVertices.size()));
    ++stats.drawCalls;
    if (render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Fx)) {
        TraceUniforms(kept->u, RenderSettings{}, view);  // the effects use the view and the grading
        kept->fx = fxVertices;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace eng
