// The renderer's GL objects: programs, buffers, the font's texture, and the framebuffers it
// draws into besides the window (pictures for the interface, a smaller scene, a frame of
// another size than the window).
#include <algorithm>
#include <string>

#include "platform/camera/RenderTexture.h"
#include "platform/log/Log.h"
#include "platform/render/GLUtil.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/Shaders.h"
#include "platform/screen/Quality.h"
#include "platform/window/Window.h"

namespace eng {

namespace {

// Reads state as well as arguments: GL records the pointer in the vertex array bound now, against
// the buffer bound to GL_ARRAY_BUFFER now, so both must be bound before the call. The stride is
// the whole vertex, T, and the offset is in bytes from its start.
template <class T>
void Attribute(GLuint index, int n, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(T), reinterpret_cast<void*>(offset));
}

}  // namespace

// The braces fill GradeU by position, so this order must stay that of its fields. A uniform a
// variant does not use comes back as -1, which glUniform ignores, so SetGrade need not know which
// variant it feeds.
Renderer::Impl::GradeU Renderer::Impl::GradeLocations(GLuint p) {
    return {glGetUniformLocation(p, "uFilter"),   glGetUniformLocation(p, "uExposure"),
            glGetUniformLocation(p, "uContrast"), glGetUniformLocation(p, "uSaturation"),
            glGetUniformLocation(p, "uCurves"),   glGetUniformLocation(p, "uCurvesWeight")};
}

// Builds mesh variant i once: a non-zero id means it is there already, and a failed build returns
// false. A fresh build leaves its own program in use, so a caller must select the one it wants
// afterwards.
bool Renderer::Impl::MakeMesh(int i) {
    using namespace shaders;
    MeshProgram& m = meshPrograms[i];
    if (m.id != 0) return true;
    const std::string prefix = std::string(kGradeGLSL) + kLightGLSL + kShadowGLSL;
    const std::string vs = std::string(kLightGLSL) + kMeshVS;
    m.id = gl::Program("mesh", vs.c_str(), kMeshFS, prefix.c_str(), Defines(MeshVariant(i)).c_str());
    if (!m.id) return false;
    auto at = [&](const char* u) { return glGetUniformLocation(m.id, u); };
    m.viewProj = at("uViewProj");
    m.toLight = at("uToLight");
    m.lightColor = at("uLightColor");
    m.ambient = at("uAmbient");
    m.camPos = at("uCamPos");
    m.fogColor = at("uFogLinear");
    m.fog = at("uFog");
    m.ground = at("uGround");
    m.rim = at("uRim");
    m.exposure = at("uSceneExposure");
    m.albedo = at("uAlbedo");
    m.grade = GradeLocations(m.id);
    m.lightViewProj = at("uLightViewProj");
    m.shadowTexel = at("uShadowTexel");
    m.pointCount = at("uPointCount");
    m.pointPos = at("uPointPos");
    m.pointColor = at("uPointColor");
    // glUniform writes to the program in use, hence this call first. The sampler units belong to
    // the program and stay set, so once is enough: 0 for the albedo, 1 for the curves' row (where
    // UploadCurves binds it), 2 for the shadow map.
    glUseProgram(m.id);
    glUniform1i(m.albedo, 0);
    glUniform1i(m.grade.curves, 1);
    glUniform1i(at("uShadowMap"), 2);
    return true;
}

// Builds the sky and effects programs of one grade, and returns true only when both exist. Either
// may be there already, since MakeSky can be reached on its own; what exists is not built again.
bool Renderer::Impl::MakeGraded(int i) {
    using namespace shaders;
    FxProgram& fx = fxPrograms[i];
    if (!MakeSky(i)) return false;
    if (fx.id != 0) return true;
    // Here the index is the Grade itself, so i must stay below kGradeVariants; MakeSky accepts the
    // larger range.
    const std::string defines = Defines({static_cast<Grade>(i)});
    fx.id = gl::Program("effects", kFxVS, kFxFS, kGradeGLSL, defines.c_str());
    if (!fx.id) return false;
    fx.viewProj = glGetUniformLocation(fx.id, "uViewProj");
    fx.grade = GradeLocations(fx.id);
    glUseProgram(fx.id);
    glUniform1i(fx.grade.curves, 1);
    return true;
}

