// The renderer and the window against a real GL context. These need a display: under a
// desktop session they use it, elsewhere run them through a virtual one (xvfb-run -a).
// Without any display they skip.
#include <gtest/gtest.h>

#include "support/Windowed.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/fx/FxWorld.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/gl/GL.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTrace.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Quality.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/AdsFake.h"
#include "platform/sdk/AdsView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"

#include <SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// Leaks kept by the GL driver and the X client library are ignored by the suppressions that
// every test executable carries (tests/support/sanitizer_defaults.cc).

namespace {

eng::Color Pixel(int x, int y) {
    eng::Color c;
    EXPECT_TRUE(eng::Window::ReadPixel(x, y, c)) << "pixel " << x << "," << y;
    return c;
}

constexpr float kTol = 3.f / 255.f;

struct RenderTest : ::testing::Test {
    eng::Renderer renderer;

    void SetUp() override {
        if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        eng::Engine::Reset();
        eng::Screen::SetSize(540, 960);
        eng::WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        o.resizable = false;
        ASSERT_TRUE(eng::Window::Open(o));
        ASSERT_EQ(eng::Screen::width, 540);
        ASSERT_EQ(eng::Screen::height, 960);
        ASSERT_TRUE(renderer.Initialize());
        eng::Engine::AddSystem(&renderer);
        // The camera at the origin looking along +Z; the ground out of the way.
        renderer.SetViewSource([](float aspect, eng::CameraView& v) {
            v = eng::Renderer::ViewFrom(eng::Vec3(0.f), eng::Quat(1.f, 0.f, 0.f, 0.f), 60.f, aspect);
            return true;
        });
        renderer.settings.groundHeight = -50.f;
    }
    void TearDown() override {
        eng::Engine::RemoveSystem(&renderer);
        eng::Engine::Reset();
        renderer.Shutdown();
        // The window stays open for the rest of the process: closing it unloads the GL driver,
        // and the leak checker could then no longer tell the driver's own allocations apart.
    }

    // A red box 3 m ahead, a green image at (100, 800), a label near the bottom.
    void BuildScene() {
        eng::SceneManager::RegisterScene("Render", [this](eng::Scene& s) {
            auto& box = s.CreateGameObject("Box");
            box.transform().SetPosition({0.f, 0.f, 3.f});
            eng::Material red;
            red.color = eng::Color::Red();
            boxRenderer = &box.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), red);

            auto& canvasGo = s.CreateGameObject("Canvas");
            canvasGo.AddComponent<eng::Canvas>();
            auto& imgGo = s.CreateGameObject("Image", &canvasGo.transform());
            imgGo.transform().SetPosition({100.f, 800.f, 0.f});
            imgGo.AddComponent<eng::RectTransform>(eng::Vec2(80.f, 40.f));
            image = &imgGo.AddComponent<eng::Image>();
            image->color = eng::Color(0.f, 1.f, 0.f, 1.f);

            auto& labelGo = s.CreateGameObject("Label", &canvasGo.transform());
            labelGo.transform().SetPosition({270.f, 100.f, 0.f});
            labelGo.AddComponent<eng::RectTransform>(eng::Vec2(400.f, 80.f));
            label = &labelGo.AddComponent<eng::Text>("HEADSHOT!");
            label->fontSize = 48;
            label->alignment = eng::TextAnchor::MiddleCenter;
            label->color = eng::Color(1.f, 1.f, 1.f, 1.f);
        });
        eng::SceneManager::LoadScene("Render");
    }

    // Pixels in a rectangle whose colour is near `c`.
    static int CountNear(int x0, int y0, int x1, int y1, eng::Color c, float tol) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                const uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                if (std::abs(p[0] / 255.f - c.r) <= tol && std::abs(p[1] / 255.f - c.g) <= tol &&
                    std::abs(p[2] / 255.f - c.b) <= tol)
                    ++n;
            }
        return n;
    }

    eng::MeshRenderer* boxRenderer = nullptr;
    eng::Image* image = nullptr;
    eng::Text* label = nullptr;
};

TEST_F(RenderTest, LitBoxAtTheCentreUiImageAtItsPlaceAndSkyElsewhere) {
    BuildScene();
    eng::Engine::Step();

    // The face towards the camera (normal -Z) lit by the sun, the sky's fill and the rim.
    const auto& s = renderer.settings;
    const eng::Color expected = s.Shade(eng::Color::Red(), {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f});
    ASSERT_GT(expected.r, 0.3f);
    const eng::Color centre = Pixel(270, 480);
    EXPECT_NEAR(centre.r, expected.r, kTol);
    EXPECT_NEAR(centre.g, 0.f, kTol);
    EXPECT_NEAR(centre.b, 0.f, kTol);

    const eng::Color ui = Pixel(100, 800);
    EXPECT_NEAR(ui.r, 0.f, kTol);
    EXPECT_NEAR(ui.g, 1.f, kTol);
    EXPECT_NEAR(ui.b, 0.f, kTol);
    // The image covers 80 x 40 around its position and no more.
    EXPECT_EQ(CountNear(40, 760, 160, 840, {0.f, 1.f, 0.f}, kTol), 80 * 40);

    // Above the box: the sky, bluer than it is red.
    const eng::Color sky = Pixel(270, 900);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(sky.b, 0.5f);
}

// A scene where nothing moved since the frame before is copied back from that frame instead of
// drawn again, the interface still drawn over it each frame; any change to what the scene is
// drawn from draws it again, and what cannot show (a thing behind the eye) does not count.
TEST_F(RenderTest, AStillSceneIsCopiedBackUntilSomethingItIsDrawnFromChanges) {
    BuildScene();
    renderer.settings.groundHeight = -1.f;  // the ground in view, and the box's shadow on it
    auto& behind = eng::SceneManager::ActiveScene()->CreateGameObject("Behind");
    behind.transform().SetPosition({0.f, 0.f, -400.f});
    behind.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox());
    eng::FxWorld& fx = eng::FxWorld::Get();
    fx.Clear();
    auto read = [] {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        return px;
    };
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 0) << "a first frame is drawn";
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 0) << "the same as the one before: drawn, and kept";
    const std::vector<uint8_t> drawn = read();
    const eng::RenderStats drawnStats = renderer.stats();
    eng::Engine::Step();
    ASSERT_EQ(renderer.stats().keptScene, 1) << "still: copied back";
    EXPECT_TRUE(read() == drawn) << "the same picture to the byte";
    EXPECT_EQ(renderer.stats().meshInstances, drawnStats.meshInstances);
    EXPECT_EQ(renderer.stats().shadowMaps, drawnStats.shadowMaps);
    EXPECT_LT(renderer.stats().drawCalls, drawnStats.drawCalls);

    // The interface is not part of it: drawn over the kept scene each frame.
    image->color = eng::Color(0.f, 0.f, 1.f, 1.f);
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 1);
    EXPECT_NEAR(Pixel(100, 800).b, 1.f, kTol);
    EXPECT_NEAR(Pixel(100, 800).g, 0.f, kTol);
    image->color = eng::Color(0.f, 1.f, 0.f, 1.f);
    // Moving what is behind the eye, too far to cast a shadow into view, changes nothing that
    // shows: still kept.
    behind.transform().SetPosition({0.5f, 0.f, -400.f});
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 1) << "behind the eye";
    EXPECT_TRUE(read() == drawn);

    eng::Transform& box = boxRenderer->transform();
    eng::CameraView moved;
    struct Change {
        const char* what;
        std::function<void()> make, undo;
    };
    const Change changes[] = {
        {"the box moved",
         [&] {
             box.SetPosition({0.2f, 0.f, 3.f});
         },
         [&] {
             box.SetPosition({0.f, 0.f, 3.f});
         }},
        {"the box's colour", [&] { boxRenderer->material.color = eng::Color(0.f, 0.f, 1.f, 1.f); },
         [&] { boxRenderer->material.color = eng::Color::Red(); }},
        {"the sun", [&] { renderer.settings.lightIntensity = 0.5f; }, [&] { renderer.settings.lightIntensity = 1.7f; }},
        {"a flash",
         [&] {
             eng::FxLight* flash = fx.AddLight();
             flash->position = {0.f, 0.f, 1.8f};
             flash->colour = eng::Color(1.f, 0.7f, 0.4f, 1.f);
             flash->intensity = 3.f;
             flash->lifetime = 100.f;
         },
         [&] { fx.Clear(); }},
        {"a spark",
         [&] {
             eng::FxParticle* spark = fx.Add();
             spark->look = eng::FxLook::Glow;
             spark->position = {0.f, 0.f, 2.f};
             spark->size = spark->endSize = 0.3f;
             spark->colour = spark->endColour = eng::Color(1.f, 1.f, 0.f, 1.f);
             spark->lifetime = 100.f;
         },
         [&] { fx.Clear(); }},
        {"the grading",
         [&] {
             renderer.SetPostSource([] {
                 eng::PostSettings p;
                 p.colorFilter = eng::Color(0.5f, 1.f, 1.f, 1.f);
                 return p;
             });
         },
         [&] { renderer.SetPostSource({}); }},
        {"the view",
         [&] {
             renderer.SetViewSource([](float aspect, eng::CameraView& v) {
                 v = eng::Renderer::ViewFrom(eng::Vec3(0.3f, 0.f, 0.f), eng::Quat(1.f, 0.f, 0.f, 0.f), 60.f, aspect);
                 return true;
             });
         },
         [&] {
             renderer.SetViewSource([](float aspect, eng::CameraView& v) {
                 v = eng::Renderer::ViewFrom(eng::Vec3(0.f), eng::Quat(1.f, 0.f, 0.f, 0.f), 60.f, aspect);
                 return true;
             });
         }},
        {"the quality", [&] { eng::Graphics::quality = eng::Quality::Low; },
         [&] { eng::Graphics::quality = eng::Quality::High; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        eng::Engine::Step();
        EXPECT_EQ(renderer.stats().keptScene, 0) << "drawn again";
        EXPECT_FALSE(read() == drawn) << "and it shows";
        c.undo();
        for (int i = 0; i < 3; ++i) eng::Engine::Step();
        EXPECT_EQ(renderer.stats().keptScene, 1) << "still again";
        EXPECT_TRUE(read() == drawn) << "as it was";
    }

    // Drawn smaller and stretched, the scene's own target keeps it: still from the next frame.
    renderer.sceneScale = 0.5f;
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 0) << "drawn at the new scale";
    const std::vector<uint8_t> small = read();
    EXPECT_FALSE(small == drawn);
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 1);
    EXPECT_TRUE(read() == small);
    box.SetPosition({0.2f, 0.f, 3.f});
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().keptScene, 0);
    EXPECT_FALSE(read() == small);
    renderer.sceneScale = 1.f;
}

