// The game as a player sees it: the real level scene in a real window, driven by taps, with
// frames saved as PNG and checked pixel by pixel: the menu's upgrade buttons and coin counter,
// the crosshair red over the enemy and white elsewhere, the fighters on screen, the end
// screen's title and next button, and the skin offer's turning fighter. Needs a display
// (./test gives it a virtual one); skips without one.
//
// The frames stay after the run, in $DUEL_SCREENSHOT_DIR, or else in duel-screenshots under
// the system's temporary folder.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"
#include "support/Windowed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "content/Assets.h"
#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "content/Outfits.h"
#include "content/Sprites.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/app/Application.h"
#include "platform/camera/Camera.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Quality.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Color;
using eng::Engine;
using eng::Vec3;
namespace pal = content::palette;

namespace {

using namespace level_test;

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

Color Scaled(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

std::string Show(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
    return buf;
}

// One captured frame, (0, 0) at the bottom left.
struct Frame {
    std::vector<uint8_t> px;
    int w = 0, h = 0;

    Color At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return Color(0.f, 0.f, 0.f, 0.f);
        const uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        return Color(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1.f);
    }
    Color At(eng::Vec2 p) const { return At(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))); }
    // Pixels inside the rectangle within `tol` of `c` (and, given `unless`, not so there).
    int Count(const eng::Rect& r, Color c, float tol, const Frame* unless = nullptr) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
                n += Distance(At(x, y), c) <= tol && (unless == nullptr || Distance(unless->At(x, y), c) > tol) ? 1 : 0;
        return n;
    }
};

struct ScreenshotTest : ContentTest {
    content::GameView view;
    std::filesystem::path shots;

    void SetUp() override {
        if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        ContentTest::SetUp();
        eng::Screen::SetSize(540, 960);
        windowed::OpenHiddenWindow(view);
        if (HasFatalFailure()) return;
        ASSERT_EQ(eng::Screen::width, 540);
        ASSERT_EQ(eng::Screen::height, 960);
        shots = windowed::ScreenshotDir();
    }
    void TearDown() override {
        if (!view.open()) return;
        ContentTest::TearDown();
        view.Close();
        // The window stays open for the rest of the process: closing it unloads the GL driver,
        // and the leak checker could then no longer tell the driver's allocations apart.
    }

    // Saves the last frame under `name` and reads it back for the checks.
    Frame Capture(const std::string& name) {
        const std::filesystem::path file = shots / (name + ".png");
        EXPECT_TRUE(eng::Window::SaveScreenshot(file.string()));
        EXPECT_TRUE(std::filesystem::exists(file));
        std::printf("screenshot: %s\n", file.string().c_str());
        Frame f;
        EXPECT_TRUE(eng::Window::ReadPixels(f.px, f.w, f.h));
        EXPECT_EQ(f.w, 540);
        EXPECT_EQ(f.h, 960);
        return f;
    }

    // The level with the menu's own fade-in over.
    void LoadLevel() {
        level_test::LoadLevel();
        Engine::RunFrames(40);
    }

    static eng::Rect RectOf(eng::Component& c) { return level_test::RectOf(c.gameObject()); }
    static eng::Rect RectOf(eng::GameObject& go) { return level_test::RectOf(go); }

    // The screen point of a bone's collider middle.
    static eng::Vec2 OnScreen(eng::Transform& bone) {
        const eng::Collider* collider = bone.gameObject().GetComponent<eng::Collider>();
        const Vec3 middle = collider != nullptr ? collider->center() : Vec3(0.f);
        const Vec3 p = GameMgr::Instance()->MainCamera->WorldToScreenPoint(bone.TransformPoint(middle));
        return {p.x, p.y};
    }

    static void ShowRenderers(eng::Transform& root, bool on) {
        std::vector<eng::MeshRenderer*> renderers;
        root.gameObject().GetComponentsInChildren<eng::MeshRenderer>(renderers);
        for (eng::MeshRenderer* r : renderers) r->SetEnabled(on);
    }
};

// ---- The pictures themselves (no display needed) ----

struct SpriteCase {
    const char* name;
    // Points in picture pixels from the top left: one the shape covers, one it leaves clear.
    int inX, inY, outX, outY;
};

TEST(Sprites, EachPictureCoversItsShapeAndLeavesItsCornersClear) {
    const SpriteCase cases[] = {
        {"circle", 64, 64, 2, 2},    {"rounded", 64, 64, 1, 1},      {"crosshair", 64, 64, 64, 40},  // dot, not the gap between
        {"star", 64, 12, 10, 120},   {"star_empty", 64, 8, 10, 120}, {"heart", 64, 64, 64, 122},    {"bullet", 32, 80, 2, 4},
        {"check", 52, 90, 100, 110}, {"switch_on", 200, 64, 2, 2},   {"switch_off", 56, 64, 2, 2},  {"reload", 24, 64, 64, 64},
        {"coin", 64, 10, 2, 2},      {"glow", 64, 64, 1, 1},
    };
    const auto& images = content::SpriteImages();
    for (const SpriteCase& c : cases) {
        auto it = std::find_if(images.begin(), images.end(), [&](const content::SpriteImage& s) { return s.name == c.name; });
        ASSERT_NE(it, images.end()) << c.name;
        ASSERT_EQ(it->rgba.size(), static_cast<std::size_t>(it->width) * it->height * 4) << c.name;
        EXPECT_GT(it->At(c.inX, c.inY).a, 0.9f) << c.name << " inside";
        EXPECT_LT(it->At(c.outX, c.outY).a, 0.05f) << c.name << " outside";
    }
}

