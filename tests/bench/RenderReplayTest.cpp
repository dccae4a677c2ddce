// The render benchmark's floor replays a recorded trace of the renderer's work. It is only a
// floor of the same work if the replay draws what the renderer drew: the same pixels, frame by
// frame, for a scene that uses every pass (meshes lit and unlit, opaque and see-through, the
// sky, the sun's shadow map, effects and contact shadows, a flash's light, a piece of debris,
// a camera's picture shown by the interface, a camera over the scene, graded by
// curves and a filter, text and a sprite), straight to the window, with the scene drawn smaller,
// and into a frame of another size than the window. Needs a display (xvfb-run -a); skips
// without one.
#include <gtest/gtest.h>

#include "support/Windowed.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/fx/FxWorld.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTrace.h"
#include "platform/render/Renderer.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Quality.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "support/RenderReplay.h"

namespace {

using eng::render::RenderTrace;

using windowed::ReadPixels;

// A fresh engine and a hidden window of fixed size without vsync, as both draw in.
bool OpenPlainWindow() {
    eng::Engine::Reset();
    eng::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.resizable = false;
    return eng::Window::Open(o);
}

void Build(eng::Scene& s) {
    constexpr int kPreview = 8, kViewModel = 9;
    auto& mainGo = s.CreateGameObject("Main");
    mainGo.SetTag("MainCamera");
    mainGo.transform().SetPosition({0.f, 1.f, -2.f});
    mainGo.transform().SetRotation(eng::EulerDegrees(10.f, 0.f, 0.f));
    mainGo.AddComponent<eng::Camera>().cullingMask = ~((1u << kPreview) | (1u << kViewModel));
    auto box = [&](const char* name, eng::Vec3 at, eng::Color c, int layer, bool unlit = false) -> eng::GameObject& {
        auto& go = s.CreateGameObject(name);
        go.transform().SetPosition(at);
        go.transform().SetRotation(eng::EulerDegrees(0.f, 30.f, 0.f));
        go.SetLayer(layer);
        go.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{c, unlit});
        return go;
    };
    box("Red", {0.f, 0.5f, 3.f}, eng::Color(0.9f, 0.2f, 0.1f, 1.f), 0);
    box("Glass", {0.6f, 0.8f, 2.f}, eng::Color(0.2f, 0.6f, 1.f, 0.5f), 0);
    box("Mirrored", {-1.2f, 0.5f, 3.f}, eng::Color(0.3f, 0.8f, 0.3f, 1.f), 0).transform().SetLocalScale({-1.f, 1.f, 1.f});
    box("Model", {0.f, 0.f, 2.f}, eng::Color(1.f, 0.f, 1.f, 1.f), kPreview, true);
    box("Arm", {0.3f, -0.3f, 1.f}, eng::Color(0.8f, 0.7f, 0.5f, 1.f), kViewModel).transform().SetLocalScale(eng::Vec3(0.3f));
    auto& fxGo = s.CreateGameObject("Fx");
    fxGo.transform().SetPosition({-0.4f, 1.2f, 2.f});
    auto& ps = fxGo.AddComponent<eng::ParticleSystem>();
    ps.burstCount = 6;
    ps.startLifetime = 100.f;
    ps.startSizeMin = ps.startSizeMax = 0.3f;
    ps.startColor = eng::Color(1.f, 0.8f, 0.2f, 0.7f);

    auto& viewModel = s.CreateGameObject("ViewModelCamera");
    viewModel.transform().SetPosition({0.f, 0.f, 0.f});
    auto& over = viewModel.AddComponent<eng::Camera>();
    over.clearFlags = eng::Camera::ClearFlags::Depth;
    over.cullingMask = 1u << kViewModel;
    over.fieldOfView = 40.f;
    auto& previewGo = s.CreateGameObject("Preview");
    auto& preview = previewGo.AddComponent<eng::Camera>();
    preview.clearFlags = eng::Camera::ClearFlags::SolidColor;
    preview.backgroundColor = eng::Color(0.f, 0.f, 0.f, 0.f);
    preview.cullingMask = 1u << kPreview;
    preview.targetTexture = eng::RenderTexture::Make(64, 64);

    auto& volumeGo = s.CreateGameObject("Volume");
    auto profile = std::make_shared<eng::VolumeProfile>();
    auto& curves = profile->Add<eng::ColorCurves>();
    curves.hueVsSat.keys = {{0.f, 0.3f}, {1.f, 0.3f}};
    curves.master.keys = {{0.f, 0.05f}, {1.f, 0.95f}};
    profile->Add<eng::ColorAdjustments>().colorFilter = eng::Color(1.f, 0.8f, 0.8f, 1.f);
    volumeGo.AddComponent<eng::Volume>().profile = profile;