TEST_F(RenderTest, TextLabelDrawsInsideItsRectangle) {
    BuildScene();
    eng::Engine::Step();
    const eng::Color white{1.f, 1.f, 1.f};
    const int inside = CountNear(70, 60, 470, 140, white, 0.02f);
    EXPECT_GT(inside, 400) << "the label's glyphs";
    // Nothing white elsewhere in the lower part of the screen.
    EXPECT_EQ(CountNear(0, 0, 540, 300, white, 0.02f), inside);

    // Hidden label: no glyphs at all.
    label->SetEnabled(false);
    eng::Engine::Step();
    EXPECT_EQ(CountNear(70, 60, 470, 140, white, 0.02f), 0);
}

TEST_F(RenderTest, TextLabelScalesWithItsElementAndVanishesAtScaleZero) {
    BuildScene();
    // Under a parent that an animation scales, as a button's caption sits under its button.
    eng::Transform* parent = label->transform().parent();
    auto& button = eng::SceneManager::ActiveScene()->CreateGameObject("Button", parent);
    button.transform().SetPosition({270.f, 100.f, 0.f});
    label->transform().SetParent(&button.transform(), true);
    // The width of the white ink in the lower part of the screen, in pixels (0 without any).
    auto inkWidth = [] {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        int left = w, right = -1;
        for (int y = 0; y < std::min(300, h); ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                if (p[0] > 250 && p[1] > 250 && p[2] > 250) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return right < left ? 0 : right - left + 1;
    };
    eng::Engine::Step();
    const int full = inkWidth();
    ASSERT_GT(full, 150);

    button.transform().SetLocalScale(eng::Vec3(0.5f));
    eng::Engine::Step();
    EXPECT_NEAR(inkWidth(), full / 2, full / 10) << "half the size with its element";

    button.transform().SetLocalScale(eng::Vec3(0.f));
    eng::Engine::Step();
    EXPECT_EQ(inkWidth(), 0) << "a caption shrunk to nothing is not drawn";
}

TEST_F(RenderTest, VolumeGreyscaleAndColourFilterChangeTheSceneButNotTheInterface) {
    BuildScene();
    eng::Engine::Step();
    const eng::Color lit = Pixel(270, 480);

    // The game's kind of profile: curves that take the saturation away, off until asked for.
    auto profile = std::make_shared<eng::VolumeProfile>();
    auto& curves = profile->Add<eng::ColorCurves>();
    curves.hueVsSat.keys = {{0.f, 0.f}, {1.f, 0.f}};
    curves.active = false;
    auto& adjust = profile->Add<eng::ColorAdjustments>();
    auto& volumeGo = eng::SceneManager::ActiveScene()->CreateGameObject("Volume");
    volumeGo.AddComponent<eng::Volume>().profile = profile;
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, lit.r, kTol);
    EXPECT_NEAR(Pixel(270, 480).g, 0.f, kTol);

    curves.active = true;
    eng::Engine::Step();
    const eng::Color grey = Pixel(270, 480);
    const eng::Color want = curves.Apply(lit);
    EXPECT_NEAR(want.r, want.g, 1e-5f);  // the profile really is grey
    EXPECT_NEAR(grey.r, want.r, kTol);
    EXPECT_NEAR(grey.g, want.g, kTol);
    EXPECT_NEAR(grey.b, want.b, kTol);
    // The interface is drawn after the post pass and keeps its colour.
    const eng::Color ui = Pixel(100, 800);
    EXPECT_NEAR(ui.g, 1.f, kTol);
    EXPECT_NEAR(ui.r, 0.f, kTol);

    // A filter multiplies the picture: half-red on red halves it, blue on red is black.
    curves.active = false;
    adjust.colorFilter = eng::Color(0.5f, 1.f, 1.f, 1.f);
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, lit.r * 0.5f, kTol);
    adjust.colorFilter = eng::Color(0.f, 0.f, 1.f, 1.f);
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, 0.f, kTol);
    // The filter tints after the curves: a red flash stays red over the grey picture.
    curves.active = true;
    adjust.colorFilter = eng::Color(1.f, 0.35f, 0.35f, 1.f);
    eng::Engine::Step();
    const eng::Color tinted = Pixel(270, 480);
    EXPECT_NEAR(tinted.r, want.r, kTol);
    EXPECT_NEAR(tinted.g, want.g * 0.35f, kTol);
    EXPECT_GT(tinted.r - tinted.g, 0.1f);
    curves.active = false;
    // An inactive override or a disabled volume changes nothing.
    adjust.active = false;
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, lit.r, kTol);
    adjust.active = true;
    volumeGo.GetComponent<eng::Volume>()->SetEnabled(false);
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, lit.r, kTol);
}

TEST_F(RenderTest, TheMainCameraGivesTheViewAndItsBackground) {
    BuildScene();
    renderer.SetViewSource({});
    // From the side: the camera at x = -3 looking along +X sees the box at the centre.
    auto& camGo = eng::SceneManager::ActiveScene()->CreateGameObject("Camera");
    camGo.SetTag("MainCamera");
    camGo.transform().SetPosition({-3.f, 0.f, 3.f});
    camGo.transform().SetRotation(eng::EulerDegrees(0.f, 90.f, 0.f));
    auto& cam = camGo.AddComponent<eng::Camera>();
    cam.backgroundColor = eng::Color(0.f, 0.f, 1.f, 1.f);
    renderer.settings.drawSky = false;
    eng::Engine::Step();
    const auto& s = renderer.settings;
    const eng::Color expected = s.Shade(eng::Color::Red(), {-1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f});
    EXPECT_NEAR(Pixel(270, 480).r, expected.r, kTol);
    // The box is 1 m at 3 m: well inside the middle; the corner shows the background.
    const eng::Color corner = Pixel(5, 950);
    EXPECT_NEAR(corner.r, 0.f, kTol);
    EXPECT_NEAR(corner.b, 1.f, kTol);
}