TEST(Sprites, EdgesAreSmoothAndDimVariantsAreDarkerCopies) {
    const auto& images = content::SpriteImages();
    auto find = [&](const std::string& name) -> const content::SpriteImage& {
        auto it = std::find_if(images.begin(), images.end(), [&](const content::SpriteImage& s) { return s.name == name; });
        EXPECT_NE(it, images.end()) << name;
        return it != images.end() ? *it : images.front();
    };
    // The edge passes through partial coverage all the way round, and only there.
    const content::SpriteImage& circle = find("circle");
    int partial = 0;
    for (int y = 0; y < circle.height; ++y)
        for (int x = 0; x < circle.width; ++x) {
            const float a = circle.At(x, y).a;
            partial += a > 0.05f && a < 0.95f ? 1 : 0;
        }
    EXPECT_GT(partial, 150) << "anti-aliased";  // the rim is about 2 pi 62 = 390 pixels long
    EXPECT_LT(partial, 800) << "sharp";
    // The glow fades out from its middle.
    const content::SpriteImage& glow = find("glow");
    EXPECT_GT(glow.At(64, 64).a, glow.At(64, 40).a);
    EXPECT_GT(glow.At(64, 40).a, glow.At(64, 16).a);
    for (const char* name : {"rounded", "heart", "bullet"}) {
        const content::SpriteImage& full = find(name);
        const content::SpriteImage& dim = find(std::string(name) + "_dim");
        ASSERT_EQ(full.width, dim.width);
        ASSERT_EQ(full.height, dim.height);
        const int x = full.width / 2, y = full.height * 5 / 8;
        EXPECT_NEAR(full.At(x, y).a, dim.At(x, y).a, 0.01f) << name << ": same shape";
        EXPECT_LT(dim.At(x, y).r, full.At(x, y).r * 0.7f) << name << ": darker";
    }
    // The tint decides the colour of the plain shapes: they are white where they are whole.
    for (const char* name : {"circle", "rounded", "star", "heart", "check"}) {
        const content::SpriteImage& s = find(name);
        const Color c = s.At(s.width / 2, s.height / 2 + (std::string(name) == "check" ? 26 : 0));
        EXPECT_GT(std::min({c.r, c.g, c.b}), 0.95f) << name << " " << Show(c);
    }
}

// Every picture the level scene names (images, and the pictures buttons swap in) is drawn.
TEST_F(ContentTest, EveryPictureTheLevelSceneNamesIsDrawn) {
    eng::SceneManager::LoadScene(content::kLevelScene);
    Engine::RunFrames(2);
    std::set<std::string> drawn;
    for (const content::SpriteImage& s : content::SpriteImages()) drawn.insert(s.name);
    std::set<std::string> named;
    eng::Scene& scene = *eng::SceneManager::ActiveScene();
    for (eng::Component* c : scene.components()) {
        if (auto* image = dynamic_cast<eng::Image*>(c); image != nullptr && !image->sprite.empty())
            named.insert(image->sprite.name);
        if (auto* b = dynamic_cast<UpgradeButton*>(c)) {
            for (const eng::Sprite* s :
                 {&b->ActiveSprite, &b->InactiveSprite, &b->ActiveUpgradeSprite, &b->InactiveUpgradeSprite})
                named.insert(s->name);
        }
        if (auto* s = dynamic_cast<SettingsUI*>(c)) {
            for (const eng::Sprite* p : {&s->VibrateOnSprite, &s->VibrateOffSprite, &s->SoundOnSprite, &s->SoundOffSprite})
                named.insert(p->name);
        }
        if (auto* b = dynamic_cast<BonusLevelMgr*>(c)) named.insert(b->ReloadInactive.name);
    }
    EXPECT_GE(named.size(), 10u);
    for (const std::string& name : named) EXPECT_TRUE(drawn.count(name) == 1) << "no picture for \"" << name << "\"";
}

// ---- The game on screen ----

