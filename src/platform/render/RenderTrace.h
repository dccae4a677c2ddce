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

// One mesh instance: model matrix, colour, emission (rgb) + unlit flag (a), surface
// (roughness, metalness, tiling, unused).
struct InstanceData {
    float model[16];
    float color[4];
    float emission[4];
    float surface[4];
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

// The most short lights (flashes) a lit pass takes; the mesh shader's arrays are this long.
inline constexpr int kPointLights = 4;

// The scene programs' uniforms for one pass.
struct SceneUniforms {
    float viewProj[16];
    float invViewProj[16];
    float camPos[3];
    float toLight[3], lightColor[3], ambient[3], ground[3], rim[3];
    float exposure, clouds;
    float fogColor[3], fog[2];  // the haze's colour in linear light, its start and end
    float skyTop[3], skyHorizon[3];
    // The grading: on, filter rgba, exposure, contrast, saturation, curves on, curves weight.
    float grade[10];
    // The sun's shadow map: light view-projection, on, texel size.
    float lightViewProj[16];
    float shadow[2];
    bool low;  // the low quality's cheap light (shaders::Variant::low)
    // The effects' lights: how many, then each one's position and range, colour times strength.
    int pointCount;
    float pointPos[kPointLights][4];
    float pointColor[kPointLights][3];
};

struct RenderTrace {
    struct MeshData {
        std::vector<float> vertices;  // position, normal, texture coordinates
        std::vector<uint32_t> indices;
    };
    // An interface texture: the font's (coverage, one byte a texel), a sprite (RGBA8), or the
    // picture a camera drew (by its texture's id).
    enum class Texture : uint8_t { Font, Sprite, Picture };
    struct TextureRef {
        Texture kind = Texture::Font;
        uint64_t id = 0;  // the sprite's index in `sprites`, or the picture's texture id
        friend bool operator==(const TextureRef&, const TextureRef&) = default;
    };
    struct UiDraw {
        TextureRef texture;
        int32_t first, count;
    };
    struct Batch {
        uint64_t mesh;
        uint32_t first, count;
        bool mirrored;
        uint64_t texture = 0;  // the material's texture (its id in `textures`), 0 for none
    };
    // Where a pass draws: the frame (the window, or the frame's own target), the smaller scene,
    // or the picture of the texture `picture`.
    enum class Target : uint8_t { Frame, Scene, Picture };
    enum class Op : uint8_t {
        Begin,       // bind the target (w x h) and clear it to `clear`
        ClearDepth,  // clear the depth of the bound target
        Meshes,      // instanced batches (transparent or not)
        Sky,
        Fx,
        Stretch,  // the smaller scene onto the frame
        Shadow,   // the shadow map (w x h) from the light: the batches' depth, u.lightViewProj
        Ui,
        Keep,     // the frame's picture so far copied aside (a still scene)
        Restore,  // the picture kept drawn back onto the frame in place of its scene (a scene
                  // drawn smaller: nothing, its target still holds it for the stretch)
    };
    struct Pass {
        Op op = Op::Begin;
        Target target = Target::Frame;
        uint64_t picture = 0;
        int w = 0, h = 0;
        float clear[4] = {0, 0, 0, 0};
        bool transparent = false;
        int skyFrom = 0;  // the sky: the lowest row it is drawn from (the rows under it show the ground)
        // The rows [clipFrom, clipTo) of the target the pass reaches (none kept out while clipTo is 0).
        int clipFrom = 0, clipTo = 0;
        SceneUniforms u{};
        std::vector<InstanceData> instances;
        std::vector<Batch> batches;
        std::vector<FxVertex> fx;
        std::vector<UiVertex> ui;
        std::vector<UiDraw> uiDraws;
    };
    struct Frame {
        int w = 0, h = 0;
        std::vector<float> curves;  // 256 x RGB when the curves are on
        std::vector<Pass> passes;
    };

    std::unordered_map<uint64_t, MeshData> meshes;  // by mesh id, as last uploaded
    struct Sprite {
        std::string name;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
    };
    std::vector<Sprite> sprites;
    // The materials' textures (RGBA8, repeating, mipmapped), by texture id.
    struct Picture {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
    };
    std::unordered_map<uint64_t, Picture> textures;
    // The font's coverage atlas as it stood at the last frame (glyphs are added as sizes show).
    int fontSize = 0;
    std::vector<uint8_t> fontCoverage;
    std::vector<Frame> frames;
};

}  // namespace eng::render