TEST_F(RenderTest, ParticlesAndLinesDrawInTheWorld) {
    BuildScene();
    boxRenderer->gameObject().SetActive(false);
    renderer.settings.drawSky = false;
    renderer.settings.background = eng::Color::Black();
    auto& fxGo = eng::SceneManager::ActiveScene()->CreateGameObject("Fx");
    auto& line = fxGo.AddComponent<eng::LineRenderer>();
    line.SetPositions({{-1.f, -1.f, 4.f}, {1.f, -1.f, 4.f}});
    line.startWidth = line.endWidth = 0.1f;
    line.startColor = line.endColor = eng::Color(0.f, 1.f, 0.f, 1.f);
    auto& ps = fxGo.AddComponent<eng::ParticleSystem>();
    ps.playOnAwake = false;
    ps.burstCount = 1;
    ps.startSpeedMin = ps.startSpeedMax = 0.f;
    ps.startSizeMin = ps.startSizeMax = 0.5f;
    ps.startLifetime = 100.f;
    ps.startColor = eng::Color(1.f, 1.f, 0.f, 1.f);
    fxGo.transform().SetPosition({0.f, 0.f, 4.f});
    ps.Stop(true);  // it played once already when it was added
    ps.Play();
    eng::Engine::Step();

    // y = -1 at 4 m under a 60 degree view: 480 - 480 * (1/4) / tan(30) = 272.
    const float yLine = 480.f - 480.f * (0.25f / std::tan(glm::radians(30.f)));
    const eng::Color l = Pixel(270, static_cast<int>(yLine));
    EXPECT_NEAR(l.g, 1.f, kTol);
    EXPECT_NEAR(l.r, 0.f, kTol);
    // The particle is a round yellow dot at the centre, with empty corners.
    ASSERT_EQ(ps.particleCount(), 1);
    const eng::Color p = Pixel(270, 480);
    EXPECT_NEAR(p.r, 1.f, kTol);
    EXPECT_NEAR(p.g, 1.f, kTol);
    EXPECT_EQ(renderer.stats().fxQuads, 2);

    ps.Stop(true);
    line.SetEnabled(false);
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().fxQuads, 0);
    EXPECT_NEAR(Pixel(270, 480).r, 0.f, kTol);
}

TEST_F(RenderTest, HiddenRendererAndPanelOpacity) {
    BuildScene();
    // An inactive box is not drawn: the sky shows through.
    boxRenderer->gameObject().SetActive(false);
    auto& group = image->gameObject().AddComponent<eng::CanvasGroup>(0.5f);
    eng::Engine::Step();
    const eng::Color centre = Pixel(270, 480);
    EXPECT_GT(centre.b, centre.r);

    // Half opacity mixes the green with what is behind it.
    const eng::Color behind = Pixel(100, 700);  // sky near the image, same height band
    const eng::Color mixed = Pixel(100, 800);
    EXPECT_NEAR(mixed.g, 0.5f + behind.g * 0.5f, 0.05f);
    EXPECT_NEAR(mixed.r, behind.r * 0.5f, 0.05f);
    group.alpha = 0.f;
    eng::Engine::Step();
    const eng::Color gone = Pixel(100, 800);
    EXPECT_NEAR(gone.r, Pixel(100, 801).r, kTol);
    EXPECT_LT(gone.g, 0.99f);
}

TEST_F(RenderTest, FilledImagesShowOnlyTheirFraction) {
    BuildScene();
    image->type = eng::Image::Type::Filled;
    image->fillMethod = eng::Image::FillMethod::Horizontal;
    image->fillOrigin = 0;
    image->SetFillAmount(0.5f);
    eng::Engine::Step();
    // The image spans x 60..140; the left half shows.
    EXPECT_EQ(CountNear(40, 760, 160, 840, {0.f, 1.f, 0.f}, kTol), 40 * 40);
    EXPECT_NEAR(Pixel(70, 800).g, 1.f, kTol);
    EXPECT_LT(Pixel(130, 800).g, 0.99f);

    // Radial 360 from the bottom, a quarter clockwise: the lower-left quarter of the square
    // around the centre (sweeping from straight down towards the left).
    image->fillMethod = eng::Image::FillMethod::Radial360;
    image->fillClockwise = true;
    image->SetFillAmount(0.25f);
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(70, 790).g, 1.f, kTol);  // lower left
    EXPECT_LT(Pixel(130, 790).g, 0.99f);       // lower right
    EXPECT_LT(Pixel(70, 810).g, 0.99f);        // upper left
    const int quarter = CountNear(40, 760, 160, 840, {0.f, 1.f, 0.f}, kTol);
    EXPECT_NEAR(quarter, 80 * 40 / 4, 80);

    image->SetFillAmount(0.f);
    eng::Engine::Step();
    EXPECT_EQ(CountNear(40, 760, 160, 840, {0.f, 1.f, 0.f}, kTol), 0);
}

// A camera with a target texture draws only its layers into a picture that a raw image shows,
// see-through where it has nothing; the main camera leaves that layer out; and the picture
// is drawn only in frames where an image shows it.
TEST_F(RenderTest, TargetCameraDrawsItsLayerIntoThePictureARawImageShows) {
    constexpr int kPreview = 8;
    BuildScene();  // the red box 3 m ahead, on the default layer
    renderer.SetViewSource({});
    renderer.settings.drawSky = false;
    eng::Scene& scene = *eng::SceneManager::ActiveScene();
    auto& mainGo = scene.CreateGameObject("Main");
    mainGo.SetTag("MainCamera");
    auto& main = mainGo.AddComponent<eng::Camera>();
    main.fieldOfView = 60.f;
    main.backgroundColor = eng::Color(0.f, 0.f, 1.f, 1.f);
    main.cullingMask = ~(1u << kPreview);
    // A small magenta box in front of the red one, seen only by the preview camera.
    auto& modelGo = scene.CreateGameObject("Model");
    modelGo.SetLayer(kPreview);
    modelGo.transform().SetPosition({0.f, 0.f, 2.f});
    modelGo.transform().SetLocalScale(eng::Vec3(0.3f));
    modelGo.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{eng::Color(1.f, 0.f, 1.f, 1.f), true});
    auto& previewGo = scene.CreateGameObject("Preview");
    auto& preview = previewGo.AddComponent<eng::Camera>();
    preview.fieldOfView = 60.f;
    preview.clearFlags = eng::Camera::ClearFlags::SolidColor;
    preview.backgroundColor = eng::Color(0.f, 0.f, 0.f, 0.f);
    preview.cullingMask = 1u << kPreview;
    preview.targetTexture = eng::RenderTexture::Make(64, 64);
    EXPECT_FLOAT_EQ(preview.aspect(), 1.f) << "the picture's shape, not the screen's";
    EXPECT_EQ(eng::Camera::main(), &main);
    // Shown at twice its size, centred on (420, 820), over the main view's background.
    auto& canvasGo = scene.CreateGameObject("PictureCanvas");
    canvasGo.AddComponent<eng::Canvas>();
    auto& pictureGo = scene.CreateGameObject("Picture", &canvasGo.transform());
    pictureGo.transform().SetPosition({420.f, 820.f, 0.f});
    pictureGo.AddComponent<eng::RectTransform>(eng::Vec2(128.f, 128.f));
    auto& picture = pictureGo.AddComponent<eng::RawImage>(preview.targetTexture);
    eng::Engine::Step();

    EXPECT_EQ(renderer.stats().targetPictures, 1);
    // The main view: the red box at the centre, no magenta in front of it.
    const eng::Color centre = Pixel(270, 480);
    EXPECT_GT(centre.r, 0.5f);
    EXPECT_NEAR(centre.b, 0.f, kTol);
    // The picture: magenta in the middle; beside it, where the red box would be, see-through
    // to the main view's blue background.
    const eng::Color model = Pixel(420, 820);
    EXPECT_NEAR(model.r, 1.f, kTol);
    EXPECT_NEAR(model.g, 0.f, kTol);
    EXPECT_NEAR(model.b, 1.f, kTol);
    // 0.4 m right of the middle at 3 m: u = 0.5 + 0.4 / (2 x 3 tan 30) = 0.615 of 128 px.
    const eng::Color beside = Pixel(356 + 79, 820);
    EXPECT_NEAR(beside.r, 0.f, kTol) << "the default layer stays out of the picture";
    EXPECT_NEAR(beside.b, 1.f, kTol);
    EXPECT_EQ(CountNear(0, 0, 540, 960, {1.f, 0.f, 1.f}, kTol), CountNear(356, 756, 484, 884, {1.f, 0.f, 1.f}, kTol))
        << "magenta only inside the picture";

    // No image shows the picture: the camera is not drawn at all (and leaves no trace).
    const int withPicture = renderer.stats().drawCalls;
    picture.SetEnabled(false);
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().targetPictures, 0);
    EXPECT_LT(renderer.stats().drawCalls, withPicture);
    EXPECT_EQ(CountNear(0, 0, 540, 960, {1.f, 0.f, 1.f}, kTol), 0);
    // A camera that is switched off draws nothing either, shown or not.
    picture.SetEnabled(true);
    preview.SetEnabled(false);
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().targetPictures, 0);
}

