// The meshes' GPU side: each shared mesh uploaded once, the visible renderers gathered into
// instances sorted by mesh, and one instanced draw per batch.
#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererImpl.h"
#include "platform/screen/Quality.h"

namespace eng {

namespace {

void SetColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

Renderer::Impl::GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& g = meshes[mesh->id()];
    if (g.vao != 0 && g.version == mesh->version()) return &g;
    if (g.vao == 0) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    } else {
        glBindVertexArray(g.vao);
    }
    std::vector<float> interleaved;
    std::vector<uint32_t> idx;
    Interleave(*mesh, interleaved, idx);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.version = mesh->version();
    g.owner = mesh;
    g.lo = mesh->boundsMin();
    g.hi = mesh->boundsMax();
    glBindVertexArray(0);
    if (trace != nullptr) trace->meshes[mesh->id()] = {std::move(interleaved), std::move(idx)};
    return &g;
}

void Renderer::Impl::Interleave(const Mesh& mesh, std::vector<float>& vertices, std::vector<uint32_t>& indices) {
    vertices.clear();
    vertices.reserve(mesh.positions.size() * 6);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 p = mesh.positions[i];
        const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0.f, 1.f, 0.f);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    // Indices that point past the vertices would read out of bounds on the GPU; drop them.
    indices.clear();
    indices.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < mesh.positions.size() && b < mesh.positions.size() && c < mesh.positions.size())
            indices.insert(indices.end(), {a, b, c});
    }
}

void Renderer::Impl::PurgeMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            FreeTarget(it->second.target);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Impl::GatherMeshes(const RenderSettings& s, const CameraView& view, bool ground, bool standing) {
    instanceData.clear();
    instances.clear();
    blobs.clear();
    const float reach = s.groundHeight + (Graphics::Low() ? kBlobReachLow : kBlobReachHigh);
    auto add = [&](const Mesh* mesh, const Mat4& model, const Material& m) {
        InstanceData d;
        std::memcpy(d.model, glm::value_ptr(model), sizeof(d.model));
        SetColor(d.color, m.color);
        SetColor(d.emission, m.emission);
        d.emission[3] = m.unlit ? 1.f : 0.f;
        const bool transparent = m.color.a < 0.999f;
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.f;
        const uint64_t key = (uint64_t(transparent) << 63) | (uint64_t(mirrored) << 62) | (mesh->id() & ((1ull << 62) - 1));
        instances.push_back({key, mesh, static_cast<uint32_t>(instanceData.size())});
        instanceData.push_back(d);
    };
    if (ground && s.drawGround && (view.cullingMask & (1u << Layers::Default)) != 0) {
        Upload(groundMesh);
        const Mat4 model = glm::scale(glm::translate(Mat4(1.f), Vec3(view.position.x, s.groundHeight, view.position.z)),
                                      Vec3(s.groundSize, 1.f, s.groundSize));
        Material plain;
        plain.color = s.groundColor;
        add(groundMesh.get(), model, plain);
    }
    for (MeshRenderer* r : MeshRenderer::All()) {
        if (!r->visible() || r->mesh->indices.empty()) continue;
        const int layer = r->gameObject().layer();
        if (layer < 0 || layer >= 32 || ((view.cullingMask >> layer) & 1u) == 0) continue;
        const GpuMesh& g = *Upload(r->mesh);
        const Mat4& model = r->transform().localToWorldMatrix();
        add(r->mesh.get(), model, r->material);
        if (standing && !r->material.unlit && r->material.color.a >= 0.999f) {
            // World bounds: the centre moved, the half size through the absolute matrix.
            const Vec3 c = Vec3(model * Vec4((g.lo + g.hi) * 0.5f, 1.f));
            const glm::mat3 m(model);
            const Vec3 e = (g.hi - g.lo) * 0.5f;
            const Vec3 half = glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z;
            if (c.y - half.y < reach && std::max(half.x, half.z) < kBlobMaxHalf) blobs.push_back({c - half, c + half});
        }
    }
    std::sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) { return a.key < b.key; });
    // Uploaded in sorted order so that each batch is a contiguous range.
    sortedScratch.clear();
    for (const Instance& i : instances) sortedScratch.push_back(instanceData[i.data]);
    gl::Stream(instanceVbo, instanceCapacity, sortedScratch.data(), sortedScratch.size() * sizeof(InstanceData));
}

void Renderer::Impl::DrawMeshes(const RenderSettings& s, const CameraView& view, bool transparentPass) {
    if (instances.empty()) return;
    const Mat4 viewProj = view.projection * view.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(meshProgram);
    SetGrade(meshGrade);
    SetShadow();
    glUniformMatrix4fv(meshU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const Vec3 toLight = -glm::normalize(s.lightDirection);
    glUniform3fv(meshU.toLight, 1, glm::value_ptr(toLight));
    glUniform3f(meshU.lightColor, s.lightColor.r * s.lightIntensity, s.lightColor.g * s.lightIntensity,
                s.lightColor.b * s.lightIntensity);
    glUniform3f(meshU.ambient, s.ambient.r, s.ambient.g, s.ambient.b);
    glUniform3fv(meshU.camPos, 1, glm::value_ptr(view.position));
    glUniform3f(meshU.fogColor, s.skyHorizon.r, s.skyHorizon.g, s.skyHorizon.b);
    glUniform2f(meshU.fog, s.fogStart, s.fogEnd);
    glUniform3f(meshU.ground, s.groundBounce.r, s.groundBounce.g, s.groundBounce.b);
    glUniform3f(meshU.rim, s.rim.r, s.rim.g, s.rim.b);
    glUniform1f(meshU.exposure, std::max(s.exposure, 1e-3f));

    if (transparentPass) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Meshes);
    if (kept != nullptr) {
        TraceUniforms(kept->u, s, view);
        kept->transparent = transparentPass;
        kept->instances = sortedScratch;
    }
    std::size_t i = 0;
    while (i < instances.size()) {
        std::size_t j = i + 1;
        while (j < instances.size() && instances[j].key == instances[i].key) ++j;
        const uint64_t key = instances[i].key;
        const bool transparent = (key >> 63) != 0;
        const bool mirrored = ((key >> 62) & 1) != 0;
        if (transparent != transparentPass) {
            i = j;
            continue;
        }
        // Left-handed: faces wound clockwise on screen face the camera; a mirror flips that.
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        const GpuMesh& g = meshes[instances[i].mesh->id()];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const std::size_t base = i * sizeof(InstanceData);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + a * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        if (kept != nullptr)
            kept->batches.push_back({instances[i].mesh->id(), static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), mirrored});
        i = j;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

}  // namespace eng
