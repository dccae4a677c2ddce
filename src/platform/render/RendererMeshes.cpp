// The meshes' GPU side: each shared mesh uploaded once, the visible renderers gathered into
// instances sorted by mesh, and one instanced draw per batch.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/fx/FxWorld.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererImpl.h"
#include "platform/screen/Quality.h"

namespace eng {

namespace {

// Writes four floats, so `out` must have room for the alpha too.
void SetColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// Finds the mesh's buffers by its id and refills them only when its version has changed; the GL
// names stay the same across versions. The mesh must not be null. The returned pointer stays good
// while the map grows, until PurgeMeshes erases the entry.
Renderer::Impl::GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<const Mesh>& mesh) {
    // A mesh not seen before gets a blank entry here, and its vao of 0 is what marks it as not
    // uploaded.
    GpuMesh& g = meshes[mesh->id()];
    if (g.vao != 0 && g.version == mesh->version()) return &g;
    if (g.vao == 0) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        // A vertex is 8 floats, 32 bytes: position at byte 0, normal at 12, texture coordinates at
        // 24. This must match the order Interleave writes.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        // The vertex array remembers its index buffer, so this is bound while g.vao is. A later
        // refill, or a draw, gets it back by binding the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // These advance once per instance, not per vertex: 2 to 5 are the model matrix's columns,
        // 6 the colour, 7 the emission, 9 the surface. Their pointers are left to DrawMeshes,
        // since they change with each batch.
        for (GLuint a : {2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    } else {
        glBindVertexArray(g.vao);
    }
    std::vector<float> interleaved;
    std::vector<uint32_t> idx;
    Interleave(*mesh, interleaved, idx);
    // Unlike the index buffer, this binding is not kept by the vertex array, so the refill path
    // has to make it again before glBufferData.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    // Counted after Interleave, which may have dropped triangles, so it can be less than the
    // mesh's own count.
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.version = mesh->version();
    // A weak reference: the GPU copy does not keep the mesh alive, and PurgeMeshes sees by it when
    // the mesh is gone.
    g.owner = mesh;
    g.lo = mesh->boundsMin();
    g.hi = mesh->boundsMax();
    glBindVertexArray(0);
    // The arrays are moved away, so this has to stay after the uploads and the index count.
    if (trace != nullptr) trace->meshes[mesh->id()] = {std::move(interleaved), std::move(idx)};
    return &g;
}

// Replaces what both vectors held. A vertex without a normal gets one pointing up, and one without
// texture coordinates gets 0, 0: with 4 positions and 2 normals, the last two vertices point up.
void Renderer::Impl::Interleave(const Mesh& mesh, std::vector<float>& vertices, std::vector<uint32_t>& indices) {
    vertices.clear();
    vertices.reserve(mesh.positions.size() * 8);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 p = mesh.positions[i];
        const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0.f, 1.f, 0.f);
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.f);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // Indices that point past the vertices would read out of bounds on the GPU; drop them.
    indices.clear();
    indices.reserve(mesh.indices.size());
    // Whole triangles only: of 7 indices, those from 0 and 3 are read and the last index is left.
    // The sum is on the left because the size is unsigned, and size - 2 would wrap for a mesh with
    // fewer than two indices.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < mesh.positions.size() && b < mesh.positions.size() && c < mesh.positions.size())
            indices.insert(indices.end(), {a, b, c});
    }
}

// Returns slot 0, the white texel, for a missing or empty texture. The id alone decides whether it
// is uploaded, so new pixels under a known id are not sent again.
uint32_t Renderer::Impl::UploadTexture(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    GpuTexture& g = textures[texture->id()];
    if (g.name != 0) return g.slot;
    glGenTextures(1, &g.name);
    glBindTexture(GL_TEXTURE_2D, g.name);
    // The pixels are the colours as drawn (the lighting works on them as they are).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    // This filter reads the smaller levels, so the texture is incomplete until glGenerateMipmap
    // below has made them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Freed slots are used first to keep the numbers small: a batch key has only 14 bits for the
    // slot, up to 16383.
    if (!freeTextureSlots.empty()) {
        g.slot = freeTextureSlots.back();
        freeTextureSlots.pop_back();
        textureBySlot[g.slot] = g.name;
        textureIdBySlot[g.slot] = texture->id();
    } else {
        // The slot is the index the next push fills, so both vectors must always grow together.
        g.slot = static_cast<uint32_t>(textureBySlot.size());
        textureBySlot.push_back(g.name);
        textureIdBySlot.push_back(texture->id());
    }
    g.owner = texture;
    return g.slot;
}