// A screen camera that clears only the depth draws its own layer over the finished scene, with
// its own field of view: a model inside a wall of the scene still shows whole, at the size its
// own projection gives it; the main camera leaves that layer out.
TEST_F(RenderTest, DepthOnlyCameraDrawsItsLayerOverTheSceneThroughItsOwnProjection) {
    constexpr int kViewModel = 9;
    BuildScene();  // the red box 3 m ahead
    renderer.SetViewSource({});
    renderer.settings.drawSky = false;
    eng::Scene& scene = *eng::SceneManager::ActiveScene();
    auto& mainGo = scene.CreateGameObject("Main");
    mainGo.SetTag("MainCamera");
    auto& main = mainGo.AddComponent<eng::Camera>();
    main.backgroundColor = eng::Color(0.f, 0.f, 1.f, 1.f);
    main.cullingMask = ~(1u << kViewModel);
    // A magenta box 0.4 m wide, 3.2 m ahead: its middle lies inside the red box of the scene.
    auto& modelGo = scene.CreateGameObject("Model");
    modelGo.SetLayer(kViewModel);
    modelGo.transform().SetPosition({0.f, 0.f, 3.2f});
    modelGo.transform().SetLocalScale(eng::Vec3(0.4f));
    modelGo.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{eng::Color(1.f, 0.f, 1.f, 1.f), true});
    const eng::Color magenta(1.f, 0.f, 1.f);
    eng::Engine::Step();
    EXPECT_EQ(CountNear(0, 0, 540, 960, magenta, kTol), 0) << "the main camera leaves the layer out";
    EXPECT_EQ(renderer.stats().overlayCameras, 0);

    auto& overGo = scene.CreateGameObject("ViewModelCamera");
    auto& over = overGo.AddComponent<eng::Camera>();
    over.clearFlags = eng::Camera::ClearFlags::Depth;
    over.cullingMask = 1u << kViewModel;
    over.depth = 1.f;
    over.fieldOfView = 30.f;
    eng::Engine::Step();
    EXPECT_EQ(renderer.stats().overlayCameras, 1);
    // Its front face (0.4 m at 3.0 m) through 30 degrees: 0.4 / (2 x 3 tan 15) of 960 px high.
    const float side = 960.f * 0.4f / (2.f * 3.f * std::tan(glm::radians(15.f)));
    const int seen = CountNear(0, 0, 540, 960, magenta, kTol);
    EXPECT_NEAR(seen, side * side, side * 8.f) << "whole, though the scene's box covers its middle";
    EXPECT_NEAR(Pixel(270, 480).r, 1.f, kTol);
    EXPECT_NEAR(Pixel(270, 480).b, 1.f, kTol);
    // Around it the scene as before: the red box, then the background.
    EXPECT_GT(Pixel(270 + static_cast<int>(side * 0.5f) + 20, 480).r, 0.3f);
    EXPECT_NEAR(Pixel(270 + static_cast<int>(side * 0.5f) + 20, 480).b, 0.f, kTol);

    over.SetEnabled(false);
    eng::Engine::Step();
    EXPECT_EQ(CountNear(0, 0, 540, 960, magenta, kTol), 0);
    EXPECT_EQ(renderer.stats().overlayCameras, 0);
}

TEST_F(RenderTest, ScreenshotIsThePictureTheRightWayUp) {
    BuildScene();
    eng::Engine::Step();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(eng::Window::SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // The green image sits at y = 800 from the bottom, row 959 - 800 from the top of the file.
    const unsigned char* p = data + (static_cast<std::size_t>(h - 1 - 800) * w + 100) * 4;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    stbi_image_free(data);
    std::filesystem::remove(path);

    eng::LogCapture log;
    EXPECT_FALSE(eng::Window::SaveScreenshot("/nonexistent-dir/x.png"));
    EXPECT_TRUE(log.ContainsSubstring("Screenshot: cannot write"));
}

// A checker of 2 x 2 texels on the box's face, unlit so that the texels show as they are: the
// four quarters of the face alternate, and at a tiling of 2 each quarter holds a whole checker.
// The texture splits the box's batch from an untextured twin.
TEST_F(RenderTest, ATexturedMaterialShowsItsPictureRepeatedByItsTiling) {
    const std::vector<uint8_t> checker = {255, 255, 255, 255, 20, 20, 20, 255, 20, 20, 20, 255, 255, 255, 255, 255};
    const auto texture = eng::Texture::Make(2, 2, checker);
    eng::MeshRenderer* box = nullptr;
    eng::SceneManager::RegisterScene("Textured", [&](eng::Scene& s) {
        auto& go = s.CreateGameObject("Box");
        go.transform().SetPosition({0.f, 0.f, 2.f});
        eng::Material m{eng::Color::White(), true};
        m.albedo = texture;
        box = &go.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), m);
        s.CreateGameObject("Twin")
            .AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox())
            .transform()
            .SetPosition({0.f, 0.f, -5.f});
    });
    eng::SceneManager::LoadScene("Textured");
    eng::Engine::Step();
    // The shadow map's two batches (the ground casts none), then the ground, the box with and
    // without the texture, the sky.
    EXPECT_EQ(renderer.stats().drawCalls, 2 + 1 + 2 + 1) << "the texture makes a batch of its own";
    // 1.5 m from the eye at a field of view of 60 degrees: about 554 px a metre, the face 554 px
    // wide; texels are read at their centres, a quarter of the face apart at a tiling of 1
    // (138 px from the middle), an eighth at 2 (69 px and 207 px).
    const int cx = 270, cy = 480, q = 69;
    auto bright = [](eng::Color c) { return c.r > 0.8f; };
    auto dark = [](eng::Color c) { return c.r < 0.2f; };
    auto at = [&](int dx, int dy) { return bright(Pixel(cx + dx, cy + dy)); };
    const eng::Color tl = Pixel(cx - 2 * q, cy + 2 * q), tr = Pixel(cx + 2 * q, cy + 2 * q);
    EXPECT_TRUE((bright(tl) || dark(tl)) && (bright(tr) || dark(tr))) << "texels as they are: " << tl.r << " " << tr.r;
    EXPECT_NE(at(-2 * q, 2 * q), at(2 * q, 2 * q));
    EXPECT_EQ(at(-2 * q, 2 * q), at(2 * q, -2 * q));
    EXPECT_EQ(at(2 * q, 2 * q), at(-2 * q, -2 * q));

    box->material.tiling = 2.f;
    eng::Engine::Step();
    EXPECT_NE(at(-q, q), at(-3 * q, q));
    EXPECT_EQ(at(-q, q), at(-3 * q, 3 * q));
    EXPECT_NE(at(-q, q), at(q, q));
}

TEST_F(RenderTest, MeshesAreUploadedOnceAndBatchedByMesh) {
    eng::SceneManager::RegisterScene("Many", [](eng::Scene& s) {
        for (int i = 0; i < 50; ++i) {
            auto& go = s.CreateGameObject("B" + std::to_string(i));
            go.transform().SetPosition({static_cast<float>(i % 10) - 5.f, static_cast<float>(i / 10) - 2.f, 12.f});
            go.AddComponent<eng::MeshRenderer>(i % 2 ? eng::Mesh::UnitBox() : eng::Mesh::UnitSphere());
        }
    });
    eng::SceneManager::LoadScene("Many");
    eng::Engine::Step();
    // The shadow map's two batches (the ground casts none), then ground, two mesh batches, sky;
    // no interface.
    EXPECT_EQ(renderer.stats().meshInstances, 51);
    EXPECT_EQ(renderer.stats().drawCalls, 2 + 1 + 2 + 1);
}

