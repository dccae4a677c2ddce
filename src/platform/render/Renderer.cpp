#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/camera/Camera.h"
#include "platform/camera/RenderTexture.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/render/GLUtil.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/ui/RawImage.h"
#include "platform/window/Window.h"

namespace eng {

namespace {

Renderer* g_active = nullptr;

// One triangle that covers the screen, made from the vertex id.
constexpr const char* kFullscreenVS = R"(out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kMeshVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = aColor;
    vEmission = aEmission;
    gl_Position = uViewProj * w;
}
)";

constexpr const char* kMeshFS = R"(in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
    vec3 c = vColor.rgb;
    if (vEmission.a < 0.5) {
        float d = max(dot(normalize(vNormal), uToLight), 0.0);
        c *= uAmbient + uLightColor * d;
    }
    c += vEmission.rgb;
    if (uFog.y > uFog.x) {
        float f = clamp((distance(vWorld, uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    oColor = vec4(c, vColor.a);
}
)";

// The sky sits on the far plane, drawn after the opaque meshes so the depth test skips every
// pixel they cover; the view ray comes from the corners, interpolated.
constexpr const char* kSkyVS = R"(uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = w.xyz / w.w - uCamPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFS = R"(in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 oColor;
void main() {
    float t = sqrt(clamp(normalize(vRay).y, 0.0, 1.0));
    oColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
)";

// Colour adjustments (exposure, contrast, saturation), then the colour curves from a lookup row
// (R = master curve by level, G = saturation by hue, B = saturation by saturation), then the
// colour filter: a tint stays a tint even while the curves take the colour away.
constexpr const char* kPostFS = R"(in vec2 vNdc;
uniform sampler2D uScene;
uniform sampler2D uCurves;
uniform vec4 uFilter;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform float uCurvesOn;
uniform float uCurvesWeight;
out vec4 oColor;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
float curve(float x, int ch) {
    return texture(uCurves, vec2((clamp(x, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5))[ch];
}
vec3 hsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float h = 0.0;
    if (d > 0.0) {
        if (mx == c.r) h = mod((c.g - c.b) / d + 6.0, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
    }
    return vec3(h, mx > 0.0 ? d / mx : 0.0, mx);
}
void main() {
    vec3 c = texture(uScene, vNdc * 0.5 + 0.5).rgb;
    c *= exp2(uExposure);
    c = (c - 0.5) * (1.0 + uContrast / 100.0) + 0.5;
    float l = dot(c, kLuma);
    c = max(l + (c - l) * (1.0 + uSaturation / 100.0), 0.0);
    if (uCurvesOn > 0.5) {
        vec3 m = vec3(curve(c.r, 0), curve(c.g, 0), curve(c.b, 0));
        vec3 q = hsv(m);
        float f = curve(q.x, 1) * curve(q.y, 2);
        float lm = dot(m, kLuma);
        c = mix(c, lm + (m - lm) * f, uCurvesWeight);
    }
    c = max(c * uFilter.rgb, 0.0);
    oColor = vec4(c, 1.0);
}
)";

constexpr const char* kFxVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kFxFS = R"(in vec4 vColor;
in vec3 vUV;
out vec4 oColor;
// Premultiplied output: a look that adds light writes no coverage (alpha 0), so glows and
// blended puffs share one draw. Looks: 0 line, 1 round dot, 2 soft blob, 3 glow, 4 lit smoke,
// 5 streak, 6 ground mark, 7 chunk.
void main() {
    vec3 rgb = vColor.rgb;
    float a = vColor.a;
    int look = int(vUV.z + 0.5);
    vec2 q = vUV.xy * 2.0 - 1.0;
    float r2 = dot(q, q);
    bool adds = false;
    if (look == 1) {
        a *= 1.0 - smoothstep(0.6, 1.0, sqrt(r2));
    } else if (look == 2) {
        float k = max(1.0 - r2, 0.0);
        a *= k * sqrt(k);
    } else if (look == 3) {
        float k = max(1.0 - r2, 0.0);
        a *= k * k * (0.35 + 0.65 * exp(-r2 * 6.0));
        rgb = mix(rgb, vec3(1.0), 0.55 * exp(-r2 * 14.0));
        adds = true;
    } else if (look == 4) {
        if (r2 > 1.0) discard;
        vec3 n = vec3(q.x, -q.y, sqrt(1.0 - r2));
        float lit = 0.62 + 0.38 * max(dot(n, normalize(vec3(-0.35, 0.8, 0.45))), 0.0);
        rgb *= lit;
        float k = 1.0 - r2;
        a *= k * (1.3 - 0.3 * k);
    } else if (look == 5) {
        float across = 1.0 - q.y * q.y;
        a *= across * across;
        rgb = mix(rgb, vec3(1.0), 0.5 * across * vUV.x);
        adds = true;
    } else if (look == 6) {
        float r = sqrt(r2) + 0.08 * sin(atan(q.y, q.x) * 5.0 + vColor.r * 9.0);
        a *= 1.0 - smoothstep(0.55, 1.0, r);
    } else if (look == 7) {
        float e = max(abs(q.x), abs(q.y));
        a *= 1.0 - smoothstep(0.7, 1.0, e);
        rgb *= 0.8 + 0.35 * (1.0 - vUV.y);
    }
    if (a < 0.004) discard;
    oColor = vec4(rgb * a, adds ? 0.0 : a);
}
)";

constexpr const char* kUiVS = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFS = R"(in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    oColor = texture(uTex, vUV) * vColor;
}
)";

void DeleteTarget(GLuint& fbo, GLuint& color, GLuint* depth) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth && *depth) glDeleteRenderbuffers(1, depth);
    fbo = color = 0;
    if (depth) *depth = 0;
}