bool Renderer::Impl::MakeSky(int i) {
    using namespace shaders;
    SkyProgram& sky = skyPrograms[i];
    if (sky.id != 0) return true;
    // Sky variants run through the grades at full quality, then through them again for low. With
    // three grades, index 4 gives 4 % 3 = 1, the second grade, and is low because 4 >= 3. The
    // order must agree with SkyIndex, which callers use to pick a variant.
    Variant v{static_cast<Grade>(i % kGradeVariants)};
    v.low = i >= kGradeVariants;
    sky.id = gl::Program("sky", kSkyVS, kSkyFS, kGradeGLSL, Defines(v).c_str());
    if (!sky.id) return false;
    sky.invViewProj = glGetUniformLocation(sky.id, "uInvViewProj");
    sky.camPos = glGetUniformLocation(sky.id, "uCamPos");
    sky.top = glGetUniformLocation(sky.id, "uTop");
    sky.horizon = glGetUniformLocation(sky.id, "uHorizon");
    sky.toLight = glGetUniformLocation(sky.id, "uToLight");
    sky.lightColor = glGetUniformLocation(sky.id, "uLightColor");
    sky.clouds = glGetUniformLocation(sky.id, "uClouds");
    sky.grade = GradeLocations(sky.id);
    glUseProgram(sky.id);
    glUniform1i(sky.grade.curves, 1);
    return true;
}

// Turns a wanted sky index into one that can be drawn, building it on first use. A failure falls
// back on index 0, which Init has built through MakeGraded(0). A build here changes the program in
// use, so DrawSky asks for the index before its glUseProgram.
int Renderer::Impl::SkyVariant(int i) {
    if (skyPrograms[i].id == 0 && !MakeSky(i)) {
        Log::Error("Renderer: sky program variant " + std::to_string(i) + " did not build");
        return 0;
    }
    return i;
}

// Builds the variant on demand if WarmUp has not come to it yet. The reference is to the entry in
// meshPrograms, which Free resets.
const Renderer::Impl::MeshProgram& Renderer::Impl::MeshVariantProgram(int i) {
    // A variant that does not build (it never should: the floor's test builds every one) falls
    // back on the plain one rather than drawing nothing.
    if (meshPrograms[i].id == 0 && !MakeMesh(i)) {
        Log::Error("Renderer: mesh program variant " + std::to_string(i) + " did not build");
        return meshPrograms[0];
    }
    return meshPrograms[i];
}

// Tests both programs because the sky may have been built alone, by Init or SkyVariant, while the
// effects program of the same grade is still missing.
int Renderer::Impl::GradedVariant(int i) {
    if ((skyPrograms[i].id == 0 || fxPrograms[i].id == 0) && !MakeGraded(i)) {
        Log::Error("Renderer: graded program variant " + std::to_string(i) + " did not build");
        return 0;
    }
    return i;
}

// Takes one step a call: it tries the first variant found missing and returns, which spreads the
// compiling over several frames. Once everything is built, a call only tests ids.
void Renderer::Impl::WarmUp() {
    for (int i = 0; i < shaders::kMeshVariants; ++i)
        if (meshPrograms[i].id == 0) {
            MakeMesh(i);
            return;
        }
    for (int i = 0; i < shaders::kGradeVariants; ++i)
        if (skyPrograms[i].id == 0 || fxPrograms[i].id == 0) {
            MakeGraded(i);
            return;
        }
    // The loop above has already seen to the first kGradeVariants skies, so what is left for this
    // one is the low-quality ones.
    for (int i = 0; i < shaders::kSkyVariants; ++i)
        if (skyPrograms[i].id == 0) {
            MakeSky(i);
            return;
        }
}