// What lies flat on the ground (the street's sand) is left out of the shadow map, which it would
// only fill; what stands on the ground, and the same mesh lifted off it, casts.
TEST_F(RenderTest, OnlyWhatRisesOffTheGroundIsDrawnIntoTheShadowMap) {
    renderer.settings.groundHeight = 0.f;
    const eng::Vec3 eye(0.f, 3.f, -2.f);
    renderer.SetViewSource([&](float aspect, eng::CameraView& v) {
        v = eng::Renderer::ViewFrom(eye, eng::EulerDegrees(30.f, 0.f, 0.f), 60.f, aspect);
        return true;
    });
    eng::Transform* slab = nullptr;
    eng::SceneManager::RegisterScene("Flat", [&](eng::Scene& s) {
        // A sheet of sand 1 cm thick on the ground, and a crate standing beside it: one mesh.
        auto& sheet = s.CreateGameObject("Sand");
        sheet.transform().SetPosition({0.f, 0.f, 5.f});
        sheet.transform().SetLocalScale({6.f, 0.01f, 6.f});
        sheet.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox());
        slab = &sheet.transform();
        auto& crate = s.CreateGameObject("Crate");
        crate.transform().SetPosition({1.5f, 0.5f, 4.f});
        crate.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox());
    });
    eng::SceneManager::LoadScene("Flat");
    // The instances the shadow pass drew, and the instances the meshes' passes drew.
    auto casters = [&](int& drawn) {
        eng::render::RenderTrace trace;
        renderer.SetTrace(&trace);
        eng::Engine::Step();
        renderer.SetTrace(nullptr);
        int cast = 0;
        drawn = 0;
        for (const auto& pass : trace.frames.back().passes)
            for (const auto& b : pass.batches)
                (pass.op == eng::render::RenderTrace::Op::Shadow ? cast : drawn) += static_cast<int>(b.count);
        return cast;
    };
    int drawn = 0;
    EXPECT_EQ(casters(drawn), 1) << "the crate; not the sand on the ground";
    EXPECT_EQ(drawn, 3) << "the ground, the sand and the crate are all drawn";
    slab->SetPosition({0.f, 0.1f, 5.f});
    EXPECT_EQ(casters(drawn), 2) << "a sheet a few centimetres up casts";
    EXPECT_EQ(drawn, 3);
}

// The plain ground and what lies flat on it (the street's sand) are drawn after what stands on
// them, so the depth test spares the pixels those cover; the flat slab still shows over the plain
// ground, and something as thin but off the ground, or as low but thick, keeps its place.
TEST_F(RenderTest, TheGroundAndWhatLiesFlatOnItAreDrawnAfterWhatStandsOnThem) {
    renderer.settings.groundHeight = 0.f;
    renderer.settings.groundColor = eng::Color(0.1f, 0.8f, 0.1f, 1.f);
    renderer.SetViewSource([](float aspect, eng::CameraView& v) {
        v = eng::Renderer::ViewFrom(eng::Vec3(0.f, 2.f, -3.f), eng::EulerDegrees(25.f, 0.f, 0.f), 60.f, aspect);
        return true;
    });
    eng::SceneManager::RegisterScene("Flat", [](eng::Scene& s) {
        auto put = [&](const char* name, eng::Vec3 at, eng::Vec3 size, eng::Color c) {
            auto& go = s.CreateGameObject(name);
            go.transform().SetPosition(at);
            go.transform().SetLocalScale(size);
            go.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{c});
        };
        put("Slab", {0.f, -0.045f, 3.f}, {4.f, 0.1f, 4.f}, eng::Color(0.2f, 0.3f, 0.9f, 1.f));
        put("Standing", {1.5f, 0.5f, 4.f}, {0.5f, 1.f, 0.5f}, eng::Color::Red());
        put("Shelf", {-1.5f, 1.f, 4.f}, {0.5f, 0.02f, 0.5f}, eng::Color::Red());
        put("Crate", {-1.5f, 0.2f, 2.f}, {0.4f, 0.4f, 0.4f}, eng::Color::Red());
    });
    eng::SceneManager::LoadScene("Flat");
    eng::render::RenderTrace trace;
    renderer.SetTrace(&trace);
    eng::Engine::Step();
    renderer.SetTrace(nullptr);
    ASSERT_EQ(trace.frames.size(), 1u);
    const eng::render::RenderTrace::Pass* opaque = nullptr;
    for (const auto& pass : trace.frames[0].passes)
        if (pass.op == eng::render::RenderTrace::Op::Meshes && !pass.transparent && opaque == nullptr) opaque = &pass;
    ASSERT_NE(opaque, nullptr);
    // The three boxes that stand (one batch of the unit box), then the plain ground, then the slab.
    const uint64_t box = eng::Mesh::UnitBox()->id();
    ASSERT_EQ(opaque->batches.size(), 3u);
    EXPECT_EQ(opaque->batches[0].mesh, box);
    EXPECT_EQ(opaque->batches[0].count, 3u);
    EXPECT_NE(opaque->batches[1].mesh, box);
    EXPECT_EQ(opaque->batches[1].count, 1u);
    EXPECT_EQ(opaque->batches[2].mesh, box);
    EXPECT_EQ(opaque->batches[2].count, 1u);
    // The slab's top (5 mm over the ground) shows in the middle, bluer than green.
    const eng::Color slab = Pixel(270, 560);
    EXPECT_GT(slab.b, slab.g);
    EXPECT_GT(slab.b, 0.2f);
}

// A slab that covers the ground (the street's sand) has the plain ground left out under it: the
// ground becomes the strips around it, in the same one draw, and the picture does not change.
// A slab turned off the axes, or one that does not say it covers the ground, leaves it whole.
TEST_F(RenderTest, TheGroundIsLeftOutUnderASlabThatCoversItWithNoChangeToThePicture) {
    renderer.settings.groundHeight = 0.f;
    renderer.SetViewSource([](float aspect, eng::CameraView& v) {
        v = eng::Renderer::ViewFrom(eng::Vec3(0.f, 2.f, -3.f), eng::EulerDegrees(12.f, 0.f, 0.f), 60.f, aspect);
        return true;
    });
    eng::MeshRenderer* slab = nullptr;
    eng::SceneManager::RegisterScene("Slab", [&](eng::Scene& s) {
        auto& go = s.CreateGameObject("Slab");
        go.transform().SetPosition({0.f, -0.045f, 20.f});
        go.transform().SetLocalScale({8.f, 0.1f, 40.f});
        slab = &go.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{eng::Color(0.7f, 0.55f, 0.4f, 1.f)});
        auto& box = s.CreateGameObject("Box");
        box.transform().SetPosition({0.f, 0.5f, 4.f});
        box.AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), eng::Material{eng::Color::Red()});
    });
    eng::SceneManager::LoadScene("Slab");
    auto frame = [&](std::vector<uint8_t>& px) {
        eng::render::RenderTrace trace;
        renderer.SetTrace(&trace);
        eng::Engine::Step();
        renderer.SetTrace(nullptr);
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        const uint64_t box = eng::Mesh::UnitBox()->id();
        for (const auto& pass : trace.frames.at(0).passes)
            if (pass.op == eng::render::RenderTrace::Op::Meshes && !pass.transparent)
                for (const auto& b : pass.batches)
                    if (b.mesh != box) return b.count;  // the ground's instances
        return 0u;
    };
    std::vector<uint8_t> whole, around;
    EXPECT_EQ(frame(whole), 1u);
    slab->coversGround = true;
    EXPECT_EQ(frame(around), 4u);
    ASSERT_EQ(whole.size(), around.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differ += std::abs(int(whole[i]) - int(around[i])) > 2;
    EXPECT_EQ(differ, 0u);
    // Turned a little about the vertical: its bounds are no longer its top.
    slab->transform().SetRotation(eng::EulerDegrees(0.f, 10.f, 0.f));
    EXPECT_EQ(frame(around), 1u);
}