TEST_F(ScreenshotTest, MenuShowsTheAffordableUpgradeLitTheOtherDimmedAndTheCoinCounter) {
    // 150 coins: health costs 100 (affordable), damage at level 2 costs 200 (not).
    SaveAccount(1, 150, 0, 0, 2);
    LoadLevel();
    UpgradeButton* health = nullptr;
    UpgradeButton* damage = nullptr;
    for (UpgradeButton* b : eng::FindObjectsOfType<UpgradeButton>()) (b->Type == UpgradeType::Health ? health : damage) = b;
    ASSERT_NE(health, nullptr);
    ASSERT_NE(damage, nullptr);
    Engine::Step();
    const Frame f = Capture("menu");

    // Backgrounds: the full panel colour where affordable, the dimmed picture where not.
    const eng::Rect hr = RectOf(*health), dr = RectOf(*damage);
    ASSERT_GT(hr.width, 0.f);
    const Color lit = pal::kPanelLight, dim = Scaled(pal::kPanelLight, 0.55f);
    const eng::Vec2 probe(8.f, hr.height * 0.5f);  // inside the left edge, clear of every label
    EXPECT_LT(Distance(f.At(eng::Vec2(hr.x, hr.y) + probe), lit), 0.03f) << Show(f.At(eng::Vec2(hr.x, hr.y) + probe));
    EXPECT_LT(Distance(f.At(eng::Vec2(dr.x, dr.y) + probe), dim), 0.03f) << Show(f.At(eng::Vec2(dr.x, dr.y) + probe));
    // Icons: green heart lit, red bullet darkened.
    const eng::Vec2 hi = RectOf(*health->UpgradeIcon).center(), di = RectOf(*damage->UpgradeIcon).center();
    EXPECT_LT(Distance(f.At(hi), pal::kGreen), 0.05f) << Show(f.At(hi));
    EXPECT_LT(Distance(f.At(di + eng::Vec2(0.f, -8.f)), Scaled(pal::kRed, 0.55f)), 0.05f)
        << Show(f.At(di + eng::Vec2(0.f, -8.f)));
    // The rounded corners let the street show through.
    EXPECT_GT(Distance(f.At(eng::Vec2(hr.x + 1.f, hr.yMax() - 1.f)), lit), 0.05f);
    // Affordable: the tick shows and the price is white.
    EXPECT_GT(f.Count(RectOf(*health->AffordIcon), pal::kGreen, 0.05f), 100);
    EXPECT_GT(f.Count(RectOf(*health->CostText), Color(1.f, 1.f, 1.f), 0.05f), 20);

    // The coin counter: a gold coin picture and gold digits on the dark top bar.
    UIMgr& ui = *UIMgr::Instance();
    EXPECT_EQ(ui.CurrencyAmount->text, "150");
    const eng::Rect amount = RectOf(*ui.CurrencyAmount);
    EXPECT_GT(f.Count(amount, pal::kGold, 0.06f), 60) << "gold digits";
    EXPECT_LT(f.Count(amount, pal::kGold, 0.06f), static_cast<int>(amount.width * amount.height / 2)) << "digits, not a block";
    const Color bar = f.At(eng::Vec2(amount.xMax() - 3.f, amount.y + 2.f));
    EXPECT_GT(Distance(bar, pal::kGold), 0.4f) << "the bar behind " << Show(bar);
    eng::Transform* coin = FindDeep(ui.MenuCanvas->transform(), "CoinIcon");
    ASSERT_NE(coin, nullptr);
    const eng::Rect cr = RectOf(coin->gameObject());
    EXPECT_GE(amount.x, cr.xMax()) << "the amount starts right of the coin";
    for (UpgradeButton* b : {health, damage})
        EXPECT_GE(RectOf(*b->CostText).x, RectOf(*b->CoinImage).xMax()) << "price clear of its coin";
    // The coin's face, off its middle stripe: its own gold, not a tinted white disc.
    const Color face = f.At(cr.center() + eng::Vec2(cr.width * 0.17f, 0.f));
    EXPECT_LT(Distance(face, Color(1.f, 0.8f, 0.2f)), 0.08f) << Show(face);
}

TEST_F(ScreenshotTest, SettingsPanelShowsEachSwitchInItsStateAndFlipsItOnATap) {
    SaveAccount(1, 0, 0, 0);  // sound on, vibration off
    LoadLevel();
    SettingsUI& settings = *eng::FindObjectOfType<SettingsUI>();
    // The settings button shows a light cog on its dark square.
    const eng::Rect gear = RectOf(*settings.SettingsButton);
    Engine::Step();
    Frame f = Capture("menu_before_settings");
    EXPECT_GT(f.Count(gear, pal::kText, 0.05f), 150) << "the cog";
    EXPECT_GT(f.Count(gear, pal::kPanelLight, 0.03f), 300) << "its background";

    TapAt(Vec3(gear.center(), 0.f));
    ASSERT_TRUE(settings.SettingsPanel->activeSelf());
    Engine::RunFrames(10);
    f = Capture("menu_settings");
    const Color on(0.3f, 0.78f, 0.36f), offTrack(0.42f, 0.4f, 0.46f), offKnob(0.82f, 0.8f, 0.85f), white(1.f, 1.f, 1.f);
    auto quarter = [](const eng::Rect& r, float k) { return eng::Vec2(r.x + r.width * k, r.center().y); };
    const eng::Rect sound = RectOf(*settings.SoundButton), vibrate = RectOf(*settings.VibrateButton);
    EXPECT_LT(Distance(f.At(quarter(sound, 0.25f)), on), 0.04f) << "sound: green track " << Show(f.At(quarter(sound, 0.25f)));
    EXPECT_LT(Distance(f.At(quarter(sound, 0.75f)), white), 0.04f) << "sound: knob right " << Show(f.At(quarter(sound, 0.75f)));
    EXPECT_LT(Distance(f.At(quarter(vibrate, 0.25f)), offKnob), 0.04f) << "vibration: knob left";
    EXPECT_LT(Distance(f.At(quarter(vibrate, 0.75f)), offTrack), 0.04f) << "vibration: grey track";

    TapAt(Vec3(vibrate.center(), 0.f));
    ASSERT_TRUE(AccountMgr::AccountData.Vibrate);
    Engine::Step();
    f = Capture("menu_settings_vibration_on");
    EXPECT_LT(Distance(f.At(quarter(vibrate, 0.25f)), on), 0.04f) << Show(f.At(quarter(vibrate, 0.25f)));
    EXPECT_LT(Distance(f.At(quarter(vibrate, 0.75f)), white), 0.04f) << Show(f.At(quarter(vibrate, 0.75f)));
}

