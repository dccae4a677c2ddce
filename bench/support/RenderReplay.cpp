/*
 * Builds the GL objects that a recorded trace needs, then picks the framebuffer, texture and
 * shader program for each pass as it is replayed. Init must succeed before Draw, because it
 * compiles the programs and uploads the meshes, sprites, font and material textures once.
 * Framebuffers are made later, when a pass first asks for one of a given size. Texture units are
 * fixed at build time: 0 for the picture being drawn, 1 for the grading curves, 2 for the shadow
 * map, and the drawing code binds to match. Free returns the handles to zero, and the destructor
 * runs it too.
 */
#include "support/RenderReplay.h"

#include <cstddef>
#include <string>

#include "platform/render/GLUtil.h"
#include "platform/render/Shaders.h"
#include "platform/window/Window.h"

namespace bench {

using eng::render::RenderTrace;
using eng::render::SceneUniforms;

namespace {

// The vertex array records the buffer bound to GL_ARRAY_BUFFER at this call, so both must be bound
// first. The offset counts bytes from the start of one T.
template <class T>
void Attribute(GLuint index, int n, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(T), reinterpret_cast<void*>(offset));
}

// Sets the texture bound on the active unit, so bind before calling. A mipmap min filter also
// needs its levels generated, or the texture is incomplete.
void Filtered(GLint min, GLint mag) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Returns a Program with id 0 when the build fails, which Init tests for. The program must be
// current while its samplers are set, and none is left current afterwards.
RenderReplay::Program RenderReplay::Make(const char* name, const char* vs, const char* fs, const char* prefix,
                                         const char* defines) {
    Program p;
    p.id = eng::gl::Program(name, vs, fs, prefix, defines);
    if (p.id == 0) return p;
    // GL answers -1 for a uniform the linked program does not use, so one list of names serves all
    // the shaders, and SetScene skips the missing ones.
    auto at = [&](const char* u) { return glGetUniformLocation(p.id, u); };
    p.viewProj = at("uViewProj");
    p.invViewProj = at("uInvViewProj");
    p.camPos = at("uCamPos");
    p.toLight = at("uToLight");
    p.lightColor = at("uLightColor");
    p.ambient = at("uAmbient");
    p.fogColor = at("uFogLinear");
    p.fog = at("uFog");
    p.top = at("uTop");
    p.horizon = at("uHorizon");
    p.screen = at("uScreen");
    p.ground = at("uGround");
    p.rim = at("uRim");
    p.exposure = at("uSceneExposure");
    p.clouds = at("uClouds");
    p.tex = at("uTex");
    const char* grade[6] = {"uFilter", "uExposure", "uContrast", "uSaturation", "uCurves", "uCurvesWeight"};
    for (int i = 0; i < 6; ++i) p.grade[i] = at(grade[i]);
    p.lightViewProj = at("uLightViewProj");
    p.shadowTexel = at("uShadowTexel");
    p.pointCount = at("uPointCount");
    p.pointPos = at("uPointPos");
    p.pointColor = at("uPointColor");
    glUseProgram(p.id);
    // A sampler's unit is stored in the program, so setting it once here lasts for its lifetime.
    // Draw binds the curves on unit 1 and DrawShadow leaves its map on unit 2; change them
    // together.
    if (p.grade[4] >= 0) glUniform1i(p.grade[4], 1);
    if (at("uShadowMap") >= 0) glUniform1i(at("uShadowMap"), 2);
    if (p.tex >= 0) glUniform1i(p.tex, 0);
    glUseProgram(0);
    return p;
}

// Stops with false at the first program that fails to build. Whatever was made before that stays
// in the members until Free deletes it.
bool RenderReplay::Init() {
    using namespace eng::shaders;
    const std::string meshPrefix = std::string(kGradeGLSL) + kLightGLSL + kShadowGLSL;
    const std::string meshVS = std::string(kLightGLSL) + kMeshVS;
    // The slot and the variant must agree: slot i is built from MeshVariant(i), and MeshFor finds
    // it again through MeshIndex.
    for (int i = 0; i < kMeshVariants; ++i) {
        mesh_[i] = Make("floor mesh", meshVS.c_str(), kMeshFS, meshPrefix.c_str(), Defines(MeshVariant(i)).c_str());
        if (!mesh_[i].id) return false;
    }
    for (int i = 0; i < kGradeVariants; ++i) {
        const std::string defines = Defines({static_cast<Grade>(i)});
        fx_[i] = Make("floor effects", kFxVS, kFxFS, kGradeGLSL, defines.c_str());
        if (!fx_[i].id) return false;
    }
    for (int i = 0; i < kSkyVariants; ++i) {
        // The first kGradeVariants slots hold the normal skies and the rest the low ones, in the
        // same order of grades. With three grades, i = 4 gives grade 1 with low set.
        Variant v{static_cast<Grade>(i % kGradeVariants)};
        v.low = i >= kGradeVariants;
        sky_[i] = Make("floor sky", kSkyVS, kSkyFS, kGradeGLSL, Defines(v).c_str());
        if (!sky_[i].id) return false;
    }
    ui_ = Make("floor interface", kUiVS, kUiFS, nullptr);
    shadow_ = Make("floor shadow", kShadowVS, kShadowFS, nullptr);
    stretch_ = Make("floor stretch", kStretchVS, kStretchFS, nullptr);
    if (!ui_.id || !shadow_.id || !stretch_.id) return false;
    glUseProgram(stretch_.id);
    // The stretch shader names its sampler uScene, which Make does not look up, so its unit is set
    // here.
    glUniform1i(glGetUniformLocation(stretch_.id, "uScene"), 0);
    glUseProgram(0);

    // One vertex is 8 floats, 32 bytes: locations 0, 1 and 8 read 3, 3 and 2 floats at byte
    // offsets 0, 12 and 24.
    for (const auto& [id, m] : trace_.meshes) {
        Mesh& g = meshes_[id];
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(float)), m.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        // The index buffer binding belongs to the vertex array, so it has to be made while g.vao
        // is bound. The draws then only bind the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                     GL_STATIC_DRAW);
        // These locations advance once per instance instead of once per vertex. Their pointers are
        // set at draw time, since they depend on where each batch starts in instances_.
        for (GLuint a : {2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        g.count = static_cast<GLsizei>(m.indices.size());
    }
    glBindVertexArray(0);
    glGenBuffers(1, &instances_);
    // Holds no attributes. The sky and stretch draws read no vertex data, but a core profile still
    // wants a vertex array bound.
    glGenVertexArrays(1, &empty_);

    glGenVertexArrays(1, &fxVao_);
    glGenBuffers(1, &fxVbo_);
    glBindVertexArray(fxVao_);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
    using eng::render::FxVertex;
    using eng::render::UiVertex;
    Attribute<FxVertex>(0, 3, offsetof(FxVertex, pos));
    Attribute<FxVertex>(1, 4, offsetof(FxVertex, color));
    Attribute<FxVertex>(2, 3, offsetof(FxVertex, uv));
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    Attribute<UiVertex>(0, 2, offsetof(UiVertex, pos));
    Attribute<UiVertex>(1, 2, offsetof(UiVertex, uv));
    Attribute<UiVertex>(2, 4, offsetof(UiVertex, color));
    glBindVertexArray(0);

    glGenTextures(1, &font_);
    glBindTexture(GL_TEXTURE_2D, font_);
    // With a font size of 0 nothing is uploaded, but font_ still names a texture, which TextureOf
    // uses as its fallback.
    if (trace_.fontSize > 0) eng::gl::UploadCoverage(0, 0, trace_.fontSize, trace_.fontSize, trace_.fontCoverage.data(), true);
    Filtered(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    // Must come after the upload of level 0, from which the smaller levels are computed.
    glGenerateMipmap(GL_TEXTURE_2D);
    for (const RenderTrace::Sprite& s : trace_.sprites) {
        // Sprites keep the order of the trace, because TextureOf uses the recorded id as an index
        // into this vector.
        GLuint& t = sprites_.emplace_back();
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.w, s.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
        Filtered(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // The materials' textures, and white for a material without one.
    const uint8_t white[4] = {255, 255, 255, 255};
    // Key 0 is the fallback that DrawMeshes takes when a batch names a texture the trace does not
    // hold.
    glGenTextures(1, &textures_[0]);
    glBindTexture(GL_TEXTURE_2D, textures_[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    Filtered(GL_NEAREST, GL_NEAREST);
    for (const auto& [id, p] : trace_.textures) {
        GLuint& t = textures_[id];
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.w, p.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        Filtered(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        // Material textures tile, so this replaces the clamping that Filtered has just set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glGenTextures(1, &curves_);
    glBindTexture(GL_TEXTURE_2D, curves_);
    // Only reserves 256 by 1 texels. Draw fills them with a sub-image of the same size, so the two
    // calls must change together.
    glTexImage2D(GL_TEXTURE_2D, 0, eng::gl::kFilterableFloatRGB, 256, 1, 0, GL_RGB, GL_FLOAT, nullptr);
    Filtered(GL_LINEAR, GL_LINEAR);
    return eng::gl::CheckErrors("render floor set-up");
}

// Zeroing the whole struct lets Release run again without deleting twice, and makes the next
// Ensure rebuild the target.
void RenderReplay::Release(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// Needs the GL context still current, also when the destructor calls it. Emptied containers and
// zeroed handles leave a second call nothing to delete.
void RenderReplay::Free() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    for (auto& [id, t] : pictures_) Release(t);
    pictures_.clear();
    Release(frame_);
    Release(scene_);
    Release(kept_);
    for (GLuint t : sprites_) glDeleteTextures(1, &t);
    sprites_.clear();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
    textures_.clear();
    for (GLuint* t : {&font_, &curves_})
        if (*t) glDeleteTextures(1, t);
    for (GLuint* b : {&instances_, &fxVbo_, &uiVbo_})
        if (*b) glDeleteBuffers(1, b);
    for (GLuint* v : {&empty_, &fxVao_, &uiVao_})
        if (*v) glDeleteVertexArrays(1, v);
    for (Program& p : mesh_) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    for (Program& p : sky_) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    for (Program& p : fx_) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    for (Program* p : {&ui_, &shadow_, &stretch_})
        if (p->id) glDeleteProgram(p->id);
    ui_ = shadow_ = stretch_ = {};
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowMap_) glDeleteTextures(1, &shadowMap_);
    shadowFbo_ = shadowMap_ = 0;
    // With the size and framebuffer at zero, the next DrawShadow makes a new map instead of using
    // a deleted one.
    shadowSize_ = 0;
    font_ = curves_ = instances_ = fxVbo_ = uiVbo_ = empty_ = fxVao_ = uiVao_ = 0;
}

// Keeps a target that already has the right size, contents included. Otherwise it is rebuilt with
// undefined contents: going from 1280x720 to 640x360 deletes all three objects first. A rebuild
// leaves the new framebuffer bound while an early return changes no binding, so callers bind what
// they need afterwards.
void RenderReplay::Ensure(Target& t, int w, int h, GLint filter) {
    if (t.fbo != 0 && t.w == w && t.h == h) return;
    Release(t);
    t.w = w;
    t.h = h;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    Filtered(filter, filter);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
}

// Scene and picture targets take the size of the pass, while the frame's target takes the size of
// the frame. A 1920x1080 frame goes to framebuffer 0 when the window's drawable is also 1920x1080,
// and to frame_ when it is not.
GLuint RenderReplay::TargetFbo(const RenderTrace::Pass& pass, int frameW, int frameH) {
    switch (pass.target) {
        case RenderTrace::Target::Scene: Ensure(scene_, pass.w, pass.h, GL_LINEAR); return scene_.fbo;
        case RenderTrace::Target::Picture: {
            // The first use of a picture id adds an empty Target here, which Ensure then fills in.
            Target& t = pictures_[pass.picture];
            Ensure(t, pass.w, pass.h, GL_LINEAR);
            return t.fbo;
        }
        case RenderTrace::Target::Frame: break;
    }
    if (frameW == eng::Window::drawableWidth() && frameH == eng::Window::drawableHeight()) return 0;
    Ensure(frame_, frameW, frameH, GL_NEAREST);
    return frame_.fbo;
}

// A sprite id past the end, or a picture not drawn so far, falls back to the font texture. A
// picture's entry comes from TargetFbo, so its pass has to be replayed before the interface shows
// it.
GLuint RenderReplay::TextureOf(const RenderTrace::TextureRef& ref) {
    switch (ref.kind) {
        case RenderTrace::Texture::Sprite: return ref.id < sprites_.size() ? sprites_[ref.id] : font_;
        case RenderTrace::Texture::Picture: {
            auto it = pictures_.find(ref.id);
            return it != pictures_.end() ? it->second.color : font_;
        }
        case RenderTrace::Texture::Font: break;
    }
    return font_;
}

namespace {

// grade[0] and grade[8] are switches stored as floats, hence the test against 0.5. Values of 1 and
// 0 give Adjust, 1 and 1 give Curves, and a grade[0] of 0 gives None whatever grade[8] holds.
eng::shaders::Grade GradeOf(const SceneUniforms& u) {
    if (u.grade[0] < 0.5f) return eng::shaders::Grade::None;
    return u.grade[8] > 0.5f ? eng::shaders::Grade::Curves : eng::shaders::Grade::Adjust;
}

}  // namespace

// Uses the same uniforms that SetScene uploads, so program and values match. A pass with shadow[0]
// at 1 and pointCount at 0 gets the variant with shadows and without point lights.
const RenderReplay::Program& RenderReplay::MeshFor(const SceneUniforms& u) const {
    return mesh_[eng::shaders::MeshIndex({GradeOf(u), u.shadow[0] > 0.5f, u.pointCount > 0, u.low})];
}

// SkyIndex has to count as Init filled sky_, with the low variants after the others.
const RenderReplay::Program& RenderReplay::SkyFor(const SceneUniforms& u) const {
    return sky_[eng::shaders::SkyIndex(GradeOf(u), u.low)];
}

// The grade's number is the slot, as Init built fx_[i] from the grade with value i.
const RenderReplay::Program& RenderReplay::GradedFor(const Program (&programs)[eng::shaders::kGradeVariants],
                                                     const SceneUniforms& u) const {
    return programs[static_cast<int>(GradeOf(u))];
}

// Leaves the program current, so the caller can draw straight after. Elements 0 and 8 of the grade
// only choose the variant; 1 to 7 and 9 are the values sent.
void RenderReplay::SetScene(const Program& p, const SceneUniforms& u) {
    glUseProgram(p.id);
    const float* g = u.grade;
    // The filter's location stands for the next three as well. If one of those were -1, GL would
    // ignore the upload.
    if (p.grade[0] >= 0) {
        glUniform4f(p.grade[0], g[1], g[2], g[3], g[4]);
        glUniform1f(p.grade[1], g[5]);
        glUniform1f(p.grade[2], g[6]);
        glUniform1f(p.grade[3], g[7]);
    }
    if (p.grade[5] >= 0) glUniform1f(p.grade[5], g[9]);
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, u.viewProj);
    if (p.invViewProj >= 0) glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, u.invViewProj);
    if (p.camPos >= 0) glUniform3fv(p.camPos, 1, u.camPos);
    if (p.toLight >= 0) glUniform3fv(p.toLight, 1, u.toLight);
    if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, u.lightColor);
    if (p.ambient >= 0) glUniform3fv(p.ambient, 1, u.ambient);
    if (p.fogColor >= 0) glUniform3fv(p.fogColor, 1, u.fogColor);
    if (p.fog >= 0) glUniform2fv(p.fog, 1, u.fog);
    if (p.top >= 0) glUniform3fv(p.top, 1, u.skyTop);
    if (p.horizon >= 0) glUniform3fv(p.horizon, 1, u.skyHorizon);
    if (p.ground >= 0) glUniform3fv(p.ground, 1, u.ground);
    if (p.rim >= 0) glUniform3fv(p.rim, 1, u.rim);
    if (p.exposure >= 0) glUniform1f(p.exposure, u.exposure);
    if (p.clouds >= 0) glUniform1f(p.clouds, u.clouds);
    if (p.lightViewProj >= 0) glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, u.lightViewProj);
    if (p.shadowTexel >= 0) glUniform1f(p.shadowTexel, u.shadow[1]);
    // The count also sets how much of both arrays is sent: 3 lights upload 12 floats of position
    // and 9 of colour.
    if (p.pointCount >= 0) {
        glUniform1i(p.pointCount, u.pointCount);
        glUniform4fv(p.pointPos, u.pointCount, &u.pointPos[0][0]);
        glUniform3fv(p.pointColor, u.pointCount, &u.pointColor[0][0]);
    }
}

}  // namespace bench
