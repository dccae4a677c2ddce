// The render floor's drawing: each recorded pass with the GL state the renderer set for it.
#include <cstddef>

#include "platform/window/Window.h"
#include "support/RenderReplay.h"

namespace bench {

using eng::render::RenderTrace;

namespace {

// Giving the buffer new storage before filling it lets the driver keep the old storage for draws
// still in flight instead of waiting for them. With 0 bytes the copy is skipped. The buffer stays
// bound.
void Stream(GLuint vbo, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The rows the renderer kept the pass to (the overlay's opaque strips cover the rest).
void Clip(const RenderTrace::Pass& pass) {
    // A clipTo of 0 or less means the whole target. Otherwise rows count from the bottom: clipFrom
    // 100 and clipTo 700 keep 600 rows starting at row 100. The width of 16384 is meant to span
    // any target. The scissor limits clears and blits as well as draws.
    if (pass.clipTo <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, pass.clipFrom, 1 << 14, pass.clipTo - pass.clipFrom);
}

// Works on the texture bound to the active unit. The shadow map has a single level, so it is given
// filters that read no mipmaps.
void Filtered(GLint min, GLint mag) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Draws the batches into a square depth map with sides of pass.w. It leaves the map's framebuffer
// and viewport set.
void RenderReplay::DrawShadow(const RenderTrace::Pass& pass) {
    using eng::render::InstanceData;
    // The map is kept between frames and remade only when its size changes, for example from 1024
    // to 2048.
    if (shadowSize_ != pass.w || shadowFbo_ == 0) {
        if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
        if (shadowMap_) glDeleteTextures(1, &shadowMap_);
        shadowSize_ = pass.w;
        glGenTextures(1, &shadowMap_);
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, pass.w, pass.w, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        Filtered(GL_LINEAR, GL_LINEAR);
        // Makes a shadow sampler return the result of comparing a reference depth with the stored
        // one, instead of the depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
        // The framebuffer has no colour attachment, so drawing and reading colour are turned off;
        // desktop GL can otherwise treat it as incomplete.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    Stream(instances_, pass.instances.data(), pass.instances.size() * sizeof(InstanceData));
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, pass.w, pass.w);
    // glClear skips the depth buffer while depth writes are off, so the mask comes first.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, by 1.5 times the polygon's slope plus 3 of the
    // smallest depth steps, so that lit surfaces do not shadow themselves.
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(shadow_.id);
    glUniformMatrix4fv(shadow_.lightViewProj, 1, GL_FALSE, pass.u.lightViewProj);
    for (const RenderTrace::Batch& b : pass.batches) {
        const Mesh& g = meshes_[b.mesh];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        // The draw call takes no first instance, so the batch's start goes into the attribute
        // pointers: a first of 10 skips 10 whole InstanceData records.
        const std::size_t base = b.first * sizeof(InstanceData);
        // A 4x4 matrix takes four locations, 2 to 5, each reading 4 floats 16 bytes after the
        // previous one.
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + a * 4 * sizeof(float)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    // Leaves the map on unit 2, where the mesh programs sample it, then goes back to unit 0, which
    // the other texture binds rely on.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glActiveTexture(GL_TEXTURE0);
}

void RenderReplay::DrawMeshes(const RenderTrace::Pass& pass) {
    using eng::render::InstanceData;
    // A transparent pass reads what is already in instances_, so it must follow the pass that
    // streamed its instances, with no other upload to that buffer between them.
    if (!pass.transparent) Stream(instances_, pass.instances.data(), pass.instances.size() * sizeof(InstanceData));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SetScene(MeshFor(pass.u), pass.u);
    if (pass.transparent) {
        // Transparent surfaces are tested against depth but do not write it, so they cannot hide
        // one another. Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5
        // + 0.5 * 0.5 = 0.75.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    for (const RenderTrace::Batch& b : pass.batches) {
        // Mirroring reverses the winding of the triangles, so the front face is swapped for such a
        // batch; otherwise culling would remove its visible side.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        const Mesh& g = meshes_[b.mesh];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        const std::size_t base = b.first * sizeof(InstanceData);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + a * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, surface)));
        const auto texture = textures_.find(b.texture);
        glBindTexture(GL_TEXTURE_2D, texture != textures_.end() ? texture->second : textures_[0]);
        glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    }
    // Puts back the state that later passes count on. With depth writes left off, a following
    // depth clear would do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

// Replays the passes strictly in recorded order, as later ones use the targets, instances and GL
// state that earlier ones leave.
void RenderReplay::Draw(const RenderTrace::Frame& frame) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, curves_);
    // A frame without curves keeps those of the last frame that had them. The upload reads 256 * 3
    // = 768 floats.
    if (!frame.curves.empty()) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_FLOAT, frame.curves.data());
    glActiveTexture(GL_TEXTURE0);
    // Keep, Restore, Stretch and Ui work on this framebuffer whatever target the last Begin chose.
    // The frame's size is fixed during the loop, so the handle stays valid.
    const GLuint out = TargetFbo(RenderTrace::Pass{}, frame.w, frame.h);
    for (const RenderTrace::Pass& pass : frame.passes) {
        // Set before the pass runs, so a clear in Begin or ClearDepth is also held to the pass's
        // rows.
        Clip(pass);
        switch (pass.op) {
            case RenderTrace::Op::Begin:
                glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(pass, frame.w, frame.h));
                glViewport(0, 0, pass.w, pass.h);
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glClearColor(pass.clear[0], pass.clear[1], pass.clear[2], pass.clear[3]);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case RenderTrace::Op::ClearDepth:
                glDepthMask(GL_TRUE);
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case RenderTrace::Op::Meshes: DrawMeshes(pass); break;
            case RenderTrace::Op::Shadow:
                DrawShadow(pass);
                // The viewport still has the shadow map's size, so mesh, sky and effect passes
                // need a Begin after this one to set their target.
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                break;
            case RenderTrace::Op::Sky:
                // The sky is tested against the meshes' depth but leaves it unchanged. LEQUAL lets
                // through fragments exactly at the default clear depth of 1.
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LEQUAL);
                glDepthMask(GL_FALSE);
                SetScene(SkyFor(pass.u), pass.u);
                glBindVertexArray(empty_);
                // Narrows the scissor to the rows from skyFrom up. With skyFrom 400, clipTo 0 and
                // a height of 720, 320 rows are drawn; with clipTo 600 it is 200. The Clip after
                // the draw restores the pass's own rows.
                if (pass.skyFrom > pass.clipFrom) {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(0, pass.skyFrom, pass.w, (pass.clipTo > 0 ? pass.clipTo : pass.h) - pass.skyFrom);
                }
                glDrawArrays(GL_TRIANGLES, 0, 3);
                Clip(pass);
                glDepthMask(GL_TRUE);
                break;
            case RenderTrace::Op::Fx:
                Stream(fxVbo_, pass.fx.data(), pass.fx.size() * sizeof(eng::render::FxVertex));
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
                glEnable(GL_BLEND);
                // Source colour is added in full and alpha only dims what lies behind: alpha 0
                // gives pure light, alpha 1 covers.
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // as the renderer: the effects are premultiplied
                SetScene(GradedFor(fx_, pass.u), pass.u);
                glBindVertexArray(fxVao_);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(pass.fx.size()));
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
                glBindVertexArray(0);
                break;
            case RenderTrace::Op::Keep:
                // Comes before the binds because making the target changes the framebuffer
                // binding. Only colour is copied, pixel for pixel.
                Ensure(kept_, frame.w, frame.h, GL_NEAREST);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, out);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_.fbo);
                glBlitFramebuffer(0, 0, frame.w, frame.h, 0, 0, frame.w, frame.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_FRAMEBUFFER, out);
                break;
            case RenderTrace::Op::Restore:
            case RenderTrace::Op::Stretch: {
                // A scene drawn smaller stays in its target: the copy back is its stretch.
                if (pass.op == RenderTrace::Op::Restore && pass.target == RenderTrace::Target::Scene) break;
                // Makes sure there is a texture of the frame's size to read, even if no Keep has
                // been replayed yet; its contents are then undefined.
                if (pass.op == RenderTrace::Op::Restore) Ensure(kept_, frame.w, frame.h, GL_NEAREST);
                glBindFramebuffer(GL_FRAMEBUFFER, out);
                glViewport(0, 0, frame.w, frame.h);
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_CULL_FACE);
                glDisable(GL_BLEND);
                glDepthMask(GL_FALSE);
                glUseProgram(stretch_.id);
                glActiveTexture(GL_TEXTURE0);
                // Both cases use the same full draw and differ only in the source. The kept
                // picture has the frame's size and nearest filtering, so it is a plain copy, while
                // a 960x540 scene is scaled smoothly to a 1920x1080 frame.
                glBindTexture(GL_TEXTURE_2D, pass.op == RenderTrace::Op::Restore ? kept_.color : scene_.color);
                glBindVertexArray(empty_);
                glDrawArrays(GL_TRIANGLES, 0, 3);
                glBindVertexArray(0);
                glDepthMask(GL_TRUE);
                break;
            }
            case RenderTrace::Op::Ui:
                Stream(uiVbo_, pass.ui.data(), pass.ui.size() * sizeof(eng::render::UiVertex));
                glBindFramebuffer(GL_FRAMEBUFFER, out);
                glViewport(0, 0, frame.w, frame.h);
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_CULL_FACE);
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glUseProgram(ui_.id);
                glUniform2f(ui_.screen, static_cast<float>(frame.w), static_cast<float>(frame.h));
                glBindVertexArray(uiVao_);
                // With no depth test, the recorded order decides what covers what, so these draws
                // must not be regrouped by texture.
                for (const RenderTrace::UiDraw& d : pass.uiDraws) {
                    glBindTexture(GL_TEXTURE_2D, TextureOf(d.texture));
                    glDrawArrays(GL_TRIANGLES, d.first, d.count);
                }
                glDisable(GL_BLEND);
                glBindVertexArray(0);
                break;
        }
    }
    // Keeps the last pass's rows from limiting later work on the window. A frame of another size
    // stays in frame_, to be read through frameFramebuffer().
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace bench
