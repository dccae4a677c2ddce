#pragma once
// The renderer's GL state, shared by its scene, effects and interface passes.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/GL.h"
#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTrace.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"

// Streams `bytes` into a dynamic vertex buffer, growing it when needed.
namespace eng::gl {
void Stream(GLuint vbo, std::size_t& capacity, const void* data, std::size_t bytes);
}

namespace eng {

class Camera;
class Image;
class RawImage;
class RenderTexture;
class ParticleSystem;
class LineRenderer;

// The scene's main camera and post-processing volume, when the scene has them.
bool DefaultView(float aspect, CameraView& out);
CameraView ViewOf(const Camera& camera);
PostSettings DefaultPost();

struct Renderer::Impl {
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        uint32_t version = 0;
        std::weak_ptr<const Mesh> owner;
        Vec3 lo{0.f}, hi{0.f};  // the mesh's bounds
    };
    // A texture on the GPU and its slot: the small number batches are keyed by (0: white).
    struct GpuTexture {
        GLuint name = 0;
        uint32_t slot = 0;
        std::weak_ptr<const Texture> owner;
    };
    using InstanceData = render::InstanceData;
    struct Instance {
        uint64_t key;  // see the bits below: sorting groups the batches and orders them
        const Mesh* mesh;
        uint32_t data;  // index into instanceData
    };
    // A batch is one mesh with one texture, its instances all see-through or all opaque and all
    // mirrored or not. Opaque batches go first, in three layers: what stands, then the plain
    // ground, then what lies flat on it (the street's sand, over the ground as before). The
    // ground lies under everything: drawn after what stands on it, the depth test skips the
    // pixels those cover instead of shading them twice (a software rasteriser pays for every
    // one). Lying flat: at most kUnderHalf thick (half its height, metres), its top at most
    // kUnderTop over the ground.
    enum class Layer : uint64_t { Standing = 0, Ground = 1, OnGround = 2 };
    static constexpr float kUnderHalf = 0.06f, kUnderTop = 0.02f;
    // The plain ground left out under a slab that covers it (MeshRenderer::coversGround): this
    // far inside the slab's edges, its strips reaching this much further under it (metres).
    static constexpr float kHoleInset = 0.25f, kHoleOverlap = 0.05f;
    static constexpr int kTransparentBit = 63, kLayerShift = 61, kMirroredBit = 60, kSlotShift = 44;
    static constexpr uint64_t kSlotMask = 0x3fffull, kMeshMask = (1ull << kSlotShift) - 1;
    static uint64_t BatchKey(bool transparent, Layer layer, bool mirrored, uint64_t slot, uint64_t meshId) {
        return (uint64_t(transparent) << kTransparentBit) | (static_cast<uint64_t>(layer) << kLayerShift) |
               (uint64_t(mirrored) << kMirroredBit) | ((slot & kSlotMask) << kSlotShift) | (meshId & kMeshMask);
    }
    static bool KeyTransparent(uint64_t key) { return ((key >> kTransparentBit) & 1) != 0; }
    static bool KeyMirrored(uint64_t key) { return ((key >> kMirroredBit) & 1) != 0; }
    static Layer KeyLayer(uint64_t key) { return static_cast<Layer>((key >> kLayerShift) & 3); }
    static uint32_t KeySlot(uint64_t key) { return static_cast<uint32_t>((key >> kSlotShift) & kSlotMask); }
    using FxVertex = render::FxVertex;
    using UiVertex = render::UiVertex;
    struct UiCommand {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    // A piece of text of one style, for the layout.
    struct StyledRun {
        std::string_view text;
        Color color;
        bool bold = false;
        bool italic = false;
        float size = 14.f;
    };

    // A framebuffer with a colour texture and a depth buffer.
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int w = 0, h = 0;
    };
    // Where the grading uniforms sit in one program.
    struct GradeU {
        GLint filter, exposure, contrast, saturation, curves, curvesWeight;
    };

    bool ready = false;
    int width = 0, height = 0;  // the frame's size (the screen's)
    RenderStats stats;
    uint64_t frame = 0;