// The sky is drawn only from the row where it can show: under it every ray meets the ground.
// Whatever the camera does (looking up or down, rolled, high up, a near far plane that cuts the
// ground short), no pixel is left with the clear colour (magenta here) that the sky would have
// covered; and for the duel's usual view the rows under the horizon are really skipped.
TEST_F(RenderTest, TheSkyStartsWhereTheGroundEndsAndLeavesNoHole) {
    renderer.settings.groundHeight = 0.f;
    const eng::Color magenta(1.f, 0.f, 1.f, 1.f);
    const struct {
        float y, pitch, roll, farPlane;
    } poses[] = {
        {1.6f, 5.f, 0.f, 1000.f},   {1.6f, -35.f, 0.f, 1000.f}, {1.6f, 35.f, 0.f, 1000.f}, {1.6f, 5.f, 14.f, 1000.f},
        {1.6f, 5.f, -40.f, 1000.f}, {40.f, 12.f, 0.f, 1000.f},  {1.6f, 5.f, 0.f, 60.f},    {1.6f, 88.f, 0.f, 1000.f},
    };
    eng::SceneManager::RegisterScene("Empty", [](eng::Scene&) {});
    eng::SceneManager::LoadScene("Empty");
    for (const auto& pose : poses) {
        renderer.SetViewSource([&](float aspect, eng::CameraView& v) {
            v = eng::Renderer::ViewFrom(eng::Vec3(0.f, pose.y, 0.f), eng::EulerDegrees(pose.pitch, 0.f, pose.roll), 60.f, aspect,
                                        0.3f, pose.farPlane);
            v.hasBackground = true;
            v.background = magenta;
            return true;
        });
        eng::render::RenderTrace trace;
        renderer.SetTrace(&trace);
        eng::Engine::Step();
        renderer.SetTrace(nullptr);
        const std::string what = "height " + std::to_string(pose.y) + ", pitch " + std::to_string(pose.pitch) + ", roll " +
                                 std::to_string(pose.roll) + ", far " + std::to_string(pose.farPlane);
        EXPECT_EQ(CountNear(0, 0, 540, 960, magenta, 0.1f), 0) << what;
        int skyFrom = -1;
        for (const auto& pass : trace.frames.at(0).passes)
            if (pass.op == eng::render::RenderTrace::Op::Sky) skyFrom = pass.skyFrom;
        if (&pose == &poses[0]) {
            // Looking a little down the street: the horizon a little over the middle.
            EXPECT_GT(skyFrom, 960 * 4 / 10) << what;
            EXPECT_LT(skyFrom, 960 / 2 + 60) << what;
        }
        if (pose.pitch < 0.f) {
            EXPECT_EQ(skyFrom, 0) << what;  // looking up: sky to the bottom
        }
    }
}

// Low quality's sky, one layer of cloud noise where high has two, shows about as much cloud as
// high's: how far the clouds move the picture from the clear sky, over views round the dome, low
// over the street as in the duel and higher up.
TEST_F(RenderTest, TheLowSkyShowsAboutAsMuchCloudAsTheHighSky) {
    eng::SceneManager::RegisterScene("Empty", [](eng::Scene&) {});
    eng::SceneManager::LoadScene("Empty");
    auto frame = [&](eng::Quality q, bool clouds, float yaw, float pitch) {
        eng::Graphics::quality = q;
        renderer.settings.clouds = clouds;
        renderer.SetViewSource([yaw, pitch](float aspect, eng::CameraView& v) {
            v = eng::Renderer::ViewFrom(eng::Vec3(0.f, 1.6f, 0.f), eng::EulerDegrees(pitch, yaw, 0.f), 60.f, aspect);
            return true;
        });
        eng::Engine::Step();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        return px;
    };
    auto cloud = [&](eng::Quality q, float pitch) {
        double sum = 0.0;
        for (float yaw : {0.f, 70.f, 140.f, 210.f, 280.f}) {
            const std::vector<uint8_t> clear = frame(q, false, yaw, pitch), cloudy = frame(q, true, yaw, pitch);
            EXPECT_EQ(clear.size(), cloudy.size());
            for (std::size_t i = 0; i < std::min(clear.size(), cloudy.size()); ++i)
                if (i % 4 != 3) sum += std::abs(int(cloudy[i]) - int(clear[i]));
        }
        return sum;
    };
    for (float pitch : {-5.f, -15.f, -40.f}) {
        const double high = cloud(eng::Quality::High, pitch), low = cloud(eng::Quality::Low, pitch);
        ASSERT_GT(high, 0.0) << "high quality draws clouds";
        EXPECT_GE(low / high, 0.9) << "looking up " << -pitch << " degrees: low quality's clouds fainter than high's";
        EXPECT_LE(low / high, 1.12) << "looking up " << -pitch << " degrees: low quality's clouds stronger than high's";
    }
    eng::Graphics::quality = eng::Quality::High;
    renderer.settings.clouds = true;
}

// The effects' short lights (a muzzle flash, the blast) brighten the lit meshes near them by the
// shader's fall-off, the strongest few of them (fewer in low quality), and nothing past their
// range: the box's face as RenderSettings::Shade works it out with and without that light.
TEST_F(RenderTest, FlashesLightTheFacesNearThemTheStrongestFewAndNothingPastTheirRange) {
    struct Case {
        const char* what;
        std::vector<float> strengths;
        float distance;  // from the face, straight in front of it
        eng::Quality quality;
        float lit;  // the sum of the strengths that reach the face
    };
    const Case cases[] = {
        {"none", {}, 1.f, eng::Quality::High, 0.f},
        {"one near", {2.5f}, 1.f, eng::Quality::High, 2.5f},
        {"one past its range", {2.5f}, 3.2f, eng::Quality::High, 0.f},
        {"three", {1.f, 2.f, 3.f}, 1.f, eng::Quality::High, 6.f},
        {"three in low quality: the two strongest", {1.f, 3.f, 2.f}, 1.f, eng::Quality::Low, 5.f},
        {"six: the four strongest", {0.5f, 1.f, 1.f, 1.f, 0.25f, 1.f}, 1.f, eng::Quality::High, 4.f},
    };
    eng::Material grey{eng::Color(0.4f, 0.4f, 0.4f, 1.f)};
    eng::SceneManager::RegisterScene("Flash", [&](eng::Scene& s) {
        s.CreateGameObject("Box")
            .AddComponent<eng::MeshRenderer>(eng::Mesh::UnitBox(), grey)
            .transform()
            .SetPosition({0.f, 0.f, 3.f});
    });
    eng::SceneManager::LoadScene("Flash");
    constexpr float kRange = 3.f;
    const eng::Color flashColour(1.f, 0.8f, 0.5f, 1.f);
    eng::FxWorld& fx = eng::FxWorld::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.Clear();
        eng::Graphics::quality = c.quality;
        for (float strength : c.strengths) {
            eng::FxLight* l = fx.AddLight();
            ASSERT_NE(l, nullptr);
            l->position = {0.f, 0.f, 2.5f - c.distance};
            l->colour = flashColour;
            l->intensity = strength;
            l->range = kRange;
            l->lifetime = 1.f;
        }
        eng::Engine::Step();
        // Straight on: the whole of each light's strength, by the square of what is left of its range.
        const float k = std::pow(1.f - c.distance / kRange, 2.f) * c.lit;
        const eng::Color flash(flashColour.r * k, flashColour.g * k, flashColour.b * k, 0.f);
        const eng::Color expected =
            renderer.settings.Shade(grey.color, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, 1.f, flash, c.quality == eng::Quality::Low);
        const eng::Color centre = Pixel(270, 480);
        EXPECT_NEAR(centre.r, expected.r, kTol);
        EXPECT_NEAR(centre.g, expected.g, kTol);
        EXPECT_NEAR(centre.b, expected.b, kTol);
    }
    // A flash that has had its time is gone.
    fx.Clear();
    eng::Graphics::quality = eng::Quality::High;
    eng::FxLight* l = fx.AddLight();
    l->position = {0.f, 0.f, 1.5f};
    l->intensity = 3.f;
    l->lifetime = 0.05f;
    fx.Simulate(0.1f, 0.1f);
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(270, 480).r, renderer.settings.Shade(grey.color, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}).r, kTol);
    fx.Clear();
}