    auto& canvasGo = s.CreateGameObject("Canvas");
    canvasGo.AddComponent<eng::Canvas>();
    auto element = [&](const char* name, eng::Vec2 at, eng::Vec2 size) -> eng::GameObject& {
        auto& go = s.CreateGameObject(name, &canvasGo.transform());
        go.transform().SetPosition({at.x, at.y, 0.f});
        go.AddComponent<eng::RectTransform>(size);
        return go;
    };
    element("Picture", {420.f, 820.f}, {128.f, 128.f}).AddComponent<eng::RawImage>(preview.targetTexture);
    element("Icon", {100.f, 820.f}, {64.f, 64.f}).AddComponent<eng::Image>().sprite = eng::Sprite("checker");
    auto& label = element("Label", {270.f, 100.f}, {400.f, 80.f}).AddComponent<eng::Text>("HEADSHOT! 123");
    label.fontSize = 44;
    label.alignment = eng::TextAnchor::MiddleCenter;
}

struct Case {
    int w, h;
    float sceneScale;
    eng::Quality quality = eng::Quality::High;
};

TEST(RenderReplay, TheFloorDrawsThePixelsTheRendererDrewFromItsTrace) {
    if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    ASSERT_TRUE(OpenPlainWindow());
    eng::Renderer renderer;
    ASSERT_TRUE(renderer.Initialize());
    std::vector<uint8_t> checker(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
        const bool on = ((i % 16) / 4 + (i / 16) / 4) % 2 == 0;
        for (int k = 0; k < 3; ++k) checker[i * 4 + k] = on ? 240 : static_cast<uint8_t>(40 + k * 60);
        checker[i * 4 + 3] = 255;
    }
    renderer.RegisterSprite("checker", 16, 16, checker);
    // An opaque strip along the bottom, as a banner: the scene's passes keep out of its rows.
    renderer.SetOverlay([](eng::OverlayPainter& painter, float w, float) {
        painter.FillRect(0.f, 0.f, w, 70.f, eng::Color(0.9f, 0.9f, 0.92f, 1.f));
    });
    eng::Engine::AddSystem(&renderer);
    eng::SceneManager::RegisterScene("Replay", Build);
    eng::SceneManager::LoadScene("Replay");
    // A flash beside the red box and the arm, and a piece of debris: the lit passes' short
    // lights and the effects' solid pieces are in the trace too.
    eng::FxWorld& fx = eng::FxWorld::Get();
    fx.Clear();
    eng::FxLight* flash = fx.AddLight();
    flash->position = {0.2f, 0.6f, 2.2f};
    flash->colour = eng::Color(1.f, 0.7f, 0.4f, 1.f);
    flash->intensity = 3.f;
    flash->range = 3.f;
    flash->lifetime = 100.f;
    eng::FxParticle* piece = fx.Add();
    piece->look = eng::FxLook::Chunk;
    piece->solid = true;
    piece->position = {-0.5f, 0.3f, 2.5f};
    piece->size = piece->endSize = 0.2f;
    piece->colour = piece->endColour = eng::Color(0.6f, 0.15f, 0.1f, 1.f);
    piece->angle = 0.7f;
    piece->lifetime = 100.f;
    eng::Engine::Step();  // the meshes are uploaded before the trace starts

    // Low quality: its own mesh programs, which the floor must pick as the renderer did.
    for (const Case& c :
         {Case{540, 960, 1.f}, Case{540, 960, 0.5f}, Case{1080, 2400, 1.f}, Case{540, 960, 0.5f, eng::Quality::Low}}) {
        const bool low = c.quality == eng::Quality::Low;
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.sceneScale) +
                     (low ? " low" : " high"));
        eng::Graphics::quality = c.quality;
        eng::Screen::SetSize(c.w, c.h);
        renderer.sceneScale = c.sceneScale;
        eng::Engine::Step();
        RenderTrace trace;
        renderer.SetTrace(&trace);
        eng::Engine::Step();
        eng::Engine::Step();
        const std::vector<uint8_t> drawn = ReadPixels(renderer.frameFramebuffer(), c.w, c.h);
        renderer.SetTrace(nullptr);
        ASSERT_EQ(trace.frames.size(), 2u);
        std::set<RenderTrace::Op> ops;
        for (const RenderTrace::Pass& p : trace.frames.back().passes) ops.insert(p.op);
        // Every kind of pass is in the frame: the scaled scene's copy when scaled, the shadow map but in low.
        EXPECT_EQ(ops.size(), (c.sceneScale < 1.f ? 8u : 7u) - (low ? 1u : 0u)) << "every kind of pass is in the frame";
        for (const RenderTrace::Pass& p : trace.frames.back().passes) {
            if (p.op == RenderTrace::Op::Meshes) {
                EXPECT_EQ(p.u.low, low);
            }
        }
        EXPECT_FALSE(trace.frames.back().curves.empty());
        EXPECT_EQ(trace.sprites.size(), 1u);
        int lit = 0;
        for (const RenderTrace::Pass& p : trace.frames.back().passes) lit += p.op == RenderTrace::Op::Meshes ? p.u.pointCount : 0;
        EXPECT_GT(lit, 0) << "the flash lights the lit passes";
        int clipped = 0;
        for (const RenderTrace::Pass& p : trace.frames.back().passes) clipped += p.clipFrom > 0 ? 1 : 0;
        EXPECT_GT(clipped, 2) << "passes kept out of the strip's rows";

        bench::RenderReplay floor(trace);
        ASSERT_TRUE(floor.Init());
        floor.Draw(trace.frames.back());
        const std::vector<uint8_t> replayed = ReadPixels(floor.frameFramebuffer(), c.w, c.h);
        ASSERT_EQ(replayed.size(), drawn.size());
        int differ = 0, colourful = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4) {
            if (std::abs(drawn[i] - replayed[i]) > 1 || std::abs(drawn[i + 1] - replayed[i + 1]) > 1 ||
                std::abs(drawn[i + 2] - replayed[i + 2]) > 1)
                ++differ;
            colourful += drawn[i] != drawn[i + 1] ? 1 : 0;
        }
        EXPECT_EQ(differ, 0) << "pixels the floor drew otherwise";
        EXPECT_GT(colourful, c.w * c.h / 10) << "a picture, not a blank frame";
        floor.Free();
    }
    fx.Clear();
    eng::Graphics::quality = eng::Quality::High;
    eng::Screen::SetSize(540, 960);
    eng::Engine::RemoveSystem(&renderer);
    eng::Engine::Reset();
    renderer.Shutdown();
}