// Frees the GL objects whose owners are gone. It must not run between GatherMeshes and the draws
// that use its result, because those look the buffers and slots up again.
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
    for (auto it = textures.begin(); it != textures.end();) {
        // Id 0 is kept whatever its owner says, since DrawMeshes falls back to the white texel in
        // slot 0.
        if (it->first != 0 && it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.name);
            // The slot is emptied but not removed, so the other textures keep their numbers, and
            // its number goes to the free list.
            textureBySlot[it->second.slot] = 0;
            freeTextureSlots.push_back(it->second.slot);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            // The target holds plain GL names, which erasing the entry would not delete.
            FreeTarget(it->second.target);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

// Collects instances from three sources, the renderers, the ground and the effects' debris, then
// sorts them by key and streams them to instanceVbo. Each call replaces the last result, so
// DrawMeshes must run before another view is gathered.
void Renderer::Impl::GatherMeshes(const RenderSettings& s, const CameraView& view, bool ground, bool standing) {
    instanceData.clear();
    instances.clear();
    blobs.clear();
    const float reach = s.groundHeight + (Graphics::Low() ? kBlobReachLow : kBlobReachHigh);
    auto add = [&](const Mesh* mesh, const Mat4& model, const Material& m, Layer layer) {
        InstanceData d;
        std::memcpy(d.model, glm::value_ptr(model), sizeof(d.model));
        SetColor(d.color, m.color);
        SetColor(d.emission, m.emission);
        // The fourth emission value carries the unlit flag, so it is set after SetColor, which has
        // just written the alpha there.
        d.emission[3] = m.unlit ? 1.f : 0.f;
        d.surface[0] = Clamp01(m.roughness);
        d.surface[1] = Clamp01(m.metalness);
        d.surface[2] = m.tiling;
        d.surface[3] = 0.f;
        // The texture is uploaded while gathering because its slot is part of the sort key.
        const uint64_t slot = m.albedo ? UploadTexture(m.albedo) : 0;
        if (trace != nullptr && m.albedo && slot != 0 && trace->textures.count(m.albedo->id()) == 0)
            trace->textures[m.albedo->id()] = {m.albedo->width(), m.albedo->height(), m.albedo->pixels()};
        const bool transparent = m.color.a < 0.999f;
        // A negative determinant means the model flips the winding: a scale of (-1, 1, 1) does,
        // while (-1, 1, -1) flips twice and does not.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.f;
        const uint64_t key = BatchKey(transparent, layer, mirrored, slot, mesh->id());
        // The index is taken before the push below, so it names the entry about to be added.
        instances.push_back({key, mesh, static_cast<uint32_t>(instanceData.size())});
        instanceData.push_back(d);
    };
    // World bounds: the centre moved, the half size through the absolute matrix.
    auto worldBox = [](const GpuMesh& g, const Mat4& model, Vec3& c, Vec3& half) {
        // The result is the axis-aligned box around the turned one: a cube of half size 1 turned
        // 45 degrees about y gets half sizes of about 1.41, 1, 1.41.
        c = Vec3(model * Vec4((g.lo + g.hi) * 0.5f, 1.f));
        const glm::mat3 m(model);
        const Vec3 e = (g.hi - g.lo) * 0.5f;
        half = glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z;
    };
    // What stands on the ground darkens it (blobs).
    auto stand = [&](const Vec3& c, const Vec3& half) {
        if (c.y - half.y < reach && std::max(half.x, half.z) < kBlobMaxHalf) blobs.push_back({c - half, c + half});
    };
    // The members are used out of their usual sense: y is the centre's z, z the half size in x and
    // w the half size in z. All zero means no slab.
    Vec4 hole(0.f);  // the largest slab that covers the ground: centre x, z, half sizes
    for (MeshRenderer* r : MeshRenderer::All()) {
        if (!r->visible() || r->mesh->indices.empty()) continue;
        const int layer = r->gameObject().layer();
        // The range is tested before the shift, as shifting by a negative or too large amount is
        // undefined.
        if (layer < 0 || layer >= 32 || ((view.cullingMask >> layer) & 1u) == 0) continue;
        const GpuMesh& g = *Upload(r->mesh);
        const Mat4& model = r->transform().localToWorldMatrix();
        Vec3 c, half;
        worldBox(g, model, c, half);
        // A flat thing lying on the ground (the street's sand) is drawn with the ground.
        const bool flat = half.y <= kUnderHalf && c.y + half.y <= s.groundHeight + kUnderTop;
        // With the ground at 0, a slab centred at -0.04 with a half height of 0.05 has its top at
        // 0.01 and goes to OnGround. Raised by 0.02, its top is at 0.03 and it counts as standing.
        add(r->mesh.get(), model, r->material, flat ? Layer::OnGround : Layer::Standing);
        // Square to the axes (so that its bounds are its top), opaque, the largest one.
        if (flat && r->coversGround && r->material.color.a >= 0.999f && std::abs(model[0][2]) < 1e-4f &&
            std::abs(model[2][0]) < 1e-4f && half.x * half.z > hole.z * hole.w)
            hole = Vec4(c.x, c.z, half.x, half.z);
        if (standing && !r->material.unlit && r->material.color.a >= 0.999f) stand(c, half);
    }
    if (ground && s.drawGround && (view.cullingMask & (1u << Layers::Default)) != 0) {
        // The result is not needed here, but DrawMeshes only looks buffers up and never uploads,
        // so they must exist by now.
        Upload(groundMesh);
        Material plain;
        plain.color = s.groundColor;
        // A square under the camera; with a slab over part of it, the strips around the slab
        // (reaching a little under its edges, and over each other, so that no seam shows).
        const float half = s.groundSize * 0.5f;
        const float x0 = view.position.x - half, x1 = view.position.x + half;
        const float z0 = view.position.z - half, z1 = view.position.z + half;
        // The hole is the slab less its inset, cut to the ground square. A slab from -10 to 10
        // gives -9.75 to 9.75.
        const float hx0 = std::max(hole.x - hole.z + kHoleInset, x0), hx1 = std::min(hole.x + hole.z - kHoleInset, x1);
        const float hz0 = std::max(hole.y - hole.w + kHoleInset, z0), hz1 = std::min(hole.y + hole.w - kHoleInset, z1);
        // The mesh is moved to the strip's centre and scaled by its full lengths, so it has to be
        // one unit wide and centred. Strips without area add nothing.
        auto strip = [&](float a0, float a1, float b0, float b1) {
            if (a1 <= a0 || b1 <= b0) return;
            const Mat4 model = glm::scale(glm::translate(Mat4(1.f), Vec3((a0 + a1) * 0.5f, s.groundHeight, (b0 + b1) * 0.5f)),
                                          Vec3(a1 - a0, 1.f, b1 - b0));
            add(groundMesh.get(), model, plain, Layer::Ground);
        };
        // True with no slab (0.25 against -0.25), with one too small for the inset, and with one
        // outside the square: the ground is then one piece.
        if (hx1 <= hx0 || hz1 <= hz0) {
            strip(x0, x1, z0, z1);
        } else {
            // Two strips run the full width before and behind the hole, two fill its sides. For a
            // square from -50 to 50 and a hole from -9.75 to 9.75, the first covers z from -50 to
            // -9.7, 0.3 under a slab that ends at -10.
            strip(x0, x1, z0, hz0 + kHoleOverlap);
            strip(x0, x1, hz1 - kHoleOverlap, z1);
            strip(x0, hx0 + kHoleOverlap, hz0, hz1);
            strip(hx1 - kHoleOverlap, x1, hz0, hz1);
        }
    }
    // The effects' debris: small lit blocks, so that the sun's shadow map (or a blob, in low
    // quality) and the flashes treat them as they treat the street. Each turns about an axis of
    // its own (from its spin and size, which it keeps for life) and shrinks away at the end.
    const FxWorld& fx = FxWorld::Get();
    for (int i = 0; i < fx.particleCount(); ++i) {
        const FxParticle& p = fx.particles()[i];
        if (!p.solid || p.age < 0.f || ((view.cullingMask >> p.layer) & 1u) == 0) continue;
        // Full size until 0.85 of the life has passed; at 0.94 it is 0.06 / 0.15, or 40 percent.
        const float size = p.CurrentSize() * std::min(1.f, (1.f - p.life()) / kDebrisShrink);
        if (size <= 1e-3f) continue;
        // The fixed 0.7 keeps the vector from having zero length, which could not be normalized.
        const Vec3 axis = glm::normalize(
            Vec3(std::sin(p.spin * 12.9898f + p.size * 78.233f), 0.7f, std::cos(p.spin * 39.346f + p.size * 11.135f)));
        // A splinter of a stave: long, narrow and thin.
        const Vec3 dims(size * 0.9f, size * 0.3f, size * 2.f);
        // Applied from the right: scaled, turned, then moved. The lift is half the unturned
        // thickness: a piece of size 0.2 is 0.06 thick and rises 0.03.
        const Mat4 model = glm::scale(
            glm::translate(Mat4(1.f), p.position + Vec3(0.f, dims.y * 0.5f, 0.f)) * glm::mat4_cast(glm::angleAxis(p.angle, axis)),
            dims);
        Material piece;
        // The alpha is forced to 1 so that pieces stay in the opaque batches.
        piece.color = Color(p.colour.r, p.colour.g, p.colour.b, 1.f);
        piece.roughness = 0.75f;
        const GpuMesh& g = *Upload(chipMesh);
        add(chipMesh.get(), model, piece, Layer::Standing);
        if (standing) {
            Vec3 c, half;
            worldBox(g, model, c, half);
            stand(c, half);
        }
    }
    // The see-through bit is the highest, so opaque batches come first, then the layers in order.
    // Equal keys may land in any order among themselves, which is fine within one batch.
    std::sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) { return a.key < b.key; });
    // Uploaded in sorted order so that each batch is a contiguous range.
    sortedScratch.clear();
    // From here sortedScratch[i] belongs to instances[i]; DrawMeshes relies on this to find a
    // batch's data.
    for (const Instance& i : instances) sortedScratch.push_back(instanceData[i.data]);
    gl::Stream(instanceVbo, instanceCapacity, sortedScratch.data(), sortedScratch.size() * sizeof(InstanceData));
}

