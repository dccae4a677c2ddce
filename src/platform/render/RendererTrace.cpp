// Keeping what the renderer hands the GPU while a trace is set (see RenderTrace.h).
#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/RendererImpl.h"

namespace eng {

namespace {

// Copies what the renderer gives the GPU into a RenderTrace held in plain memory. SetTrace comes
// first: it copies the meshes uploaded earlier and numbers the sprites. From then on the drawing
// code asks TracePass for a record of each pass it keeps and fills in the rest itself, while
// TraceUniforms flattens matrices, light, fog and grading into float arrays.
void Put3(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void Put3(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

}  // namespace

void Renderer::SetTrace(render::RenderTrace* trace) {
    Impl& d = *impl_;
    // The outgoing trace gets its copy of the glyph atlas here, before d.trace is replaced and the
    // pointer to it is lost. Setting the same trace again skips this step.
    if (d.trace != nullptr && d.trace != trace) {
        // The glyphs as they stand now cover every frame kept.
        d.trace->fontSize = d.font.size();
        d.trace->fontCoverage = d.font.pixels();
    }
    d.trace = trace;
    // These indices point into the old trace's sprite list, so they go even when tracing is being
    // turned off.
    d.spriteIndex.clear();
    if (trace == nullptr || !d.ready) return;
    // What was uploaded before: the live meshes and the sprites.
    for (const auto& [id, g] : d.meshes) {
        // The owner is held weakly, so a mesh that has already been freed is left out.
        if (const std::shared_ptr<const Mesh> mesh = g.owner.lock()) {
            render::RenderTrace::MeshData& m = trace->meshes[id];
            Impl::Interleave(*mesh, m.vertices, m.indices);
        }
    }
    trace->sprites.clear();
    for (const auto& [name, texture] : d.sprites) {
        render::RenderTrace::Sprite sprite;
        sprite.name = name;
#if !defined(DUEL_GLES)
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sprite.w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &sprite.h);
        sprite.rgba.resize(static_cast<std::size_t>(sprite.w) * sprite.h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, sprite.rgba.data());
#endif
        // Taken before the push_back, so the number equals the sprite's place in the list;
        // TextureOf hands it out later.
        d.spriteIndex[texture] = trace->sprites.size();
        trace->sprites.push_back(std::move(sprite));
    }
}

// Returns null when no trace is set or it has no frame yet, so callers must test the result before
// writing to it. The pointer leads into the frame's pass vector and holds only until another pass
// is added there.
render::RenderTrace::Pass* Renderer::Impl::TracePass(render::RenderTrace::Op op) {
    if (trace == nullptr || trace->frames.empty()) return nullptr;
    render::RenderTrace::Pass& p = trace->frames.back().passes.emplace_back();
    p.op = op;
    p.target = drawing;
    p.picture = drawingPicture;
    p.clipFrom = clipFrom;
    p.clipTo = clipTo;
    return &p;
}

void Renderer::Impl::TraceUniforms(render::SceneUniforms& u, const RenderSettings& s, const CameraView& view) const {
    const Mat4 viewProj = view.projection * view.view;
    const Mat4 inv = glm::inverse(viewProj);
    std::memcpy(u.viewProj, glm::value_ptr(viewProj), sizeof(u.viewProj));
    std::memcpy(u.invViewProj, glm::value_ptr(inv), sizeof(u.invViewProj));
    Put3(u.camPos, view.position);
    Put3(u.toLight, -glm::normalize(s.lightDirection));
    Put3(u.lightColor,
         Color(s.lightColor.r * s.lightIntensity, s.lightColor.g * s.lightIntensity, s.lightColor.b * s.lightIntensity, 1.f));
    Put3(u.ambient, s.ambient);
    Put3(u.ground, s.groundBounce);
    Put3(u.rim, s.rim);
    // The same floor keeps a zero or negative exposure from reaching the trace.
    u.exposure = std::max(s.exposure, 1e-3f);
    u.clouds = s.clouds ? 1.f : 0.f;
    Put3(u.fogColor, s.HazeLinear());
    u.fog[0] = s.fogStart;
    u.fog[1] = s.fogEnd;
    Put3(u.skyTop, s.skyTop);
    Put3(u.skyHorizon, s.skyHorizon);
    const PostSettings& g = grade;
    const float values[10] = {gradeOn ? 1.f : 0.f,
                              g.colorFilter.r,
                              g.colorFilter.g,
                              g.colorFilter.b,
                              g.colorFilter.a,
                              g.postExposure,
                              g.contrast,
                              g.saturation,
                              g.curves != nullptr ? 1.f : 0.f,
                              Clamp01(g.curvesWeight)};
    std::memcpy(u.grade, values, sizeof(u.grade));
    std::memcpy(u.lightViewProj, glm::value_ptr(lightViewProj), sizeof(u.lightViewProj));
    u.shadow[0] = shadowOn ? 1.f : 0.f;
    u.low = lowOn;
    // Before a shadow map is first made its size may be 0; the max avoids a division by zero.
    u.shadow[1] = 1.f / static_cast<float>(std::max(shadowSize, 1));
    u.pointCount = pointsOn ? points.count : 0;
    std::memcpy(u.pointPos, points.pos, sizeof(u.pointPos));
    std::memcpy(u.pointColor, points.color, sizeof(u.pointColor));
}

}  // namespace eng