// Needs a current GL context, and returns false at the first program or font that fails. Objects
// made before that keep their names, and Free can release them.
bool Renderer::Impl::Init() {
    using namespace shaders;
    // The variants the first frames need; the rest come one a frame after (WarmUp), so that
    // the page's first picture does not wait on the compiler for programs it does not use yet.
    if (!MakeMesh(MeshIndex({Grade::None, false, false, Graphics::Low()})) || !MakeMesh(MeshIndex({Grade::None, true, false})) ||
        !MakeGraded(0) || !MakeSky(SkyIndex(Grade::None, Graphics::Low())))
        return false;
    shadowProgram = gl::Program("shadow", kShadowVS, kShadowFS);
    uiProgram = gl::Program("interface", kUiVS, kUiFS);
    stretchProgram = gl::Program("stretch", kStretchVS, kStretchFS);
    if (!uiProgram || !shadowProgram || !stretchProgram) return false;
    shadowViewProjU = glGetUniformLocation(shadowProgram, "uLightViewProj");
    // Slot 0: the white texel of every material without a texture.
    GpuTexture& white = textures[0];
    glGenTextures(1, &white.name);
    glBindTexture(GL_TEXTURE_2D, white.name);
    const uint8_t texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter wants mipmaps. With one level only, the texture would count as
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The two slot lists run in parallel: entry 0 of one is the GL name, of the other the id, here
    // 0 as in the textures map.
    textureBySlot.assign(1, white.name);
    textureIdBySlot.assign(1, 0);
    uiU = {glGetUniformLocation(uiProgram, "uScreen"), glGetUniformLocation(uiProgram, "uTex")};
    glUseProgram(stretchProgram);
    glUniform1i(glGetUniformLocation(stretchProgram, "uScene"), 0);

    // The curves' lookup row, bound to unit 1 for every scene program.
    glGenTextures(1, &curveTexture);
    glBindTexture(GL_TEXTURE_2D, curveTexture);
    // Only storage is made here; UploadCurves fills it with glTexSubImage2D, which cannot change
    // the size. The 256 x 1 must therefore match the 256 samples it writes.
    glTexImage2D(GL_TEXTURE_2D, 0, gl::kFilterableFloatRGB, 256, 1, 0, GL_RGB, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Under the default repeat, a linear read at 0 would mix the first and last texels half and
    // half, bending both ends of each curve.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUseProgram(0);

    // For draws that take nothing from a buffer, such as the sky's single triangle: a core profile
    // still wants a vertex array bound.
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    glGenVertexArrays(1, &fxVao);
    glGenBuffers(1, &fxVbo);
    glBindVertexArray(fxVao);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    // The locations 0, 1 and 2 must match the inputs of the effects' vertex shader; the
    // interface's array below has its own layout.
    Attribute<FxVertex>(0, 3, offsetof(FxVertex, pos));
    Attribute<FxVertex>(1, 4, offsetof(FxVertex, color));
    Attribute<FxVertex>(2, 3, offsetof(FxVertex, uv));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    Attribute<UiVertex>(0, 2, offsetof(UiVertex, pos));
    Attribute<UiVertex>(1, 2, offsetof(UiVertex, uv));
    Attribute<UiVertex>(2, 4, offsetof(UiVertex, color));
    glBindVertexArray(0);

    if (!font.Build()) return false;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // Level 0 has to be in place before glGenerateMipmap below, which derives the smaller levels
    // from it; the minifying filter reads those.
    gl::UploadCoverage(0, 0, font.size(), font.size(), font.pixels().data(), true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);

    groundMesh = Mesh::Plane(1.f, 1.f);
    chipMesh = Mesh::UnitBox();
    return gl::CheckErrors("renderer set-up");
}

// Deletes the GL objects and zeroes their names, so that a second call finds nothing to delete.
// The context that made them must still be current.
void Renderer::Impl::Free() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.name);
    textures.clear();
    textureBySlot.clear();
    textureIdBySlot.clear();
    freeTextureSlots.clear();
    for (auto& [name, t] : sprites) glDeleteTextures(1, &t);
    sprites.clear();
    for (auto& [id, p] : pictures) FreeTarget(p.target);
    pictures.clear();
    FreeTarget(frameTarget);
    FreeTarget(sceneTarget);
    FreeTarget(keptScene);
    // The kept picture has just gone. With the last frame's bytes cleared too, StillScene cannot
    // find the next frame equal to it.
    keptValid = false;
    lastStillBytes.clear();
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    shadowFbo = shadowMap = 0;
    shadowSize = 0;
    for (MeshProgram& p : meshPrograms) {
        if (p.id) glDeleteProgram(p.id);
        // Clearing the entry resets its id to 0, which is what MakeMesh takes as not built, and
        // drops uniform locations that meant something only in the deleted program.
        p = {};
    }
    for (SkyProgram& p : skyPrograms) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    for (FxProgram& p : fxPrograms) {
        if (p.id) glDeleteProgram(p.id);
        p = {};
    }
    for (GLuint* p : {&uiProgram, &shadowProgram, &stretchProgram}) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    for (GLuint* v : {&emptyVao, &fxVao, &uiVao}) {
        if (*v) glDeleteVertexArrays(1, v);
        *v = 0;
    }
    for (GLuint* b : {&instanceVbo, &fxVbo, &uiVbo}) {
        if (*b) glDeleteBuffers(1, b);
        *b = 0;
    }
    for (GLuint* t : {&fontTexture, &curveTexture}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
    // The capacities describe storage in the buffers deleted above, so they must go back to 0 with
    // them.
    instanceCapacity = fxCapacity = uiCapacity = 0;
    width = height = 0;
    outFbo = sceneFbo = 0;
    ready = false;
}

