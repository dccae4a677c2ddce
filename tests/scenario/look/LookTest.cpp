// The moments a player remembers, in a real window, each checked where the art must show: the
// barrel drawn in its paint and its blast where it stood (a headshot and rapid fire before it),
// the bonus level's bottles drawn and gone once shot. The frames are kept (in
// $DUEL_SCREENSHOT_DIR, else duel-screenshots under the temporary folder) and tools/look_sheet
// lays them out as docs/look.png. Needs a display; skips without one.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "progression/BonusLevelMgr.h"
#include "ui/TutorialMgr.h"
#include "world/GameMgr.h"

namespace {

using namespace level_test;
using eng::Color;
using eng::Engine;
using eng::Vec2;
using eng::Vec3;

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

struct Frame {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    Color At(Vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x), 0, w - 1), y = std::clamp(static_cast<int>(p.y), 0, h - 1);
        const uint8_t* q = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        return Color(q[0] / 255.f, q[1] / 255.f, q[2] / 255.f, 1.f);
    }
    // The mean of the (2r + 1)^2 pixels around p: one texel of paint or wear does not decide.
    Color Around(Vec2 p, int r) const {
        Color sum(0.f, 0.f, 0.f, 1.f);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const Color c = At(p + Vec2(static_cast<float>(dx), static_cast<float>(dy)));
                sum.r += c.r, sum.g += c.g, sum.b += c.b;
            }
        const float n = static_cast<float>((2 * r + 1) * (2 * r + 1));
        return Color(sum.r / n, sum.g / n, sum.b / n, 1.f);
    }
};

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// Of the (2r + 1)^2 pixels around p, the share that differs by more than 0.1 between two frames.
float Changed(const Frame& a, const Frame& b, Vec2 p, int r) {
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Vec2 q = p + Vec2(static_cast<float>(dx), static_cast<float>(dy));
            n += Distance(a.At(q), b.At(q)) > 0.1f ? 1 : 0;
        }
    return static_cast<float>(n) / static_cast<float>((2 * r + 1) * (2 * r + 1));
}

struct LookTest : ContentTest {
    content::GameView view;
    std::filesystem::path shots;

    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        ContentTest::SetUp();
        game::GameState::Win = false;
        game::BonusLevelMgr::BonusLevel = false;
        game::TutorialMgr::TutorialActive = false;
        eng::Screen::SetSize(540, 960);
        eng::WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        o.resizable = false;
        ASSERT_TRUE(eng::Window::Open(o));
        ASSERT_TRUE(view.Open());
        const char* named = std::getenv("DUEL_SCREENSHOT_DIR");
        shots = named != nullptr && *named != '\0' ? std::filesystem::path(named)
                                                   : std::filesystem::temp_directory_path() / "duel-screenshots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        if (!view.open()) return;
        ContentTest::TearDown();
        view.Close();
    }
    Frame Capture(const std::string& name) {
        EXPECT_TRUE(eng::Window::SaveScreenshot((shots / (name + ".png")).string()));
        Frame f;
        EXPECT_TRUE(eng::Window::ReadPixels(f.px, f.w, f.h));
        return f;
    }
    // The frame once more with time standing still and `go`'s renderers off: what it covers.
    Frame Without(eng::GameObject& go, const std::string& name) {
        std::vector<eng::MeshRenderer*> renderers;
        go.GetComponentsInChildren<eng::MeshRenderer>(renderers);
        std::vector<bool> was;
        for (eng::MeshRenderer* r : renderers) was.push_back(r->enabled()), r->SetEnabled(false);
        const float scale = eng::Time::timeScale;
        eng::Time::timeScale = 0.f;
        Engine::Step();
        Frame f = Capture(name);
        eng::Time::timeScale = scale;
        for (std::size_t i = 0; i < renderers.size(); ++i) renderers[i]->SetEnabled(was[i]);
        return f;
    }
    // The enemy holds his fire, so that no hit on the player tints the pictures red.
    static void Quiet() {
        game::GameState& duel = *Machine().GameState;
        if (duel.EnemyShooting) game::GameMgr::Instance()->StopSequence(duel.EnemyShooting);
    }
    static Vec2 OnScreen(const eng::Transform& t, Vec3 local = Vec3(0.f)) {
        const Vec3 p = game::GameMgr::Instance()->MainCamera->WorldToScreenPoint(t.TransformPoint(local));
        return {p.x, p.y};
    }
};