TEST_F(ScreenshotTest, DuelCrosshairIsRedOverTheEnemyAndWhiteOverTheSkyAndTheFightersAreDrawn) {
    SaveAccount(1, 0, 0, 0);
    LoadLevel();
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    eng::Transform* chest = FindDeep(gm.Enemy->transform(), "Spine_02");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(chest, nullptr);
    eng::Image& crosshair = *gm.Crosshair->CrosshairImage;
    // The marker drops in from five times its size, in slow motion.
    Engine::RunFrames(75);
    ASSERT_NEAR(crosshair.transform().localScale().x, 1.f, 1e-3f);

    // Over the enemy's head: the aim ray meets him and the whole marker turns red.
    PinOn(*head);
    ASSERT_TRUE(crosshair.IsShown());
    const eng::Rect onHead = crosshair.screenRect();
    Frame f = Capture("duel_crosshair_on_enemy");
    const Color red(1.f, 0.f, 0.f);
    const Color dot = f.At(onHead.center());
    EXPECT_LT(Distance(dot, red), 0.1f) << "the centre dot " << Show(dot);
    EXPECT_GT(f.Count(onHead, red, 0.1f), 150) << "the ring in red";
    // The face under it has white of its own (the eyes): the same frame without the marker,
    // time standing still, tells the marker's pixels apart.
    crosshair.SetEnabled(false);
    const float timeScale = eng::Time::timeScale;
    eng::Time::timeScale = 0.f;
    Engine::Step();
    const Frame under = Capture("duel_crosshair_hidden");
    eng::Time::timeScale = timeScale;
    crosshair.SetEnabled(true);
    EXPECT_LT(f.Count(onHead, Color(1.f, 1.f, 1.f), 0.1f, &under), 5) << "nothing of it white";

    // Above his hat, in the open sky: nothing is hit and the marker is white.
    PinOn(*head, 1.2f);
    const eng::Rect inSky = crosshair.screenRect();
    ASSERT_GT(inSky.y, onHead.yMax()) << "moved up, clear of the enemy";
    f = Capture("duel_crosshair_in_sky");
    EXPECT_LT(Distance(f.At(inSky.center()), Color(1.f, 1.f, 1.f)), 0.1f) << Show(f.At(inSky.center()));
    EXPECT_GT(f.Count(inSky, Color(1.f, 1.f, 1.f), 0.1f), 150);
    EXPECT_EQ(f.Count(inSky, red, 0.1f), 0);
    // Its dark rim keeps it apart from the sky.
    EXPECT_GT(f.Count(inSky, Color(0.f, 0.f, 0.f), 0.45f), 50);

    // A shot into the sky ends the slow motion and its grey picture; the marker hides.
    TapAt(gm.Crosshair->position());
    ASSERT_TRUE(RunUntil([] { return !Machine().GameState->InSlowMo; }, 60));
    Engine::RunFrames(20);

    // The fighters: where the camera sees the enemy's head and chest and the player's gun hand,
    // the picture differs from the same frame drawn without them.
    eng::Transform* back = FindDeep(gm.Player->transform(), "Hand_R");
    ASSERT_NE(back, nullptr);
    const eng::Vec2 points[] = {OnScreen(*head), OnScreen(*chest), OnScreen(*back)};
    const char* what[] = {"enemy's head", "enemy's chest", "player's hand"};
    for (const eng::Vec2& p : points) {
        ASSERT_TRUE(p.x > 0.f && p.x < 540.f && p.y > 0.f && p.y < 960.f) << p.x << "," << p.y;
    }
    ShowRenderers(gm.Enemy->transform(), false);
    ShowRenderers(gm.Player->transform(), false);
    Engine::Step();
    const Frame empty = Capture("duel_without_fighters");
    ShowRenderers(gm.Enemy->transform(), true);
    ShowRenderers(gm.Player->transform(), true);
    Engine::Step();
    const Frame with = Capture("duel_fighters");
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(Distance(with.At(points[i]), empty.At(points[i])), 0.1f)
            << what[i] << ": " << Show(with.At(points[i])) << " over " << Show(empty.At(points[i]));
    }
    // In colour again: the enemy's face is skin, red above blue.
    const Color skin = with.At(points[0]);
    EXPECT_GT(skin.r - skin.b, 0.1f) << Show(skin);
}

