#pragma once
// The OpenGL renderer. It only reads the scene, and draws each frame in one pass straight into
// the window's framebuffer (the page's canvas): every visible MeshRenderer (lit, flat shaded,
// one directional light and ambient), the sky gradient and the ground, particles and lines,
// each graded as it is drawn (the post-processing volume's colour adjustments and curves are
// uniforms of the scene's shaders: greyscale while the colour-curves override is active, times
// the colour filter); then the screen cameras that clear only the depth (Camera::ClearFlags::
// Depth: the first-person arm and gun, over the scene and never cut by it); then the
// screen-overlay interface by canvas sort order, never graded; then the overlay (the ads,
// drawn through OverlayPainter by their own code).
// Before the main view, every camera with a target texture that a shown raw image displays
// draws its layers into that texture's picture (a framebuffer with depth, as large in pixels as
// the image is on screen); a texture that no shown image displays is not drawn at all.
// With sceneScale below 1 the scene (not the interface) is drawn that much smaller and
// stretched onto the frame: the page's answer to a slow GPU.
// It plugs into the frame as an engine system and needs a current GL 3.3 core context
// (Window::Open makes one).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/math/Math.h"
#include "platform/overlay/OverlayPainter.h"
#include "platform/render/RenderSettings.h"

namespace eng {

class Transform;
namespace render {
struct RenderTrace;
}

// What the camera sees: view and projection in the engine's left-handed convention (the
// camera looks along its +Z) mapped to GL clip space.
struct CameraView {
    Mat4 view{1.f};
    Mat4 projection{1.f};
    Vec3 position{0.f};
    Vec3 forward{0.f, 0.f, 1.f};
    // The camera's clear colour, used where the sky is off.
    bool hasBackground = false;
    Color background = Color::Black();
    // false: no sky, the background colour (alpha included) behind the meshes.
    bool skybox = true;
    // The object layers drawn (1 << layer); the ground counts as the default layer.
    uint32_t cullingMask = ~0u;
};

class ColorCurves;

// The colour grading of the scene: the colour adjustments, then the curves, then the filter.
struct PostSettings {
    Color colorFilter = Color::White();  // multiplied in; white = no tint
    float postExposure = 0.f;            // stops
    float contrast = 0.f;                // -100..100
    float saturation = 0.f;              // -100..100
    // Colour curves to apply (null = none), blended in by the weight.
    const ColorCurves* curves = nullptr;
    float curvesWeight = 1.f;
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int uiQuads = 0;
    int fxQuads = 0;
    // Pictures drawn for cameras with a target texture.
    int targetPictures = 0;
    // Cameras drawn over the main view (clear flags Depth).
    int overlayCameras = 0;
    // Shadow maps drawn (high quality), and things the ground was darkened under.
    int shadowMaps = 0;
    int blobs = 0;
    // 1 when the scene was not drawn but copied back from the frame before, nothing in it having
    // changed (the counts above then are those of the frame it was drawn in).
    int keptScene = 0;
};

class Renderer final : public EngineSystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders, makes the buffers and bakes the font. Needs the GL context current.
    // Logs what failed and returns false.
    bool Initialize();
    // Frees the GL objects (while the context still exists).
    void Shutdown();
    bool initialized() const;

    // Draws one frame at eng::Screen's size and presents it when a window is open.
    void Render() override;

    RenderSettings settings;
    // The scene's resolution against the screen's (0.25..1); the interface is always full size.
    float sceneScale = 1.f;

    // Where the view comes from each frame. Unset: the main camera of the scene, or a default
    // view from (0, 1.6, -6) looking along +Z when there is none.
    using ViewSource = std::function<bool(float aspect, CameraView& out)>;
    void SetViewSource(ViewSource source);
    // Where the post-processing values come from. Unset: the scene's post-processing volumes
    // (enabled ones, by priority, active overrides only).
    using PostSource = std::function<PostSettings()>;
    void SetPostSource(PostSource source);
    // What is drawn over everything after the interface, each frame (the ads: the app passes
    // sdk::DrawLiveAds). Unset: nothing.
    void SetOverlay(OverlayDrawer drawer);

    // A picture for interface images, by sprite name (RGBA8, rows from the top).
    void RegisterSprite(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba);

    const RenderStats& stats() const;
    // The framebuffer holding the last finished frame: 0, the window's, unless the screen's
    // size is not the window's (a test drawing a phone's size in a small window).
    uint32_t frameFramebuffer() const;
    // The framebuffer the last frame's scene was drawn into: the frame's own at a scene scale
    // of 1, else the smaller one stretched over it.
    uint32_t sceneFramebuffer() const;

    // While set, what each frame hands the GPU is kept in `trace` (see RenderTrace.h), with
    // the meshes and sprites uploaded before; null stops it, leaving the font's glyphs as they
    // stand in the trace that was kept. The trace must outlive its use here.
    void SetTrace(render::RenderTrace* trace);

    // A camera view from a transform (+Z forward), vertical field of view in degrees.
    static CameraView ViewFrom(const Transform& camera, float fieldOfViewDegrees, float aspect, float nearPlane = 0.1f,
                               float farPlane = 1000.f);
    static CameraView ViewFrom(Vec3 position, Quat rotation, float fieldOfViewDegrees, float aspect, float nearPlane = 0.1f,
                               float farPlane = 1000.f);

    // The renderer that is drawing, if any (one per GL context).
    static Renderer* Active();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