// The blast's debris is matter: a lit piece drawn with the meshes (not a flat effect quad) that
// casts the sun's shadow on the street in high quality, and in low quality, where there is no
// shadow map, darkens the ground under it instead.
TEST_F(RenderTest, DebrisIsALitPieceThatCastsTheSunsShadowInHighQualityAndABlobInLow) {
    renderer.settings.groundHeight = 0.f;
    renderer.settings.drawSky = false;
    const eng::Vec3 eye(0.f, 3.f, -2.f);
    const eng::Quat look = eng::EulerDegrees(30.f, 0.f, 0.f);
    renderer.SetViewSource([&](float aspect, eng::CameraView& v) {
        v = eng::Renderer::ViewFrom(eye, look, 60.f, aspect);
        return true;
    });
    eng::SceneManager::RegisterScene("Debris", [](eng::Scene&) {});
    eng::SceneManager::LoadScene("Debris");
    eng::FxWorld& fx = eng::FxWorld::Get();
    const eng::Vec3 at(0.f, 1.f, 4.f);
    const float size = 0.4f;
    auto frame = [&](bool debris) {
        fx.Clear();
        if (debris) {
            eng::FxParticle* p = fx.Add();
            p->look = eng::FxLook::Chunk;
            p->solid = true;
            p->position = at;
            p->size = p->endSize = size;
            p->colour = p->endColour = eng::Color(0.7f, 0.15f, 0.1f, 1.f);
            p->lifetime = 10.f;
        }
        eng::Engine::Step();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(eng::Window::ReadPixels(px, w, h));
        return px;
    };
    const eng::Mat4 viewProj = [&] {
        const eng::CameraView v = eng::Renderer::ViewFrom(eye, look, 60.f, 540.f / 960.f);
        return v.projection * v.view;
    }();
    auto lum = [&](const std::vector<uint8_t>& px, const eng::Vec3& world) {
        eng::Vec4 c = viewProj * eng::Vec4(world, 1.f);
        const int x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * 540.f);
        const int y = static_cast<int>((c.y / c.w * 0.5f + 0.5f) * 960.f);
        EXPECT_TRUE(x >= 0 && x < 540 && y >= 0 && y < 960) << x << "," << y;
        const uint8_t* p = &px[(static_cast<std::size_t>(y) * 540 + x) * 4];
        return (p[0] * 0.2126f + p[1] * 0.7152f + p[2] * 0.0722f) / 255.f;
    };
    // Where the sunlight through the piece's middle meets the ground, and right under it.
    const eng::Vec3 middle = at + eng::Vec3(0.f, size * 0.35f * 0.5f, 0.f);
    const eng::Vec3 sun = glm::normalize(renderer.settings.lightDirection);
    const eng::Vec3 shadow = middle + sun * (middle.y / -sun.y), under(at.x, 0.f, at.z);

    const std::vector<uint8_t> without = frame(false);
    const std::vector<uint8_t> with = frame(true);
    EXPECT_EQ(renderer.stats().fxQuads, 0) << "not a flat bit";
    EXPECT_EQ(renderer.stats().meshInstances, 2) << "the ground and the piece";
    EXPECT_LT(lum(with, shadow), lum(without, shadow) * 0.8f) << "its shadow on the street";
    EXPECT_NEAR(lum(with, under), lum(without, under), 0.01f) << "no blob a metre up in high quality";
    const eng::Color piece = [&] {
        eng::Vec4 c = viewProj * eng::Vec4(middle, 1.f);
        return Pixel(static_cast<int>((c.x / c.w * 0.5f + 0.5f) * 540.f), static_cast<int>((c.y / c.w * 0.5f + 0.5f) * 960.f));
    }();
    EXPECT_GT(piece.r, piece.g * 2.f) << "the piece itself, red";

    eng::Graphics::quality = eng::Quality::Low;
    const std::vector<uint8_t> lowWithout = frame(false);
    const std::vector<uint8_t> lowWith = frame(true);
    EXPECT_EQ(renderer.stats().shadowMaps, 0);
    EXPECT_NEAR(lum(lowWith, shadow), lum(lowWithout, shadow), 0.01f) << "no shadow map in low quality";
    EXPECT_LT(lum(lowWith, under), lum(lowWithout, under) * 0.85f) << "a blob under it";
    eng::Graphics::quality = eng::Quality::High;
    fx.Clear();
}

TEST_F(RenderTest, AScaledSceneFillsTheFrameAsALinearStretchOfItsSmallerPicture) {
    BuildScene();
    eng::FindObjectOfType<eng::Canvas>()->gameObject().SetActive(false);  // the scene alone
    const int w = eng::Screen::width, h = eng::Screen::height;
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    for (const float scale : {0.5f, 0.75f}) {
        SCOPED_TRACE(scale);
        renderer.sceneScale = scale;
        eng::Engine::Step();
        const std::vector<uint8_t> drawn = windowed::ReadPixels(renderer.frameFramebuffer(), w, h);
        // The reference: the GL's own filtered copy of the smaller picture.
        ASSERT_NE(renderer.sceneFramebuffer(), renderer.frameFramebuffer());
        const int sw = static_cast<int>(static_cast<float>(w) * scale + 0.5f);
        const int sh = static_cast<int>(static_cast<float>(h) * scale + 0.5f);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.sceneFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::vector<uint8_t> blit = windowed::ReadPixels(fbo, w, h);
        int differ = 0, edge = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4) {
            for (int k = 0; k < 3; ++k)
                if (std::abs(drawn[i + k] - blit[i + k]) > 2) {
                    ++differ;
                    break;
                }
            // Pixels between the box's red and the sky: where a misplaced sample shows.
            edge += drawn[i] > 60 && drawn[i] < 200 && drawn[i + 2] < 200 ? 1 : 0;
        }
        EXPECT_EQ(differ, 0) << "pixels off the stretch of the smaller scene";
        EXPECT_GT(edge, 0) << "the box's edges are in the picture";
        EXPECT_GT(Pixel(w / 2, h / 2).r, 0.3f) << "the box fills the centre";
    }
    renderer.sceneScale = 1.f;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
}