// The sun casts the enemy's shadow on the street: where the light through his head meets the
// ground, the street is darker than the same street drawn without him, and a little way across
// it is not. In low quality there is no shadow map: that point keeps its light, and the ground
// beside his feet darkens instead (the blob under what stands on it).
TEST_F(ScreenshotTest, TheEnemysShadowFallsOnTheStreetAndInLowQualityABlobUnderHim) {
    SaveAccount(1, 0, 0, 0);
    LoadLevel();
    TapToStart();
    Engine::RunFrames(75);
    GameMgr& gm = *GameMgr::Instance();
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    eng::Transform* hips = FindDeep(gm.Enemy->transform(), "Hips");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(hips, nullptr);
    const eng::RenderSettings& s = view.renderer().settings;
    const Vec3 light = glm::normalize(s.lightDirection);
    const Vec3 top = head->position();
    const Vec3 shadow = top + light * ((top.y - s.groundHeight) / -light.y);
    const Vec3 across = glm::normalize(Vec3(-light.z, 0.f, light.x)) * 1.2f;
    const Vec3 feet(hips->position().x, s.groundHeight, hips->position().z);
    // Beside his feet on the side away from the player's gun (its laser comes from the right).
    const Vec3 right = gm.MainCamera->transform().right();
    const Vec3 left = -glm::normalize(Vec3(right.x, 0.f, right.z));
    auto screen = [&](const Vec3& w) {
        const Vec3 p = gm.MainCamera->WorldToScreenPoint(w);
        return eng::Vec2(p.x, p.y);
    };
    // The mean brightness of 5 x 5 pixels around a point.
    auto lum = [](const Frame& f, eng::Vec2 p) {
        float sum = 0.f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const Color c = f.At(eng::Vec2(p.x + static_cast<float>(dx), p.y + static_cast<float>(dy)));
                sum += c.r + c.g + c.b;
            }
        return sum / 75.f;
    };
    const eng::Vec2 inShadow = screen(shadow), beside = screen(shadow + across), besideFeet = screen(feet + left * 0.3f);
    for (const eng::Vec2& p : {inShadow, beside, besideFeet})
        ASSERT_TRUE(p.x > 10.f && p.x < 530.f && p.y > 10.f && p.y < 950.f) << p.x << "," << p.y;
    // Time stands still for the pairs of frames, so that only the fighter comes and goes.
    const float timeScale = eng::Time::timeScale;
    eng::Time::timeScale = 0.f;
    auto pair = [&](const std::string& name, Frame& with, Frame& without) {
        Engine::Step();
        with = Capture(name);
        ShowRenderers(gm.Enemy->transform(), false);
        Engine::Step();
        without = Capture(name + "_without_enemy");
        ShowRenderers(gm.Enemy->transform(), true);
    };
    Frame with, without;
    pair("shadow_high", with, without);
    EXPECT_LT(lum(with, inShadow), lum(without, inShadow) * 0.8f) << "his shadow on the street";
    EXPECT_NEAR(lum(with, beside), lum(without, beside), 0.02f) << "the lit street beside it";
    EXPECT_GT(view.renderer().stats().shadowMaps, 0);

    eng::Graphics::quality = eng::Quality::Low;
    pair("shadow_low", with, without);
    eng::Graphics::quality = eng::Quality::High;
    eng::Time::timeScale = timeScale;
    EXPECT_EQ(view.renderer().stats().shadowMaps, 0);
    EXPECT_NEAR(lum(with, inShadow), lum(without, inShadow), 0.02f) << "no shadow map in low quality";
    EXPECT_LT(lum(with, besideFeet), lum(without, besideFeet) * 0.85f) << "the blob beside his feet";
}

TEST_F(ScreenshotTest, InSlowMotionTheEnemysShotShowsAndAHitTintsTheGreyPictureRed) {
    SaveAccount(2, 0, 0, 0);  // past the tutorial: the enemy fires
    LoadLevel();
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    ASSERT_TRUE(Machine().GameState->InSlowMo);
    gm.Player->MaxHealth = gm.Player->Health = 100000;  // he takes every shot and lives
    eng::ParticleSystem& flash = *gm.Enemy->MuzzleFlash;
    const eng::Vec3 muzzle = gm.MainCamera->WorldToScreenPoint(gm.Enemy->ShootSpot->position());
    const eng::Rect around{muzzle.x - 30.f, muzzle.y - 30.f, 60.f, 60.f};
    auto bright = [](const Frame& f, const eng::Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
                const Color c = f.At(x, y);
                n += c.r * 0.3f + c.g * 0.59f + c.b * 0.11f > 0.88f ? 1 : 0;
            }
        return n;
    };
    Engine::Step();
    const Frame before = Capture("slowmo_before_enemy_shot");
    // His shot: a flash at his muzzle that stands out of the grey picture.
    ASSERT_TRUE(RunUntil([&] { return flash.isPlaying(); }, 600));
    Engine::Step();
    const Frame shot = Capture("slowmo_enemy_shot");
    // Some 400 pixels: a burst that reads from across the street, not a spark.
    EXPECT_GE(bright(shot, around), bright(before, around) + 400) << "the enemy's muzzle flash";
    // His bullet half-way: a bright streak where it flies, apart from the flash.
    eng::GameObject* bullet = nullptr;
    for (auto& copy : ObjectPooler::Instance()->poolDictionary.at("EnemyBullet"))
        if (copy->activeSelf()) bullet = copy.get();
    ASSERT_NE(bullet, nullptr);
    const float from = glm::length(bullet->transform().position() - gm.MainCamera->transform().position());
    ASSERT_TRUE(RunUntil(
        [&] { return glm::length(bullet->transform().position() - gm.MainCamera->transform().position()) < from * 0.55f; }, 30));
    const Frame flying = Capture("slowmo_enemy_tracer");
    const eng::Vec3 at = gm.MainCamera->WorldToScreenPoint(bullet->transform().position());
    ASSERT_GT(at.z, 0.f);
    const eng::Rect streak{at.x - 20.f, at.y - 20.f, 40.f, 40.f};
    EXPECT_GE(bright(flying, streak), bright(before, streak) + 600) << "the enemy's tracer at " << at.x << "," << at.y;

    // A hit while the picture is grey: the flash tints it red.
    ASSERT_TRUE(Machine().GameState->InSlowMo);
    const Color grey = before.At(270, 900);  // the sky
    EXPECT_LT(std::abs(grey.r - grey.b), 0.03f) << "slow motion is grey " << Show(grey);
    gm.Player->TakeDamage(1, Target::Body);
    Engine::Step();
    const Frame hit = Capture("slowmo_player_hit");
    const Color tinted = hit.At(270, 900);
    EXPECT_GT(tinted.r - tinted.g, 0.15f) << "red over the grey " << Show(tinted);
}