void Renderer::Impl::GatherLights() {
    // Reset before the early return, so that lights of the frame before do not linger.
    points.count = 0;
    const FxWorld& fx = FxWorld::Get();
    if (fx.lightCount() == 0) return;
    // The strongest now, by what they add at their heart; the rest wait (they last a few frames).
    const int most = Graphics::Low() ? kPointLightsLow : render::kPointLights;
    std::array<int, FxWorld::kMaxLights> order{};
    const int n = std::min(fx.lightCount(), FxWorld::kMaxLights);
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    // Indices are sorted because the effects are read-only here. A stable sort keeps equally
    // strong lights in their own order, so the pick does not depend on the sort's inner workings.
    std::stable_sort(order.begin(), order.begin() + n,
                     [&](int a, int b) { return fx.lights()[a].current() > fx.lights()[b].current(); });
    for (int k = 0; k < n && points.count < most; ++k) {
        const FxLight& l = fx.lights()[order[static_cast<std::size_t>(k)]];
        const float strength = l.current();
        // Skipped, not ended: a light without range can stand before usable ones, and it must not
        // take up a place.
        if (strength <= 0.f || l.range <= 0.f) continue;
        float* pos = points.pos[points.count];
        float* colour = points.color[points.count];
        pos[0] = l.position.x;
        pos[1] = l.position.y;
        pos[2] = l.position.z;
        pos[3] = l.range;
        // Strength is multiplied in, as only three values are kept: (1, 0.5, 0) at strength 2
        // becomes (2, 1, 0).
        colour[0] = l.colour.r * strength;
        colour[1] = l.colour.g * strength;
        colour[2] = l.colour.b * strength;
        ++points.count;
    }
}