    // The scene's programs, one per variant (shaders::Variant): the mesh program by
    // shaders::MeshIndex, the sky's and the effects' by their grading.
    struct MeshProgram {
        GLuint id = 0;
        GLint viewProj, toLight, lightColor, ambient, camPos, fogColor, fog, ground, rim, exposure, albedo;
        GradeU grade;
        GLint lightViewProj, shadowTexel;
        GLint pointCount, pointPos, pointColor;
    };
    struct SkyProgram {
        GLuint id = 0;
        GLint invViewProj, camPos, top, horizon, toLight, lightColor, clouds;
        GradeU grade;
    };
    struct FxProgram {
        GLuint id = 0;
        GLint viewProj;
        GradeU grade;
    };
    MeshProgram meshPrograms[shaders::kMeshVariants]{};
    SkyProgram skyPrograms[shaders::kSkyVariants]{};
    FxProgram fxPrograms[shaders::kGradeVariants]{};
    GLuint uiProgram = 0;
    GLuint stretchProgram = 0;  // the smaller scene onto the frame
    struct {
        GLint screen, tex;
    } uiU{};
    // The grading this frame's scene programs do now.
    shaders::Grade GradeNow() const;
    // Builds a variant's program(s) if not built yet; false if it does not build.
    bool MakeMesh(int index);
    bool MakeGraded(int index);
    // The variant's program, built on first use; the graded ones return the index to use.
    const MeshProgram& MeshVariantProgram(int index);
    int GradedVariant(int index);
    bool MakeSky(int index);
    int SkyVariant(int index);
    // Builds one variant not built yet, if any: called once a frame after the frame.
    void WarmUp();
    static GradeU GradeLocations(GLuint program);

    // The sun's shadow map (high quality): depth from the light, sampled with comparison.
    GLuint shadowProgram = 0, shadowFbo = 0, shadowMap = 0;
    int shadowSize = 0;
    GLint shadowViewProjU = -1;
    // The effects' short lights (FxWorld) for this frame's lit passes: the strongest few,
    // picked once a frame; the main view and the cameras over it use them, pictures do not.
    struct PointLights {
        int count = 0;
        float pos[render::kPointLights][4];
        float color[render::kPointLights][3];
    } points{};
    bool pointsOn = false;
    // At most this many lights in high quality, fewer in low (each costs a term per pixel).
    static constexpr int kPointLightsLow = 2;
    void GatherLights();
    // The explosion's debris: each solid effect piece drawn as a lit, shadow-casting chip.
    std::shared_ptr<const Mesh> chipMesh;
    // The share of a piece's life at its end over which it shrinks to nothing.
    static constexpr float kDebrisShrink = 0.15f;
    Mat4 lightViewProj{1.f};
    // The shadow map's fit: how far from the eye its volume reaches (metres).
    struct {
        float reach = 0.f;
    } shadowFit;
    bool shadowOn = false;
    // The low quality's cheap light for every mesh drawn (it has no shadow map either).
    bool lowOn = false;
    // What stands on the ground this frame (world bounds of lit, opaque meshes near it): the
    // ground is darkened under each.
    struct Blob {
        Vec3 lo, hi;
    };
    std::vector<Blob> blobs;
    // How high above the ground a thing may begin and still darken it (metres): only what
    // touches it in high quality, where the shadow map does the rest; in low, what stands on
    // it up to a head's height, in place of the shadow map. Larger than this (a house) it is not a blob.
    static constexpr float kBlobReachHigh = 0.2f, kBlobReachLow = 1.9f, kBlobMaxHalf = 1.2f;

    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    std::size_t instanceCapacity = 0;
    GLuint fxVao = 0, fxVbo = 0;
    std::size_t fxCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0;
    std::size_t uiCapacity = 0;

    // The frame goes straight to the window (framebuffer 0). Only a screen of another size than
    // the window's drawable (a test that asks for a phone's size in a small window) is drawn
    // into `frameTarget`; only a scene scale below 1 draws the scene into `sceneTarget`, which
    // is then stretched onto the frame under the interface.
    Target frameTarget, sceneTarget;
    GLuint outFbo = 0;    // where this frame ends (0: the window)
    GLuint sceneFbo = 0;  // where this frame's scene is drawn
    int sceneW = 0, sceneH = 0;

    // Where the passes are kept while a trace is set (null: not kept).
    render::RenderTrace* trace = nullptr;
    std::unordered_map<GLuint, uint64_t> spriteIndex;  // sprite texture -> its place in the trace

    // This frame's grading, set on each scene program as it is used.
    PostSettings grade;
    bool gradeOn = false;

    FontAtlas font;
    GLuint fontTexture = 0;
    std::unordered_map<std::string, GLuint> sprites;

    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;  // by texture id; 0 is the white texel
    std::vector<GLuint> textureBySlot;
    std::vector<uint64_t> textureIdBySlot;  // the texture's id, for the trace
    std::vector<uint32_t> freeTextureSlots;
    // The GPU side of each render texture a camera has drawn into, by texture id.
    struct Picture {
        Target target;
        std::weak_ptr<const RenderTexture> owner;
    };
    std::unordered_map<uint64_t, Picture> pictures;
    // The textures the interface shows this frame, with the size they are shown at (pixels).
    struct Shown {
        uint64_t id;
        int w, h;
    };
    std::vector<Shown> shownTextures;
    std::vector<Camera*> cameraScratch;
    std::vector<const Camera*> overlayCameras;
    std::shared_ptr<const Mesh> groundMesh;