TEST_F(ScreenshotTest, EndScreenShowsTheWinTitleAndTheNextButton) {
    // Not the second win, which asks for a rating over the end screen.
    SaveAccount(2, 0, 0, 0);
    LoadLevel();
    TapToStart();
    WinWithAHeadshot();
    EndView& end = *UIMgr::Instance()->EndCanvas;
    ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 900));
    // Let the button's and the track's animations settle.
    Engine::RunFrames(90);
    ASSERT_TRUE(GameState::Win);
    ASSERT_EQ(end.ResultsText->text, "YOU WIN!");
    const Frame f = Capture("end_screen_win");

    const eng::Rect title = RectOf(*end.ResultsText);
    EXPECT_GT(f.Count(title, pal::kGold, 0.06f), 400) << "gold letters";
    EXPECT_LT(f.Count(title, pal::kGold, 0.06f), static_cast<int>(title.width * title.height * 0.6f)) << "letters, not a block";
    // The title stays on screen.
    EXPECT_GE(title.x, 0.f);
    EXPECT_LE(title.xMax(), 540.f);
    EXPECT_LE(title.yMax(), 960.f);

    const eng::Rect next = RectOf(*end.NextButton);
    ASSERT_GT(next.width, 0.f);
    const Color left = f.At(eng::Vec2(next.x + 12.f, next.center().y));
    EXPECT_LT(Distance(left, pal::kGreen), 0.04f) << Show(left);
    // Its caption in white letters over the green.
    EXPECT_GT(f.Count(next, Color(1.f, 1.f, 1.f), 0.08f), 200);
    // The coins earned, in gold, beside the coin and not under it.
    eng::Transform* coin = FindDeep(end.transform(), "CoinIcon");
    ASSERT_NE(coin, nullptr);
    const eng::Rect coinRect = RectOf(coin->gameObject()), amount = RectOf(*end.CurrencyText);
    EXPECT_GE(amount.x, coinRect.xMax()) << "the amount starts right of the coin";
    EXPECT_GT(f.Count(amount, pal::kGold, 0.06f), 100);
}

TEST_F(ScreenshotTest, AfterAReloadNothingOfTheReloadButtonStaysOnScreen) {
    SaveAccount(2);
    LoadLevel();
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    PinOn(*head, 1.2f);           // into the sky: the duel goes on
    gm.Player->Health = 1000000;  // and the enemy's fire cannot end it
    for (int i = 0; i < GameState::kMagazine - 1; ++i) Fire();
    Engine::RunFrames(30);
    eng::Button& reload = *gm.ReloadButton;
    ASSERT_FALSE(reload.gameObject().activeSelf());
    const Frame before = Capture("duel_before_reload_button");
    Fire();
    ASSERT_TRUE(RunUntil([&] { return reload.gameObject().activeSelf(); }, 120));
    Engine::RunFrames(30);  // the show animation is over
    const eng::Rect place = RectOf(reload);
    ASSERT_GT(place.width, 0.f);
    const Frame shown = Capture("duel_reload_button");
    // The caption's dark brown letters on the gold button.
    const Color ink(0.2f, 0.12f, 0.05f), gold = pal::kGold;
    const int inkBefore = before.Count(place, ink, 0.08f), goldBefore = before.Count(place, gold, 0.06f);
    EXPECT_GT(shown.Count(place, ink, 0.08f), inkBefore + 300) << "the caption";
    EXPECT_GT(shown.Count(place, gold, 0.06f), goldBefore + 5000) << "the button";

    Reload();
    Engine::RunFrames(60);
    const Frame after = Capture("duel_after_reload");
    // The same moment without the button at all (aiming again, in slow motion's grey).
    reload.gameObject().SetActive(false);
    Engine::Step();
    const Frame without = Capture("duel_after_reload_without_button");
    EXPECT_LE(after.Count(place, ink, 0.08f), without.Count(place, ink, 0.08f) + 20) << "no caption left behind";
    EXPECT_LE(after.Count(place, gold, 0.06f), without.Count(place, gold, 0.06f) + 20) << "no button left behind";
}