// Draws either the opaque or the see-through batches of the last gathered view, one instanced call
// for each run of equal keys.
void Renderer::Impl::DrawMeshes(const RenderSettings& s, const CameraView& view, bool transparentPass) {
    if (instances.empty()) return;
    const Mat4 viewProj = view.projection * view.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    const int lights = pointsOn ? points.count : 0;
    const MeshProgram& p = MeshVariantProgram(shaders::MeshIndex({GradeNow(), shadowOn, lights > 0, lowOn}));
    glUseProgram(p.id);
    SetGrade(p.grade);
    SetShadow(p);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // The setting points the way the light travels and the shader gets the way back to it. It must
    // not be zero, or it cannot be normalized.
    const Vec3 toLight = -glm::normalize(s.lightDirection);
    glUniform3fv(p.toLight, 1, glm::value_ptr(toLight));
    glUniform3f(p.lightColor, s.lightColor.r * s.lightIntensity, s.lightColor.g * s.lightIntensity,
                s.lightColor.b * s.lightIntensity);
    glUniform3f(p.ambient, s.ambient.r, s.ambient.g, s.ambient.b);
    glUniform3fv(p.camPos, 1, glm::value_ptr(view.position));
    const Color haze = s.HazeLinear();
    glUniform3f(p.fogColor, haze.r, haze.g, haze.b);
    glUniform2f(p.fog, s.fogStart, s.fogEnd);
    glUniform3f(p.ground, s.groundBounce.r, s.groundBounce.g, s.groundBounce.b);
    glUniform3f(p.rim, s.rim.r, s.rim.g, s.rim.b);
    glUniform1f(p.exposure, std::max(s.exposure, 1e-3f));
    if (lights > 0) {
        glUniform1i(p.pointCount, lights);
        glUniform4fv(p.pointPos, lights, &points.pos[0][0]);
        glUniform3fv(p.pointColor, lights, &points.color[0][0]);
    }
    glActiveTexture(GL_TEXTURE0);
    // Starts at 0 so that the first batch binds its texture, whatever uploads left bound.
    GLuint boundTexture = 0;

    if (transparentPass) {
        glEnable(GL_BLEND);
        // Colour is mixed by alpha, while the target's own alpha builds up: 0.5 over 0.5 gives
        // 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through surfaces are still tested against the depth but do not write it, so they do
        // not hide one another.
        glDepthMask(GL_FALSE);
    }
    render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Meshes);
    if (kept != nullptr) {
        TraceUniforms(kept->u, s, view);
        kept->transparent = transparentPass;
        // The whole sorted array is kept, both kinds, because the batches recorded below refer to
        // it by their first index.
        kept->instances = sortedScratch;
    }
    std::size_t i = 0;
    // i is a batch's first instance and j one past its last: keys A A B C C give 0 to 2, 2 to 3
    // and 3 to 5.
    while (i < instances.size()) {
        std::size_t j = i + 1;
        while (j < instances.size() && instances[j].key == instances[i].key) ++j;
        const uint64_t key = instances[i].key;
        const bool transparent = KeyTransparent(key);
        const bool mirrored = KeyMirrored(key);
        if (transparent != transparentPass) {
            i = j;
            continue;
        }
        // Left-handed: faces wound clockwise on screen face the camera; a mirror flips that.
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        const GpuMesh& g = meshes[instances[i].mesh->id()];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // The draw call takes no first instance, so the pointers themselves start at the batch:
        // one beginning at instance 5 starts 5 * sizeof(InstanceData) bytes in. They are set again
        // for each batch, since batches of one mesh share its vertex array.
        const std::size_t base = i * sizeof(InstanceData);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + a * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, surface)));
        const uint32_t slot = KeySlot(key);
        // An emptied or unknown slot is drawn with the white texel.
        const GLuint texture = slot < textureBySlot.size() && textureBySlot[slot] != 0 ? textureBySlot[slot] : textureBySlot[0];
        if (texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture = texture;
        }
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        if (kept != nullptr)
            kept->batches.push_back({instances[i].mesh->id(), static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), mirrored,
                                     slot < textureIdBySlot.size() ? textureIdBySlot[slot] : 0});
        i = j;
    }
    // Depth writes must be back on, or a later depth clear would do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // Unbound so that a later index buffer binding does not end up in the last mesh's vertex
    // array.
    glBindVertexArray(0);
}

}  // namespace eng