    ViewSource viewSource;
    PostSource postSource;
    OverlayDrawer overlay;

    // Per-frame scratch, kept to avoid allocating every frame.
    std::vector<InstanceData> instanceData;
    std::vector<InstanceData> sortedScratch;
    std::vector<Instance> instances;
    std::vector<FxVertex> fxVertices;
    std::vector<UiVertex> uiVertices;
    std::vector<UiCommand> uiCommands;
    std::vector<UiVertex> overlayVertices;  // the overlay's, painted before the scene
    std::vector<UiCommand> overlayCommands;
    std::vector<UIDrawItem> uiItems;
    std::vector<StyledRun> styled;
    // Past this size glyphs are drawn magnified (a label that large is a picture, not text).
    static constexpr int kMaxGlyphPixels = 320;
    struct LaidGlyph {
        const GlyphQuad* g;
        float x;      // pen position in pixels from the line start
        float scale;  // glyph units to pixels (1 but for sizes past the largest glyph made)
        float size;   // the run's size in pixels
        bool italic;
        Color color;
        uint32_t cp;
        int line;
    };
    std::vector<LaidGlyph> laid;
    struct LineInfo {
        float width = 0, height = 0, ascent = 0;
    };
    std::vector<LineInfo> lines;
    std::vector<float> baselineScratch;
    std::vector<ParticleSystem*> particleScratch;
    std::vector<LineRenderer*> lineScratch;
    GLuint curveTexture = 0;
    std::vector<float> curveSamples;

    bool Init();
    void Free();
    // Makes `t` w x h (colour filtered as asked, depth 24), keeping it when it already is.
    static void EnsureTarget(Target& t, int w, int h, GLint filter, const char* what);
    static void FreeTarget(Target& t);
    // Picks where this frame and its scene are drawn for a frame of w x h pixels.
    void ChooseTargets(int w, int h, float sceneScale);
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
    // The vertex buffer (position, normal) and the indices the GPU gets for a mesh.
    static void Interleave(const Mesh& mesh, std::vector<float>& vertices, std::vector<uint32_t>& indices);
    // Uploads a texture the first time it is drawn; returns its slot.
    uint32_t UploadTexture(const std::shared_ptr<const Texture>& texture);
    void PurgeMeshes();
    // The texture's picture at w x h pixels: the size of the image that shows it, in the frame's
    // pixels, so it is as sharp as the screen.
    Picture& EnsurePicture(const std::shared_ptr<RenderTexture>& texture, int w, int h);

    // Into `fbo` (of w x h pixels): clear, the ground, the meshes of the view's layers, the sky;
    // for the main view also the shadows and what stands on the ground. `gathered`: the view's
    // instances are the last ones gathered (StillScene's), not gathered again.
    void DrawScene(const RenderSettings& s, const CameraView& view, GLuint fbo, int w, int h, bool mainView,
                   bool gathered = false);