TEST_F(ScreenshotTest, RatingStarsAreEmptyUntilThePointerPicksOne) {
    SaveAccount(2);
    LoadLevel();
    eng::LinkRecorder links;  // a rating above three would open the store page
    RateMgr& rate = *RateMgr::Instance();
    rate.AskForReview();
    Engine::RunFrames(5);
    std::vector<eng::Rect> stars;
    for (int i = 0; i < rate.StarContainer->childCount(); ++i)
        stars.push_back(RectOf(rate.StarContainer->GetChild(i)->gameObject()));
    ASSERT_EQ(stars.size(), 5u);
    // Filled stars are gold over about a quarter of their square, empty ones show a light rim.
    auto filled = [](const Frame& f, const eng::Rect& r) { return f.Count(r, pal::kGold, 0.08f) > r.width * r.height * 0.15f; };
    auto rimmed = [](const Frame& f, const eng::Rect& r) { return f.Count(r, pal::kText, 0.08f) > r.width * r.height * 0.08f; };

    Frame f = Capture("rate_prompt");
    for (std::size_t i = 0; i < stars.size(); ++i) {
        EXPECT_FALSE(filled(f, stars[i])) << "star " << i + 1 << " is gold before any choice";
        EXPECT_TRUE(rimmed(f, stars[i])) << "star " << i + 1 << " shows as an empty star";
    }

    // The pointer over the third star: the rating a tap there gives lights up.
    eng::Input::PushPointerMove(stars[2].center().x, stars[2].center().y);
    Engine::RunFrames(2);
    f = Capture("rate_prompt_three_stars");
    for (std::size_t i = 0; i < stars.size(); ++i) EXPECT_EQ(filled(f, stars[i]), i < 3) << "star " << i + 1;

    // Off the stars again: all empty; a tap on the second star rates two.
    eng::Input::PushPointerMove(270.f, 300.f);
    Engine::RunFrames(2);
    f = Capture("rate_prompt_no_star");
    for (std::size_t i = 0; i < stars.size(); ++i) EXPECT_FALSE(filled(f, stars[i])) << "star " << i + 1;
    TapAt(Vec3(stars[1].center(), 0.f));
    EXPECT_FALSE(rate.Panel->activeSelf());
    ASSERT_FALSE(services.social->events.empty());
    EXPECT_EQ(services.social->events.back().name, "Rated");
    EXPECT_TRUE(links.links.empty());
}

// Pixels of `r` where `with` differs from `without`: what a model adds to the picture.
struct Model {
    std::vector<eng::Vec2> pixels;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Model ModelPixels(const Frame& with, const Frame& without, const eng::Rect& r) {
    Model m;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            if (Distance(with.At(x, y), without.At(x, y)) <= 0.05f) continue;
            m.pixels.emplace_back(static_cast<float>(x), static_cast<float>(y));
            m.x0 = std::min(m.x0, x);
            m.y0 = std::min(m.y0, y);
            m.x1 = std::max(m.x1, x);
            m.y1 = std::max(m.y1, y);
        }
    return m;
}

