#pragma once
// What the renderer hands the GPU, kept while a trace is set (Renderer::SetTrace): the meshes
// and pictures it uploads, and per frame each pass with its targets, uniforms, instances and
// vertices. Enough to draw the same frames again without the engine: the render benchmark's
// floor replays a running duel's trace in a minimal program with the same shaders, and a test
// checks that the replay draws the pixels the game drew. With no trace set the renderer pays
// one test of a null pointer per pass.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::render {

// One mesh instance: model matrix, colour, emission (rgb) + unlit flag (a), surface.
struct InstanceData {
    float model[16];
    float color[4];
    float emission[4];
    float surface[4];  // roughness, metalness, tiling, unused
};
struct FxVertex {
    float pos[3];
    float color[4];
    float uv[3];  // u, v, round mask flag
};
struct UiVertex {
    float pos[2];
    float uv[2];
    float color[4];
};

struct RenderTrace;

}  // namespace eng::render
