#pragma once
// The render floor: a minimal GL program of the benchmark's own that draws a recorded trace of
// the renderer's work (eng::render::RenderTrace) again, with the renderer's own shaders and
// nothing of the engine: no scene walk, no sorting, no layout, no text shaping. Each frame
// goes straight to the window as the game's does, so the game's frame over the floor's says
// what the renderer costs beyond the GPU work it asks for.
//
//   eng::render::RenderTrace trace;
//   renderer.SetTrace(&trace);  ... frames ...  renderer.SetTrace(nullptr);
//   bench::RenderReplay floor(trace);
//   if (floor.Init()) for (const auto& f : trace.frames) { floor.Draw(f); eng::Window::Present(); }
#include <cstdint>
#include <unordered_map>

#include "platform/gl/GL.h"
#include "platform/render/RenderTrace.h"
#include "platform/render/Shaders.h"

namespace bench {

class RenderReplay {
public:
    explicit RenderReplay(const eng::render::RenderTrace& trace) : trace_(trace) {}
    ~RenderReplay() { Free(); }
    RenderReplay(const RenderReplay&) = delete;
    RenderReplay& operator=(const RenderReplay&) = delete;

    // Compiles the shaders and uploads the trace's meshes and textures (a GL context current).
    bool Init();
    void Free();
    // Draws one recorded frame into the window's framebuffer (or, for a frame of another size
    // than the window, a framebuffer of its own: `frameFramebuffer()`).
    void Draw(const eng::render::RenderTrace::Frame& frame);
    GLuint frameFramebuffer() const { return frame_.fbo; }

private:
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int w = 0, h = 0;
    };
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct Program {
        GLuint id = 0;
        GLint viewProj = -1, invViewProj = -1, camPos = -1, toLight = -1, lightColor = -1, ambient = -1;
        GLint fogColor = -1, fog = -1, top = -1, horizon = -1, screen = -1, tex = -1;
        GLint ground = -1, rim = -1, exposure = -1, clouds = -1;
        // uFilter, uExposure, uContrast, uSaturation, uCurves, uCurvesWeight (those it has)
        GLint grade[6] = {-1, -1, -1, -1, -1, -1};
        GLint lightViewProj = -1, shadowTexel = -1;
        GLint pointCount = -1, pointPos = -1, pointColor = -1;
    };
    static void Ensure(Target& t, int w, int h, GLint filter);
    static void Release(Target& t);
    Program Make(const char* name, const char* vs, const char* fs, const char* prefix, const char* defines = nullptr);
    // The programs of the variant the renderer drew the pass with (shaders::Variant).
    const Program& MeshFor(const eng::render::SceneUniforms& u) const;
    const Program& SkyFor(const eng::render::SceneUniforms& u) const;
    const Program& GradedFor(const Program (&programs)[eng::shaders::kGradeVariants], const eng::render::SceneUniforms& u) const;
    void DrawShadow(const eng::render::RenderTrace::Pass& pass);
    void DrawMeshes(const eng::render::RenderTrace::Pass& pass);
    void SetScene(const Program& p, const eng::render::SceneUniforms& u);
    GLuint TargetFbo(const eng::render::RenderTrace::Pass& pass, int frameW, int frameH);
    GLuint TextureOf(const eng::render::RenderTrace::TextureRef& ref);

    const eng::render::RenderTrace& trace_;
    Program mesh_[eng::shaders::kMeshVariants], sky_[eng::shaders::kSkyVariants], fx_[eng::shaders::kGradeVariants];
    Program ui_, shadow_, stretch_;
    GLuint shadowFbo_ = 0, shadowMap_ = 0;
    int shadowSize_ = 0;
    std::unordered_map<uint64_t, Mesh> meshes_;
    std::unordered_map<uint64_t, Target> pictures_;
    std::vector<GLuint> sprites_;
    std::unordered_map<uint64_t, GLuint> textures_;  // the materials' textures by id; 0 is white
    GLuint font_ = 0, curves_ = 0, empty_ = 0, instances_ = 0, fxVao_ = 0, fxVbo_ = 0, uiVao_ = 0, uiVbo_ = 0;
    Target frame_, scene_, kept_;  // kept_: a still scene's picture (Op::Keep, Op::Restore)
    GLuint bound_ = 0;
    int boundW_ = 0, boundH_ = 0;
};

}  // namespace bench