// Of the model's pixels, those showing one of `colours` as the scene's light shows it on a
// surface facing some way towards the eye (seen along `toEye`); the cloth's weave and folds
// make a colour a tenth lighter or darker.
int CountLit(const Frame& f, const Model& m, const std::vector<Color>& colours, const eng::RenderSettings& s, Vec3 toEye,
             float tol) {
    std::vector<Color> shades;
    constexpr int kNormals = 400;
    for (const Color& base : colours)
        for (float k : {0.9f, 1.f, 1.1f}) {
            const Color c(base.r * k, base.g * k, base.b * k, 1.f);
            for (int i = 0; i < kNormals; ++i) {
                // Spread evenly over the sphere (a golden-angle spiral); only those that face the eye.
                const float y = 1.f - 2.f * (static_cast<float>(i) + 0.5f) / kNormals;
                const float r = std::sqrt(std::max(0.f, 1.f - y * y));
                const float a = 2.39996f * static_cast<float>(i);
                const Vec3 n(r * std::cos(a), y, r * std::sin(a));
                if (glm::dot(n, toEye) > 0.f) shades.push_back(s.Shade(c, n, toEye));
            }
        }
    int n = 0;
    for (const eng::Vec2& p : m.pixels) {
        const Color px = f.At(p);
        for (const Color& lit : shades) {
            if (Distance(px, lit) <= tol) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST_F(ScreenshotTest, SkinOfferShowsTheFighterInTheOfferedSkinLitAndTurningInsideItsPicture) {
    // Three wins into the track: this win fills it and opens the offer.
    SaveAccount(3, 0, 4);
    LoadLevel();
    TapToStart();
    WinWithAHeadshot();
    eng::Renderer& renderer = view.renderer();
    RewardMgr& rewards = *RewardMgr::Instance();
    EXPECT_EQ(renderer.stats().targetPictures, 0) << "no picture before the offer";
    ASSERT_TRUE(RunUntil([&] { return rewards.RewardView->enabled(); }, 900));
    Engine::RunFrames(5);
    EXPECT_EQ(renderer.stats().targetPictures, 1);

    eng::RawImage* picture = rewards.RewardView->gameObject().GetComponentInChildren<eng::RawImage>();
    ASSERT_NE(picture, nullptr);
    const eng::Rect r = RectOf(*picture);
    ASSERT_GT(r.width, 100.f);
    const content::Outfit& look = content::PlayerOutfits().at(static_cast<std::size_t>(rewards.SkinToUnlock));
    std::printf("offered skin %d (%s)\n", rewards.SkinToUnlock, look.name);
    const Frame a = Capture("skin_offer");
    // The same picture without the model, for what he covers. Time stands still for that frame,
    // so that nothing else in the picture (the fallen enemy still settling) moves meanwhile.
    eng::GameObject& model = rewards.SkinRewardsParent->parent()->gameObject();
    model.SetActive(false);
    const float timeScale = eng::Time::timeScale;
    eng::Time::timeScale = 0.f;
    Engine::Step();
    eng::Time::timeScale = timeScale;
    const Frame empty = Capture("skin_offer_empty");
    model.SetActive(true);
    const Model m = ModelPixels(a, empty, r);

    // The offered skin's shirt, trousers and face, lit.
    // The reward camera looks along +Z at him.
    const Vec3 toEye(0.f, 0.f, -1.f);
    const int shirt = CountLit(a, m, {look.shirt, look.shirt2}, renderer.settings, toEye, 0.03f);
    const int pants = CountLit(a, m, {look.pants}, renderer.settings, toEye, 0.03f);
    const int face = CountLit(a, m, {look.skin}, renderer.settings, toEye, 0.03f);
    EXPECT_GT(shirt, 1500) << "shirt " << Show(look.shirt);
    EXPECT_GT(pants, 1000) << "trousers " << Show(look.pants);
    EXPECT_GT(face, 300) << "face and hands " << Show(look.skin);
    const int own = CountLit(a, m,
                             {look.shirt, look.shirt2, look.pants, look.skin, look.hat, look.hatBand, look.leather, look.metal,
                              look.overColour, look.over2, look.hair, look.scarfColour},
                             renderer.settings, toEye, 0.03f);
    EXPECT_GT(own, static_cast<int>(m.pixels.size() * 0.7f)) << "mostly the outfit's own colours";
    // Framed: the fighter fills most of the picture's height and stays clear of its edges,
    // with room above his head for a hat.
    EXPECT_GT(m.y1 - m.y0, static_cast<int>(r.height * 0.6f)) << m.y0 << ".." << m.y1;
    EXPECT_GT(m.y0, static_cast<int>(r.y) + 10);
    EXPECT_LT(m.y1, static_cast<int>(r.yMax()) - 30);
    EXPECT_GT(m.x0, static_cast<int>(r.x) + 10);
    EXPECT_LT(m.x1, static_cast<int>(r.xMax()) - 10);

    // Half a second later he has turned: the picture changed.
    Engine::RunFrames(30);
    const Frame b = Capture("skin_offer_turned");
    int changed = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
            changed += Distance(a.At(x, y), b.At(x, y)) > 0.1f ? 1 : 0;
    EXPECT_GT(changed, 400);

    // Closed, the offer's picture is no longer drawn.
    Press(*rewards.CloseButton);
    Engine::Step();
    EXPECT_EQ(renderer.stats().targetPictures, 0);
}

}  // namespace

namespace {

// The street's props come from the level's own number, read once the account is: the same level
// is dressed the same at every load, the next one otherwise. Nothing of the town can be struck.
TEST_F(ScreenshotTest, TheStreetIsDressedByTheLevelsOwnNumberAndNothingOfItCanBeHit) {
    auto dressing = [] {
        std::vector<std::pair<std::string, Vec3>> props;
        eng::GameObject* town = nullptr;
        eng::SceneManager::ForEachScene([&](eng::Scene& s) {
            if (town == nullptr) town = s.Find("Town");
        });
        EXPECT_NE(town, nullptr);
        if (town == nullptr) return props;
        for (eng::Transform* child : town->transform().children())
            props.emplace_back(child->gameObject().name(), child->position());
        std::vector<eng::Collider*> colliders;
        town->GetComponentsInChildren<eng::Collider>(colliders, true);
        EXPECT_TRUE(colliders.empty()) << "the town is only looked at";
        return props;
    };
    SaveAccount(2);
    LoadLevel();
    const auto first = dressing();
    LoadLevel();
    const auto again = dressing();
    SaveAccount(3);
    LoadLevel();
    const auto next = dressing();
    EXPECT_GT(first.size(), 30u) << "houses, sand, props, desert and mesas";
    EXPECT_EQ(first, again);
    EXPECT_NE(first, next);
    Capture("street");
}

}  // namespace