    // A still scene is kept: when everything the frame's scene, effects and overlay cameras are
    // drawn from is the same as in the frame before, the frame's picture before the interface
    // is copied aside, and while it stays the same it is copied back instead of drawn (the skin
    // offer's and the end screen's street: the whole scene's cost for one copy). What the
    // frame is drawn from, as bytes: the view, the settings, the grading, the lights, the
    // instances of the main view and of the overlay cameras, the effects' vertices.
    std::vector<uint8_t> stillBytes, lastStillBytes;
    Target keptScene;
    bool keptValid = false;  // the kept picture (or the smaller scene's target) holds the last scene
    RenderStats keptStats;   // the counts of the frame the kept picture was drawn in
    // Gathers the main view (left as the last gathered) and says whether the frame's scene is
    // drawn from what the frame before was.
    bool StillScene(const RenderSettings& s, const CameraView& view);
    // The gathered instances that can show in `view` (or cast into the shadow map, whose
    // farthest point is `shadowReach` metres from the eye).
    void AppendInstances(const CameraView& view, float shadowReach);
    // The effects' vertices that can show in `view`.
    void AppendFx(const CameraView& view);
    void KeepScene(int w, int h);
    // The kept scene back onto the frame (drawn smaller: left in its target for the stretch).
    void RestoreScene(int w, int h, bool scaled);
    // Gathers the view's mesh instances (and the ground when `ground`), sorted into batches;
    // with `standing`, also the bounds of what stands on the ground (blobs).
    void GatherMeshes(const RenderSettings& s, const CameraView& view, bool ground, bool standing = false);
    // The shadow map: fitted to the view's first shadowDistance metres, drawn from the
    // gathered instances.
    void FitShadow(const RenderSettings& s, const CameraView& view);
    void DrawShadowMap(const RenderSettings& s);
    void SetShadow(const MeshProgram& p);
    // The ground's darkening under what stands on it, as effect quads.
    void AddBlobs(const RenderSettings& s);
    // The cameras with a target texture that this frame's interface shows.
    void DrawTargetCameras(const RenderSettings& s);
    // The screen cameras that clear only the depth (a first-person arm and gun), over the scene.
    void DrawOverlayCameras(const RenderSettings& s);
    // The screen cameras over the main view, in their order, into overlayCameras.
    void FindOverlayCameras();
    void DrawMeshes(const RenderSettings& s, const CameraView& view, bool transparentPass);
    void DrawSky(const RenderSettings& s, const CameraView& view, int w, int h);
    // The lowest row of an h-row target where the sky can show in this view: under it every
    // ray meets the plain ground before the far plane (0: no such row, or no ground).
    static int SkyFromRow(const RenderSettings& s, const CameraView& view, int h);
    // Particles and lines as camera-facing quads, into fxVertices.
    void CollectFx(const CameraView& view);
    // The viewer's effects (FxWorld), appended to fxVertices.
    void CollectFxWorld(const CameraView& view, const Vec3& right, const Vec3& up);
    void DrawFx(const RenderSettings& s, const CameraView& view, bool mainView);
    // A new pass of the trace's current frame, or null while no trace is kept.
    render::RenderTrace::Pass* TracePass(render::RenderTrace::Op op);
    void TraceUniforms(render::SceneUniforms& u, const RenderSettings& s, const CameraView& view) const;
    // Where DrawScene draws, for the trace.
    render::RenderTrace::Target drawing = render::RenderTrace::Target::Frame;
    uint64_t drawingPicture = 0;
    // Sets this frame's grading on a scene program (in use); off while pictures are drawn.
    void SetGrade(const GradeU& u);
    void UploadCurves();
    // The interface's draw list, gathered before the cameras (it says which pictures are shown).
    void CollectUi();
    void DrawUi();

    // Interface helpers (screen pixels, bottom-left origin).
    void UiQuad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                float skew = 0.f);
    void UiTriangle(GLuint texture, const Vec2 p[3], const Vec2 uv[3], const Color& c);
    void UiRect(float x0, float y0, float x1, float y1, const Color& c);
    void DrawImage(const Image& image, const UIDrawItem& item);
    void DrawRawImage(const RawImage& image, const UIDrawItem& item);
    void DrawText(const Text& text, const UIDrawItem& item);
    // The widest line of a label at its own font size, unscaled (Text::PreferredWidth).
    float MeasureText(const Text& text) const;
    // Lays out and draws styled runs inside a rectangle; a zero-width rectangle does not wrap.
    void DrawRuns(float x, float y, float w, float h, TextAnchor anchor, bool wrap);
    void DrawLabel(std::string_view text, float x, float y, float w, float h, float size, const Color& c, bool bold,
                   TextAnchor anchor);
    // What is drawn over the interface (the ads), through the painter interface: painted first
    // (its opaque strips across the frame's bottom and top say which rows nothing else shows
    // in), drawn last.
    void CollectOverlay();
    void DrawOverlay();
    // The frame's rows an opaque strip of the overlay covers, from the bottom and from the top.
    int coverBottom = 0, coverTop = 0;
    // The rows [clipFrom, clipTo) of the bound target that draws reach (a scissor; none while
    // clipTo is 0): what the overlay covers is never drawn under it.
    int clipFrom = 0, clipTo = 0;
    void Clip(int from, int to);
    // Draws a picture over the whole bound target by one opaque triangle, no depth, no blend.
    void DrawStretched(GLuint texture);
    // The scene's rows that show between the strips (with the rows its stretch reads beside them).
    void SceneRows(int& from, int& to) const;
    // What the trace calls an interface texture.
    render::RenderTrace::TextureRef TextureOf(GLuint texture) const;
    // Draws the queued interface vertices into the frame.
    void FlushUi();
    void DrawStretch(int w, int h);
};

}  // namespace eng