GLuint MakeColorTexture(int w, int h, GLint filter = GL_NEAREST) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

// Grows a dynamic buffer when needed, else orphans it, then uploads.
void gl::Stream(GLuint vbo, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Re-specifying the store lets the driver hand out fresh memory instead of waiting on the GPU.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

namespace {

void SetColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// ---- Impl: set-up ----

bool Renderer::Impl::Init(Renderer& owner) {
    meshProgram = gl::Program("mesh", kMeshVS, kMeshFS);
    skyProgram = gl::Program("sky", kSkyVS, kSkyFS);
    postProgram = gl::Program("post", kFullscreenVS, kPostFS);
    fxProgram = gl::Program("effects", kFxVS, kFxFS);
    uiProgram = gl::Program("interface", kUiVS, kUiFS);
    if (!meshProgram || !skyProgram || !postProgram || !fxProgram || !uiProgram) return false;

    meshU = {glGetUniformLocation(meshProgram, "uViewProj"),   glGetUniformLocation(meshProgram, "uToLight"),
             glGetUniformLocation(meshProgram, "uLightColor"), glGetUniformLocation(meshProgram, "uAmbient"),
             glGetUniformLocation(meshProgram, "uCamPos"),     glGetUniformLocation(meshProgram, "uFogColor"),
             glGetUniformLocation(meshProgram, "uFog")};
    skyU = {glGetUniformLocation(skyProgram, "uInvViewProj"), glGetUniformLocation(skyProgram, "uCamPos"),
            glGetUniformLocation(skyProgram, "uTop"), glGetUniformLocation(skyProgram, "uHorizon")};
    postU = {glGetUniformLocation(postProgram, "uScene"),      glGetUniformLocation(postProgram, "uFilter"),
             glGetUniformLocation(postProgram, "uExposure"),   glGetUniformLocation(postProgram, "uContrast"),
             glGetUniformLocation(postProgram, "uSaturation"), glGetUniformLocation(postProgram, "uCurves"),
             glGetUniformLocation(postProgram, "uCurvesOn"),   glGetUniformLocation(postProgram, "uCurvesWeight")};
    glGenTextures(1, &curveTexture);
    glBindTexture(GL_TEXTURE_2D, curveTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, gl::kFilterableFloatRGB, 256, 1, 0, GL_RGB, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    fxU = {glGetUniformLocation(fxProgram, "uViewProj")};
    uiU = {glGetUniformLocation(uiProgram, "uScreen"), glGetUniformLocation(uiProgram, "uTex")};

    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    glGenVertexArrays(1, &fxVao);
    glGenBuffers(1, &fxVbo);
    glBindVertexArray(fxVao);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, uv)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    if (!font.Build()) return false;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    gl::UploadCoverage(0, 0, font.size(), font.size(), font.pixels().data(), true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);

    groundMesh = Mesh::Plane(1.f, 1.f);
    (void)owner;
    return gl::CheckErrors("renderer set-up");
}

void Renderer::Impl::Free() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [name, t] : sprites) glDeleteTextures(1, &t);
    sprites.clear();
    for (auto& [id, p] : pictures) FreePicture(p);
    pictures.clear();
    DeleteTarget(sceneFbo, sceneColor, &sceneDepth);
    DeleteTarget(finalFbo, finalColor, nullptr);
    for (GLuint* p : {&meshProgram, &skyProgram, &postProgram, &fxProgram, &uiProgram}) {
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
    instanceCapacity = fxCapacity = uiCapacity = 0;
    width = height = 0;
    outFbo = 0;
    ready = false;
}

void Renderer::Impl::EnsureTargets(int w, int h) {
    if (w == width && h == height && sceneFbo != 0) return;
    DeleteTarget(sceneFbo, sceneColor, &sceneDepth);
    DeleteTarget(finalFbo, finalColor, nullptr);
    width = w;
    height = h;

    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    sceneColor = MakeColorTexture(w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("Renderer: scene framebuffer incomplete");

    glGenFramebuffers(1, &finalFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, finalFbo);
    finalColor = MakeColorTexture(w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, finalColor, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("Renderer: frame framebuffer incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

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
    interleaved.reserve(mesh->positions.size() * 6);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3 p = mesh->positions[i];
        const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0.f, 1.f, 0.f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    // Indices that point past the vertices would read out of bounds on the GPU; drop them.
    std::vector<uint32_t> idx;
    idx.reserve(mesh->indices.size());
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
        if (a < mesh->positions.size() && b < mesh->positions.size() && c < mesh->positions.size())
            idx.insert(idx.end(), {a, b, c});
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.version = mesh->version();
    g.owner = mesh;
    glBindVertexArray(0);
    return &g;
}

Renderer::Impl::Picture& Renderer::Impl::EnsurePicture(const std::shared_ptr<RenderTexture>& texture) {
    Picture& p = pictures[texture->id()];
    if (p.fbo != 0 && p.w == texture->width() && p.h == texture->height()) return p;
    FreePicture(p);
    p.w = texture->width();
    p.h = texture->height();
    p.owner = texture;
    glGenFramebuffers(1, &p.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
    // Filtered: the interface may show the picture at another size than its own.
    p.color = MakeColorTexture(p.w, p.h, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.color, 0);
    glGenRenderbuffers(1, &p.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, p.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p.w, p.h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, p.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Renderer: picture framebuffer incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return p;
}

void Renderer::Impl::FreePicture(Picture& p) {
    DeleteTarget(p.fbo, p.color, &p.depth);
    p.w = p.h = 0;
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
            FreePicture(it->second);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Impl: the scene ----

void Renderer::Impl::DrawScene(const RenderSettings& s, const CameraView& view, GLuint fbo, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    const Color bg = view.hasBackground ? view.background : s.background;
    glClearColor(bg.r, bg.g, bg.b, view.skybox ? 1.f : bg.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Gather the instances and group them by mesh.
    instanceData.clear();
    instances.clear();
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
    if (s.drawGround && (view.cullingMask & (1u << Layers::Default)) != 0) {
        Upload(groundMesh);
        const Mat4 model = glm::scale(glm::translate(Mat4(1.f), Vec3(view.position.x, s.groundHeight, view.position.z)),
                                      Vec3(s.groundSize, 1.f, s.groundSize));
        Material ground;
        ground.color = s.groundColor;
        add(groundMesh.get(), model, ground);
    }
    for (MeshRenderer* r : MeshRenderer::All()) {
        if (!r->visible() || r->mesh->indices.empty()) continue;
        const int layer = r->gameObject().layer();
        if (layer < 0 || layer >= 32 || ((view.cullingMask >> layer) & 1u) == 0) continue;
        Upload(r->mesh);
        add(r->mesh.get(), r->transform().localToWorldMatrix(), r->material);
    }
    std::sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) { return a.key < b.key; });
    stats.meshInstances = static_cast<int>(instances.size());
    DrawMeshes(s, view, /*transparent=*/false);
    if (s.drawSky && view.skybox) DrawSky(s, view);
    DrawMeshes(s, view, /*transparent=*/true);
}

void Renderer::Impl::DrawTargetCameras(const RenderSettings& s) {
    shownTextures.clear();
    for (const UIDrawItem& item : uiItems) {
        if (item.graphic == nullptr || item.graphic->kind() != GraphicKind::RawImage) continue;
        const auto& texture = static_cast<const RawImage&>(*item.graphic).texture;
        if (texture && item.rect.width > 0.f && item.rect.height > 0.f) shownTextures.push_back(texture->id());
    }
    // Nothing shows a picture (the usual frame): no camera lookup at all.
    if (shownTextures.empty()) return;
    cameraScratch.clear();
    FindObjectsOfType<Camera>(cameraScratch);
    for (const Camera* cam : cameraScratch) {
        if (!cam->enabled() || !cam->targetTexture) continue;
        if (std::find(shownTextures.begin(), shownTextures.end(), cam->targetTexture->id()) == shownTextures.end()) continue;
        const Picture& p = EnsurePicture(cam->targetTexture);
        DrawScene(s, ViewOf(*cam), p.fbo, p.w, p.h);
        ++stats.targetPictures;
    }
}

void Renderer::Impl::DrawSky(const RenderSettings& s, const CameraView& view) {
    const Mat4 viewProj = view.projection * view.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram);
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(skyU.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyU.camPos, 1, glm::value_ptr(view.position));
    glUniform3f(skyU.top, s.skyTop.r, s.skyTop.g, s.skyTop.b);
    glUniform3f(skyU.horizon, s.skyHorizon.r, s.skyHorizon.g, s.skyHorizon.b);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawMeshes(const RenderSettings& s, const CameraView& view, bool transparentPass) {
    if (instances.empty()) return;
    const Mat4 viewProj = view.projection * view.view;

    // Upload in sorted order so that each batch is a contiguous range.
    if (!transparentPass) {
        std::vector<InstanceData>& sorted = sortedScratch;
        sorted.clear();
        for (const Instance& i : instances) sorted.push_back(instanceData[i.data]);
        gl::Stream(instanceVbo, instanceCapacity, sorted.data(), sorted.size() * sizeof(InstanceData));
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const Vec3 toLight = -glm::normalize(s.lightDirection);
    glUniform3fv(meshU.toLight, 1, glm::value_ptr(toLight));
    glUniform3f(meshU.lightColor, s.lightColor.r * s.lightIntensity, s.lightColor.g * s.lightIntensity,
                s.lightColor.b * s.lightIntensity);
    glUniform3f(meshU.ambient, s.ambient.r, s.ambient.g, s.ambient.b);
    glUniform3fv(meshU.camPos, 1, glm::value_ptr(view.position));
    glUniform3f(meshU.fogColor, s.skyHorizon.r, s.skyHorizon.g, s.skyHorizon.b);
    glUniform2f(meshU.fog, s.fogStart, s.fogEnd);

    if (transparentPass) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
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
        i = j;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

void Renderer::Impl::DrawFx(const CameraView& view) {
    CollectFx(view);
    stats.fxQuads = static_cast<int>(fxVertices.size() / 6);
    if (fxVertices.empty()) return;
    gl::Stream(fxVbo, fxCapacity, fxVertices.data(), fxVertices.size() * sizeof(FxVertex));
    const Mat4 viewProj = view.projection * view.view;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the shader's colour is premultiplied
    glUseProgram(fxProgram);
    glUniformMatrix4fv(fxU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(fxVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fxVertices.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::Impl::DrawPost(const PostSettings& post) {
    glBindFramebuffer(GL_FRAMEBUFFER, finalFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(postProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glUniform1i(postU.scene, 0);
    glUniform4f(postU.filter, post.colorFilter.r, post.colorFilter.g, post.colorFilter.b, post.colorFilter.a);
    glUniform1f(postU.exposure, post.postExposure);
    glUniform1f(postU.contrast, post.contrast);
    glUniform1f(postU.saturation, post.saturation);
    glUniform1f(postU.curvesOn, post.curves != nullptr ? 1.f : 0.f);
    glUniform1f(postU.curvesWeight, Clamp01(post.curvesWeight));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, curveTexture);
    glUniform1i(postU.curves, 1);
    if (post.curves != nullptr) {
        // The curves are sampled into a lookup row each frame they are on (3 KB).
        curveSamples.resize(256 * 3);
        for (int i = 0; i < 256; ++i) {
            const float x = static_cast<float>(i) / 255.f;
            curveSamples[i * 3 + 0] = post.curves->master.Evaluate(x, x);
            curveSamples[i * 3 + 1] = post.curves->hueVsSat.Evaluate(x, 1.f);
            curveSamples[i * 3 + 2] = post.curves->satVsSat.Evaluate(x, 1.f);
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_FLOAT, curveSamples.data());
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

// ---- Renderer ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (g_active == this) g_active = nullptr;
    // The GL objects go with the context; Shutdown frees them earlier when the context lives on.
    if (impl_->ready && Window::IsOpen()) impl_->Free();
}

bool Renderer::Initialize() {
    if (impl_->ready) return true;
    if (!Window::IsOpen()) {
        Log::Error("Renderer: no GL context (open the window first)");
        return false;
    }
    if (!impl_->Init(*this)) {
        Log::Error("Renderer: set-up failed");
        impl_->Free();
        return false;
    }
    impl_->ready = true;
    g_active = this;
    return true;
}

void Renderer::Shutdown() {
    if (impl_->ready) {
        impl_->Free();
        Window::ResetCaptureFramebuffer();
    }
    if (g_active == this) g_active = nullptr;
}

bool Renderer::initialized() const { return impl_->ready; }

void Renderer::SetViewSource(ViewSource source) { impl_->viewSource = std::move(source); }
void Renderer::SetPostSource(PostSource source) { impl_->postSource = std::move(source); }
void Renderer::SetOverlay(OverlayDrawer drawer) { impl_->overlay = std::move(drawer); }

const RenderStats& Renderer::stats() const { return impl_->stats; }
uint32_t Renderer::frameFramebuffer() const { return impl_->outFbo; }
Renderer* Renderer::Active() { return g_active; }

void Renderer::RegisterSprite(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    if (!impl_->ready || w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) {
        Log::Warning("Renderer: sprite " + name + " not registered (no context or bad pixels)");
        return;
    }
    GLuint& t = impl_->sprites[name];
    if (t == 0) glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);
}

CameraView Renderer::ViewFrom(Vec3 position, Quat rotation, float fov, float aspect, float nearPlane, float farPlane) {
    CameraView v;
    const Mat4 world = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
    v.view = glm::inverse(world);
    v.projection = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearPlane, farPlane);
    v.position = position;
    v.forward = rotation * Vec3(0.f, 0.f, 1.f);
    return v;
}

CameraView Renderer::ViewFrom(const Transform& camera, float fov, float aspect, float nearPlane, float farPlane) {
    return ViewFrom(camera.position(), camera.rotation(), fov, aspect, nearPlane, farPlane);
}

void Renderer::Render() {
    Impl& d = *impl_;
    if (!d.ready) return;
    d.stats = {};
    const int w = std::max(Screen::width, 1), h = std::max(Screen::height, 1);
    d.EnsureTargets(w, h);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);

    CameraView view;
    if (!(d.viewSource && d.viewSource(aspect, view)) && !DefaultView(aspect, view))
        view = ViewFrom(Vec3(0.f, 1.6f, -6.f), Quat(1.f, 0.f, 0.f, 0.f), 60.f, aspect);

    d.CollectUi();
    d.DrawTargetCameras(settings);
    d.DrawScene(settings, view, d.sceneFbo, w, h);
    d.DrawFx(view);
    const PostSettings post = d.postSource ? d.postSource() : DefaultPost();
    // A neutral post pass would copy the picture unchanged; the interface then goes straight
    // onto the scene's own target, which saves a full-screen pass.
    const bool neutral = post.curves == nullptr && post.colorFilter == Color::White() && post.postExposure == 0.f &&
                         post.contrast == 0.f && post.saturation == 0.f;
    if (neutral) {
        d.outFbo = d.sceneFbo;
    } else {
        d.DrawPost(post);
        d.outFbo = d.finalFbo;
    }
    d.DrawUi();
    d.DrawOverlay();

    // Show the finished frame.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.outFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (++d.frame % 300 == 0) d.PurgeMeshes();
    Window::SetCaptureFramebuffer(d.outFbo, w, h);
    Window::Present();
}

}  // namespace eng