TEST_F(RenderTest, NothingIsDrawnUnderAnOpaqueStripOfTheOverlayAndTheRestIsTheSame) {
    BuildScene();
    const int w = eng::Screen::width, h = eng::Screen::height, strip = 60;
    const eng::Color blue(0.1f, 0.2f, 0.9f, 1.f);
    for (const float scale : {1.f, 0.5f}) {
        SCOPED_TRACE(scale);
        renderer.sceneScale = scale;
        renderer.SetOverlay({});
        renderer.settings.skyTop = eng::Color(0.3f, 0.5f, 0.9f, 1.f);
        eng::Engine::Step();
        const std::vector<uint8_t> open = windowed::ReadPixels(renderer.frameFramebuffer(), w, h);
        const int sw = static_cast<int>(static_cast<float>(w) * scale + 0.5f);
        const int sh = static_cast<int>(static_cast<float>(h) * scale + 0.5f);
        const std::vector<uint8_t> sceneBefore = windowed::ReadPixels(renderer.sceneFramebuffer(), sw, sh);

        // An opaque strip along the bottom; a see-through one and a narrow opaque one that cover nothing wholly.
        renderer.SetOverlay([&](eng::OverlayPainter& painter, float fw, float fh) {
            painter.FillRect(0.f, 0.f, fw, static_cast<float>(strip), blue);
            painter.FillRect(0.f, fh - 80.f, fw, fh, eng::Color(0.f, 0.f, 0.f, 0.5f));
            painter.FillRect(10.f, fh - 200.f, fw, fh - 150.f, blue);
        });
        eng::render::RenderTrace trace;
        renderer.SetTrace(&trace);
        eng::Engine::Step();
        renderer.SetTrace(nullptr);
        const std::vector<uint8_t> covered = windowed::ReadPixels(renderer.frameFramebuffer(), w, h);
        int differ = 0, notBlue = 0;
        for (int y = 0; y < h - 200; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
                if (y < strip) {
                    notBlue += std::abs(covered[i + 2] - 230) > 2 ? 1 : 0;
                } else {
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(covered[i + k] - open[i + k]) > 1) {
                            ++differ;
                            break;
                        }
                }
            }
        EXPECT_EQ(differ, 0) << "the picture above the strip is the one without it";
        EXPECT_EQ(notBlue, 0) << "the strip covers its rows";
        ASSERT_EQ(trace.frames.size(), 1u);
        int begins = 0, stretches = 0;
        for (const eng::render::RenderTrace::Pass& p : trace.frames[0].passes) {
            if (p.op == eng::render::RenderTrace::Op::Begin) {
                ++begins;
                EXPECT_GT(p.clipFrom, 0) << "the scene starts above the strip";
                EXPECT_LE(p.clipFrom, strip * sh / h);
                EXPECT_EQ(p.clipTo, sh) << "nothing at the top is covered wholly";
            }
            if (p.op == eng::render::RenderTrace::Op::Stretch) {
                ++stretches;
                EXPECT_EQ(p.clipFrom, strip);
                EXPECT_EQ(p.clipTo, h);
            }
            if (p.op == eng::render::RenderTrace::Op::Ui) {
                EXPECT_EQ(p.clipTo, 0) << "the interface is never kept out";
            }
        }
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(stretches, scale < 1.f ? 1 : 0);
        if (scale < 1.f) {
            // The scene's rows under the strip are left as they were: the new colours of the sky
            // and the ground reach only the rows that show.
            const eng::RenderSettings was = renderer.settings;
            renderer.settings.skyTop = renderer.settings.skyHorizon = eng::Color(0.9f, 0.3f, 0.2f, 1.f);
            renderer.settings.groundColor = eng::Color(0.2f, 0.9f, 0.3f, 1.f);
            eng::Engine::Step();
            const std::vector<uint8_t> sceneAfter = windowed::ReadPixels(renderer.sceneFramebuffer(), sw, sh);
            int kept = 0, changed = 0;
            for (int y = 0; y < sh; ++y) {
                const std::size_t i = (static_cast<std::size_t>(y) * sw + sw / 8) * 4;
                const bool same = sceneAfter[i] == sceneBefore[i] && sceneAfter[i + 2] == sceneBefore[i + 2];
                if (y < strip * sh / h - 2) kept += same ? 1 : 0;
                if (y >= strip * sh / h + 2) changed += same ? 0 : 1;
            }
            EXPECT_EQ(kept, strip * sh / h - 2) << "rows under the strip were drawn";
            EXPECT_EQ(changed, sh - (strip * sh / h + 2)) << "the rows that show follow the new colours";
            renderer.settings = was;
        }
    }
    renderer.SetOverlay({});
    renderer.sceneScale = 1.f;
}

TEST_F(RenderTest, ResizeFollowsTheScreenSize) {
    BuildScene();
    eng::Screen::SetSize(300, 400);
    eng::Engine::Step();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(eng::Window::ReadPixels(px, w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
    // The box still fills the centre.
    EXPECT_GT(Pixel(150, 200).r, 0.3f);
    EXPECT_NEAR(Pixel(150, 200).g, 0.f, kTol);
}

// A service whose screen shows a fixed overlay and banner.
struct ShowingAds : eng::sdk::FakeAdNetwork {
    std::optional<eng::sdk::AdOverlayView> overlay;
    std::optional<eng::sdk::BannerView> banner;
    const eng::sdk::AdOverlayView* Overlay() const override { return overlay ? &*overlay : nullptr; }
    std::optional<eng::sdk::BannerView> Banner() const override { return banner; }
};

TEST_F(RenderTest, AdsCoverTheInterfaceAndTheBannerSitsInItsStrip) {
    BuildScene();
    ShowingAds ads;
    renderer.SetOverlay([&](eng::OverlayPainter& p, float w, float h) { eng::sdk::DrawAds(ads, p, w, h); });
    eng::sdk::BannerView b;
    b.background = eng::Color(1.f, 0.f, 1.f, 1.f);
    b.rect = {0.f, 0.f, 540.f, 50.f};
    ads.banner = b;
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(5, 5).r, 1.f, kTol);
    EXPECT_NEAR(Pixel(5, 5).g, 0.f, kTol);
    EXPECT_NEAR(Pixel(100, 800).g, 1.f, kTol);  // the game's interface still shows

    eng::sdk::AdOverlayView o;
    o.countdown = 3;
    o.closeVisible = true;
    o.closeButton = {470.f, 890.f, 50.f, 50.f};
    ads.overlay = o;
    eng::Engine::Step();
    // The overlay hides the game and its interface; the close control is light.
    EXPECT_LT(Pixel(100, 800).g, 0.3f);
    EXPECT_LT(Pixel(270, 480).r, 0.3f);
    EXPECT_GT(Pixel(472, 892).r, 0.8f);

    renderer.SetOverlay({});
    eng::Engine::Step();
    EXPECT_NEAR(Pixel(100, 800).g, 1.f, kTol);
}

// While a full-screen ad is up the window hands each press to it (mouse or finger, in screen
// pixels from the bottom left); the game's input sees neither the press nor its release.
TEST_F(RenderTest, APressThePressFilterTakesNeverReachesInput) {
    std::vector<eng::Vec2> taken;
    struct Unset {
        ~Unset() { eng::Window::SetPressFilter({}); }
    } unset;
    eng::Window::SetPressFilter([&](eng::Vec2 p) {
        taken.push_back(p);
        return true;
    });
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 60;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    for (SDL_Event* e : {&down, &up, &finger}) ASSERT_EQ(SDL_PushEvent(e), 1);
    ASSERT_TRUE(eng::Window::PumpEvents());
    for (int frame = 0; frame < 3; ++frame) {
        eng::Engine::Step();
        EXPECT_FALSE(eng::Input::GetMouseButtonDown(0) || eng::Input::GetMouseButton(0) || eng::Input::GetMouseButtonUp(0));
    }
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], eng::Vec2(100.f, 900.f));
    EXPECT_EQ(taken[1], eng::Vec2(270.f, 720.f));

    // Without the filter the same press is the game's.
    eng::Window::SetPressFilter({});
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_TRUE(eng::Window::PumpEvents());
    eng::Engine::Step();
    EXPECT_TRUE(eng::Input::GetMouseButtonDown(0));
    EXPECT_EQ(eng::Input::mousePosition(), eng::Vec3(100.f, 900.f, 0.f));
    EXPECT_EQ(taken.size(), 2u);
}

// Without a display the window says why and leaves nothing open, so the game can run headless.
// In a child process: a failed video start-up keeps some memory inside the system libraries,
// and the environment without a display must not reach the cases that open windows.
TEST(WindowNoDisplay, OpenFailsCleanlyAndLogs) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            eng::Window::Close();
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            std::string failed;
            auto check = [&](bool ok, const char* what) {
                if (!ok) failed += std::string(what) + "\n";
            };
            eng::LogCapture log;
            check(!eng::Window::Open(), "opened");
            check(!eng::Window::IsOpen(), "is open");
            check(log.ContainsSubstring("Window: no display"), "no log line");
            check(!eng::Window::PumpEvents(), "pumped events");
            eng::Color c;
            check(!eng::Window::ReadPixel(0, 0, c), "read a pixel");
            check(!eng::Window::SaveScreenshot("x.png"), "saved a screenshot");
            eng::Renderer r;
            check(!r.Initialize(), "renderer started");
            r.Render();  // a renderer that never started draws nothing and does not crash
            std::fputs(failed.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(failed.empty() ? 0 : 1);  // no exit-time leak check in the child
        },
        ::testing::ExitedWithCode(0), "");
}

// Window event positions (top-left origin, window units) to screen pixels (bottom-left).
TEST(WindowCoordinates, FlipYAndScaleToTheDrawable) {
    struct Case {
        float x, y;
        int ww, wh, dw, dh;
        eng::Vec2 expected;
    };
    const Case cases[] = {
        {0.f, 0.f, 540, 960, 540, 960, {0.f, 960.f}},
        {100.f, 960.f, 540, 960, 540, 960, {100.f, 0.f}},
        {270.f, 480.f, 540, 960, 1080, 1920, {540.f, 960.f}},  // high-density display
        {10.f, 10.f, 0, 0, 540, 960, {10.f, 950.f}},           // minimised: no scaling
    };
    for (const Case& c : cases) {
        const eng::Vec2 p = eng::Window::ToScreen(c.x, c.y, c.ww, c.wh, c.dw, c.dh);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
}

}  // namespace