// Accepts a target that was never made, or only partly, and leaves it empty; its zero fbo is what
// makes EnsureTarget build again.
void Renderer::Impl::FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// Makes t a colour texture with a depth buffer of w x h, keeping it if the size is unchanged. A
// change of size loses the contents. The filter is applied only when building, so a different one
// on a later call has no effect at the same size. A build ends with framebuffer 0 bound and a
// reuse leaves the binding alone, so callers bind what they need afterwards, as KeepScene does.
void Renderer::Impl::EnsureTarget(Target& t, int w, int h, GLint filter, const char* what) {
    if (t.fbo != 0 && t.w == w && t.h == h) return;
    FreeTarget(t);
    t.w = w;
    t.h = h;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error(std::string("Renderer: ") + what + " framebuffer incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Decides where the frame ends up (outFbo) and where the scene is drawn (sceneFbo). A frame of the
// window's size goes straight to framebuffer 0, and at full scale both are the same framebuffer.
// Targets no longer needed are freed.
void Renderer::Impl::ChooseTargets(int w, int h, float sceneScale) {
    width = w;
    height = h;
    if (w == Window::drawableWidth() && h == Window::drawableHeight()) {
        outFbo = 0;
        if (frameTarget.fbo != 0) FreeTarget(frameTarget);
    } else {
        EnsureTarget(frameTarget, w, h, GL_NEAREST, "frame");
        outFbo = frameTarget.fbo;
    }
    const float scale = std::clamp(sceneScale, 0.25f, 1.f);
    if (scale >= 1.f) {
        sceneFbo = outFbo;
        sceneW = w;
        sceneH = h;
        if (sceneTarget.fbo != 0) FreeTarget(sceneTarget);
        return;
    }
    // Rounded to the nearest pixel: 1279 at 0.5 is 639.5, and becomes 640. The floor of 1 matters
    // for tiny frames: 1 at 0.25 would round to 0, and a target needs at least one pixel.
    sceneW = std::max(1, static_cast<int>(static_cast<float>(w) * scale + 0.5f));
    sceneH = std::max(1, static_cast<int>(static_cast<float>(h) * scale + 0.5f));
    // Linear, because the smaller scene is stretched to the frame's size; SceneRows allows for the
    // extra rows that reads.
    EnsureTarget(sceneTarget, sceneW, sceneH, GL_LINEAR, "scene");
    sceneFbo = sceneTarget.fbo;
}

// Finds or adds the picture for this texture's id; a new entry has an empty target, which is then
// built. The size is held to 1..4096, so a 5000-wide image gets a 4096-wide picture, and callers
// must take the real size from the target, as DrawTargetCameras does.
Renderer::Impl::Picture& Renderer::Impl::EnsurePicture(const std::shared_ptr<RenderTexture>& texture, int w, int h) {
    Picture& p = pictures[texture->id()];
    p.owner = texture;
    // Filtered: the picture may be shown a little off its own size while its image animates.
    EnsureTarget(p.target, std::clamp(w, 1, 4096), std::clamp(h, 1, 4096), GL_LINEAR, "picture");
    return p;
}

}  // namespace eng
