// The sun's shadows. High quality: one shadow map, fitted each frame to the first
// shadowDistance metres of the main view (as a sphere, so that turning the camera does not
// resize it, and moved in whole texels, so that a shaking camera does not make its edges
// crawl), drawn from the frame's own instances, sampled with filtered comparisons by the mesh
// shader. Both qualities: the ground darkened under what touches it; low quality, in place of
// the map, under what stands on it (blob shadows).
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/log/Log.h"
#include "platform/render/RendererImpl.h"
#include "platform/screen/Quality.h"

namespace eng {

void Renderer::Impl::FitShadow(const RenderSettings& s, const CameraView& view) {
    const Mat4 invProj = glm::inverse(view.projection);
    const Mat4 camWorld = glm::inverse(view.view);
    const float reach = std::max(s.shadowDistance, 1.f);
    Vec3 corners[8];
    for (int i = 0; i < 4; ++i) {
        Vec4 p = invProj * Vec4((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, -1.f, 1.f);
        const Vec3 nearPoint = Vec3(p) / p.w;
        const Vec3 farPoint = nearPoint * (reach / std::max(std::fabs(nearPoint.z), 1e-4f));
        corners[i] = Vec3(camWorld * Vec4(nearPoint, 1.f));
        corners[i + 4] = Vec3(camWorld * Vec4(farPoint, 1.f));
    }
    Vec3 centre(0.f);
    for (const Vec3& c : corners) centre += c * 0.125f;
    float radius = 0.f;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);
    const Vec3 dir = glm::normalize(s.lightDirection);
    const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0.f, 0.f, 1.f) : Vec3(0.f, 1.f, 0.f);
    // Room behind the slice for what casts into it from outside (a house, a mesa).
    const float behind = radius + 60.f;
    const Mat4 lightView = glm::lookAt(centre - dir * behind, centre, up);
    const float texel = 2.f * radius / static_cast<float>(std::max(shadowSize, 1));
    const Vec4 c = lightView * Vec4(centre, 1.f);
    const Vec3 snap(std::floor(c.x / texel) * texel - c.x, std::floor(c.y / texel) * texel - c.y, 0.f);
    const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.1f, behind + radius * 2.f);
    lightViewProj = proj * glm::translate(Mat4(1.f), snap) * lightView;
    // The volume: radius to each side of the light's eye line, from the eye to behind + 2 radius.
    const float deep = behind + radius * 2.f;
    shadowFit.reach = glm::length(centre - view.position) + behind + std::sqrt(2.f * radius * radius + deep * deep) + texel;
}

void Renderer::Impl::DrawShadowMap(const RenderSettings& s) {
    const int size = std::clamp(s.shadowMapSize, 256, 4096);
    if (shadowSize != size || shadowFbo == 0) {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowMap) glDeleteTextures(1, &shadowMap);
        shadowSize = size;
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("Renderer: shadow framebuffer incomplete");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowViewProjU, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Shadow);
    if (kept != nullptr) {
        kept->w = kept->h = size;
        std::memcpy(kept->u.lightViewProj, glm::value_ptr(lightViewProj), sizeof(kept->u.lightViewProj));
        kept->instances = sortedScratch;
    }
    std::size_t i = 0;
    while (i < instances.size()) {
        std::size_t j = i + 1;
        while (j < instances.size() && instances[j].key == instances[i].key) ++j;
        // See-through things cast nothing; the ground and what lies flat on it only receive (the
        // street's sand filled two thirds of the map's texels for a shadow on itself).
        if (KeyTransparent(instances[i].key) || KeyLayer(instances[i].key) != Layer::Standing) {
            i = j;
            continue;
        }
        const GpuMesh& g = meshes[instances[i].mesh->id()];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const std::size_t base = i * sizeof(InstanceData);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + a * 4 * sizeof(float)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        if (kept != nullptr)
            kept->batches.push_back({instances[i].mesh->id(), static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), false});
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    ++stats.shadowMaps;
}

void Renderer::Impl::SetShadow(const MeshProgram& p) {
    if (!shadowOn) return;
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform1f(p.shadowTexel, 1.f / static_cast<float>(shadowSize));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::AddBlobs(const RenderSettings& s) {
    const bool low = Graphics::Low();
    const float reach = low ? kBlobReachLow : kBlobReachHigh;
    // Low quality stands in for the sun's shadow, so it goes darker.
    const float strength = low ? 0.5f : 0.42f;
    const float y = s.groundHeight + 0.012f;
    for (const Blob& b : blobs) {
        const float above = std::max(b.lo.y - s.groundHeight, 0.f);
        const float a = strength * (1.f - above / reach);
        if (a <= 0.01f) continue;
        const Vec3 c = (b.lo + b.hi) * 0.5f;
        const float grow = low ? 1.8f : 1.3f, margin = low ? 0.12f : 0.05f;
        const float rx = (b.hi.x - b.lo.x) * 0.5f * grow + margin;
        const float rz = (b.hi.z - b.lo.z) * 0.5f * grow + margin;
        const Color col(0.f, 0.f, 0.f, a);
        const FxVertex v0{{c.x - rx, y, c.z - rz}, {col.r, col.g, col.b, col.a}, {0.f, 0.f, 2.f}};
        const FxVertex v1{{c.x + rx, y, c.z - rz}, {col.r, col.g, col.b, col.a}, {1.f, 0.f, 2.f}};
        const FxVertex v2{{c.x + rx, y, c.z + rz}, {col.r, col.g, col.b, col.a}, {1.f, 1.f, 2.f}};
        const FxVertex v3{{c.x - rx, y, c.z + rz}, {col.r, col.g, col.b, col.a}, {0.f, 1.f, 2.f}};
        fxVertices.insert(fxVertices.end(), {v0, v1, v2, v0, v2, v3});
    }
    stats.blobs += static_cast<int>(blobs.size());
}

}  // namespace eng