// Account level 2 stands a barrel in the middle; shot, it bursts where it stood.
TEST_F(LookTest, TheBarrelBurstsWhereItStood) {
    SaveAccount(2);
    LoadLevel();
    Engine::RunFrames(40);
    game::GameMgr& gm = *game::GameMgr::Instance();
    eng::GameObject* barrel = nullptr;
    for (const auto& b : gm.ExplodingBarrels)
        if (b && b->activeInHierarchy()) barrel = b.get();
    ASSERT_NE(barrel, nullptr) << "the level shows a barrel";
    // In the menu's colours: the barrel in its red paint.
    const Vec2 at = OnScreen(barrel->transform());
    const Frame drawn = Capture("look_menu");
    const Frame bare = Without(*barrel, "look_barrel_bare");
    EXPECT_GT(Changed(drawn, bare, at, 16), 0.6f) << "the barrel is drawn";
    const Color paint = drawn.Around(at, 16);
    EXPECT_GT(paint.r, paint.b + 0.15f) << "in its paint";
    TapToStart();
    Quiet();
    Engine::RunFrames(40);
    Capture("look_slow_motion");
    // A headshot, then the rest of the magazine in rapid fire, the enemy kept standing.
    gm.Enemy->Health = gm.Enemy->MaxHealth = 100000;
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    PinOn(*head);
    TapAt(gm.Crosshair->position());
    Engine::RunFrames(3);
    Capture("look_headshot");
    for (int i = 0; i < 3; ++i) {
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(i == 2 ? 1 : 5);
    }
    Capture("look_rapid_fire");
    PinOn(barrel->transform());
    TapAt(gm.Crosshair->position());
    Engine::RunFrames(4);
    const Frame blast = Capture("look_explosion");
    EXPECT_GT(Changed(blast, drawn, at, 16), 0.6f) << "the blast where the barrel stood";
}

// The bonus level's bottles stand on their plank, each drawn; a shot one is gone.
TEST_F(LookTest, TheBonusBottlesAreDrawnAndAShotOneIsGone) {
    SaveAccount(4);
    LoadLevel();
    TapToStart();
    game::BonusLevelMgr& bonus = *game::BonusLevelMgr::Instance();
    ASSERT_TRUE(game::BonusLevelMgr::BonusLevel);
    Engine::RunFrames(40);
    const Frame drawn = Capture("look_bonus");
    const Frame bare = Without(*bonus.BonusLevelContainer, "look_bonus_bare");
    std::vector<eng::Transform*> bottles;
    for (eng::Transform* t : bonus.BonusLevelContainer->transform().children())
        if (t->gameObject().name().rfind("Bottle", 0) == 0) bottles.push_back(t);
    ASSERT_EQ(bottles.size(), 8u);
    // Each bottle's belly shows the bottle, but for one or two the crosshair and its laser may cover.
    int drawnBottles = 0;
    for (eng::Transform* b : bottles)
        drawnBottles += Distance(drawn.Around(OnScreen(*b, Vec3(0.f, -0.04f, 0.f)), 2),
                                 bare.Around(OnScreen(*b, Vec3(0.f, -0.04f, 0.f)), 2)) > 0.08f;
    EXPECT_GE(drawnBottles, 6);
    eng::Transform& target = *bottles[1];
    PinOn(target);
    TapAt(game::GameMgr::Instance()->Crosshair->position());
    Engine::RunFrames(20);
    EXPECT_FALSE(target.gameObject().GetComponent<eng::MeshRenderer>()->enabled());
    Capture("look_bonus_shot");
}

}  // namespace