// A still scene: the renderer keeps its picture and then draws it back instead of the scene
// (drawn smaller, the scene's own target keeps it); the floor does the same work from the
// trace, and what it draws back is the picture kept.
TEST(RenderReplay, TheFloorKeepsAndDrawsBackAStillSceneAsTheRendererDid) {
    if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    ASSERT_TRUE(OpenPlainWindow());
    eng::Renderer renderer;
    ASSERT_TRUE(renderer.Initialize());
    eng::Engine::AddSystem(&renderer);
    eng::SceneManager::RegisterScene("ReplayStill", Build);
    eng::SceneManager::LoadScene("ReplayStill");
    eng::FxWorld::Get().Clear();
    eng::Screen::SetSize(540, 960);
    eng::Engine::Step();
    // Nothing moves: no particles.
    std::vector<eng::ParticleSystem*> systems;
    eng::SceneManager::ActiveScene()->FindObjectsOfType<eng::ParticleSystem>(systems);
    ASSERT_FALSE(systems.empty());
    for (eng::ParticleSystem* ps : systems) ps->gameObject().SetActive(false);
    for (const float scale : {1.f, 0.5f}) {
        SCOPED_TRACE("scene at " + std::to_string(scale));
        const bool scaled = scale < 1.f;
        renderer.sceneScale = scale;
        RenderTrace trace;
        renderer.SetTrace(&trace);
        for (int i = 0; i < 3; ++i) eng::Engine::Step();
        const std::vector<uint8_t> drawn = ReadPixels(renderer.frameFramebuffer(), 540, 960);
        renderer.SetTrace(nullptr);
        ASSERT_EQ(trace.frames.size(), 3u);
        // Passes of the frame itself (the camera's picture the interface shows is drawn each frame).
        auto has = [&](std::size_t f, RenderTrace::Op op) {
            for (const RenderTrace::Pass& p : trace.frames[f].passes)
                if (p.op == op && p.target != RenderTrace::Target::Picture) return true;
            return false;
        };
        EXPECT_TRUE(has(0, RenderTrace::Op::Meshes) && !has(0, RenderTrace::Op::Keep)) << "drawn: changed since the frame before";
        if (scaled) {
            EXPECT_TRUE(has(1, RenderTrace::Op::Restore) && !has(1, RenderTrace::Op::Meshes)) << "its target keeps it";
        } else {
            EXPECT_TRUE(has(1, RenderTrace::Op::Meshes) && has(1, RenderTrace::Op::Keep)) << "drawn and kept";
        }
        EXPECT_TRUE(has(2, RenderTrace::Op::Restore) && !has(2, RenderTrace::Op::Meshes)) << "drawn back, not drawn";
        EXPECT_TRUE(has(2, RenderTrace::Op::Ui)) << "the interface over it";

        bench::RenderReplay floor(trace);
        ASSERT_TRUE(floor.Init());
        floor.Draw(trace.frames[0]);
        floor.Draw(trace.frames[1]);
        // Whatever the frame holds now is not what the copy back gives.
        glBindFramebuffer(GL_FRAMEBUFFER, floor.frameFramebuffer());
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        floor.Draw(trace.frames[2]);
        const std::vector<uint8_t> replayed = ReadPixels(floor.frameFramebuffer(), 540, 960);
        ASSERT_EQ(replayed.size(), drawn.size());
        int differ = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4)
            differ += std::abs(drawn[i] - replayed[i]) > 1 || std::abs(drawn[i + 1] - replayed[i + 1]) > 1 ||
                              std::abs(drawn[i + 2] - replayed[i + 2]) > 1
                          ? 1
                          : 0;
        EXPECT_EQ(differ, 0) << "pixels the floor drew otherwise";
        floor.Free();
    }
    renderer.sceneScale = 1.f;
    eng::Engine::RemoveSystem(&renderer);
    eng::Engine::Reset();
    renderer.Shutdown();
}

}  // namespace
