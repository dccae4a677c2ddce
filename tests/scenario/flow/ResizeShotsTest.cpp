// The real level scene, headless, when the player turns the phone or resizes the window in the
// middle of a duel, and when the player leaves and comes back: shots after the turn strike as
// before it, and a paused duel lets no time pass and does not shoot with the tap that resumes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/Scenes.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/app/Pause.h"
#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "support/LevelDriver.h"
#include "ui/LevelLoader.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;
using eng::Vec3;

namespace {

using namespace level_test;

struct ResizeShotsTest : ContentTest {
    void TearDown() override {
        eng::Screen::SetSize(540, 960);
        ContentTest::TearDown();
    }
    // The second duel (the enemy fires), started, with one shot fired as the player did.
    static void DuelAfterOneShot(int w, int h) {
        eng::Screen::SetSize(w, h);
        SaveAccount(2, 0);
        LoadLevel();
        TapToStart();
        Fire();
    }
    // What the aim ray meets at the crosshair now: the collider's name, or "" for nothing.
    static std::string UnderCrosshair() {
        GameMgr& gm = *GameMgr::Instance();
        eng::RaycastHit hit;
        if (!eng::Physics::Raycast(gm.MainCamera->ScreenPointToRay(gm.Crosshair->position()), hit)) return "";
        return hit.collider->gameObject().name();
    }
    // Enemy health taken by five taps at the crosshair as it wanders.
    static float FiveTaps() {
        PlayerController& enemy = *GameMgr::Instance()->Enemy;
        const float before = static_cast<float>(enemy.Health);
        for (int i = 0; i < 5 && !enemy.IsDead(); ++i) Fire();
        return before - static_cast<float>(enemy.Health);
    }
};

TEST_F(ResizeShotsTest, ShotsAfterTheScreenTurnsStrikeAsBefore) {
    struct Case {
        int w, h, toW, toH;
    };
    // Turned both ways, a taller window, and a browser bar that slid away.
    const std::vector<Case> cases = {
        {390, 844, 844, 390}, {844, 390, 390, 844}, {540, 960, 960, 540}, {540, 960, 1080, 2400}, {390, 844, 390, 784},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.toW) + "x" +
                     std::to_string(c.toH));
        // The same duel (same draws) without the turn, for what five taps take.
        ContentTest::TearDown();
        ContentTest::SetUp();
        DuelAfterOneShot(c.w, c.h);
        const float unturned = FiveTaps();
        ASSERT_GT(unturned, 0.f) << "the duel this compares with strikes";

        ContentTest::TearDown();
        ContentTest::SetUp();
        DuelAfterOneShot(c.w, c.h);
        GameMgr& gm = *GameMgr::Instance();
        gm.Crosshair->Speed = 0.f;  // held still across the turn, to compare where it stands
        Engine::RunFrames(1);
        const Vec3 aimedAt = gm.MainCamera->ScreenToWorldPoint(gm.Crosshair->position());
        const std::string under = UnderCrosshair();
        eng::Screen::SetSize(c.toW, c.toH);
        Engine::RunFrames(2);
        // Still over the same spot of the world ...
        const Vec3 now = gm.MainCamera->ScreenToWorldPoint(gm.Crosshair->position());
        EXPECT_LT(glm::distance(now, aimedAt), 0.01f);
        EXPECT_EQ(UnderCrosshair(), under);
        gm.Crosshair->Speed = Crosshair::kSpeed;
        // ... heading for a target that lies on the enemy, and the taps take his health.
        const Vec3 target = gm.MainCamera->ScreenToWorldPoint(gm.Crosshair->NewPosition);
        EXPECT_LT(glm::distance(target, gm.Enemy->transform().position() + Vec3(0.f, 1.f, 0.f)), 1.5f);
        EXPECT_GE(FiveTaps(), unturned * 0.5f);
    }
}

// A press as the window gives it: the pause's cover is asked first.
void BackEndTap(float x, float y) {
    if (eng::Window::TakesPress(eng::Vec2(x, y))) {
        Engine::RunFrames(2);
        return;
    }
    eng::Input::PushPointerDown(x, y);
    Engine::Step();
    eng::Input::PushPointerUp(x, y);
    Engine::Step();
}

TEST_F(ResizeShotsTest, AwayAndBackNoTimePassesAndTheResumingTapDoesNotShoot) {
    DuelAfterOneShot(540, 960);
    GameMgr& gm = *GameMgr::Instance();
    GameState& duel = *Machine().GameState;
    PlayerController& player = *gm.Player;
    const int health = player.Health;
    const int shots = duel.ShotsFired;
    const double time = eng::Time::time;

    eng::Pause::SetHidden(true);
    Engine::RunSeconds(6.f);
    eng::Pause::SetHidden(false);
    Engine::RunSeconds(2.f);  // back, under TAP TO CONTINUE
    EXPECT_EQ(eng::Pause::Cover(), eng::PauseCover::TapToContinue);
    EXPECT_EQ(eng::Time::time, time);
    EXPECT_EQ(player.Health, health) << "the enemy fired at a paused duel";

    const Vec3 at = gm.Crosshair->position();
    BackEndTap(at.x, at.y);
    EXPECT_FALSE(eng::Pause::Active());
    EXPECT_EQ(duel.ShotsFired, shots) << "the tap that resumed also shot";
    EXPECT_GT(eng::Time::time, time);
    Fire();
    EXPECT_EQ(duel.ShotsFired, shots + 1) << "the next tap is the game's";

    // Left running as long, the enemy does fire: the pause above is what kept him still.
    Engine::RunSeconds(8.f);
    EXPECT_LT(player.Health, health);
}

// The game started behind a cover (a page opened sideways or as a second tab, a window that
// starts without its focus): the level opens behind it as far as its menu, with no time passing,
// so the cover shows the game and not an empty screen; the game goes on once the cover goes.
TEST_F(ResizeShotsTest, AGameOpenedBehindACoverShowsItsMenuWithNoTimePassing) {
    struct Case {
        const char* name;
        void (*hold)();
        void (*release)();
        eng::PauseCover cover;
    };
    const Case cases[] = {
        {"sideways", [] { eng::Pause::SetLandscapePhone(true); }, [] { eng::Pause::SetLandscapePhone(false); },
         eng::PauseCover::TurnUpright},
        {"another tab", [] { eng::Pause::SetOtherTab(true); }, [] { eng::Pause::SetOtherTab(false); }, eng::PauseCover::OtherTab},
        {"no focus", [] { eng::Pause::Interrupt(); }, [] {}, eng::PauseCover::TapToContinue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentTest::TearDown();
        ContentTest::SetUp();
        SaveAccount(3, 0);
        c.hold();
        eng::SceneManager::LoadScene(content::kStartupScene);
        Engine::RunFrames(30);
        ASSERT_EQ(eng::Pause::Cover(), c.cover);
        eng::Scene* scene = eng::SceneManager::ActiveScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->name(), content::kLevelScene) << "the level opened behind the cover";
        ASSERT_TRUE(In(Machine().MenuState.get())) << "as far as its menu";
        EXPECT_TRUE(UIMgr::Instance()->MenuCanvas->enabled());
        EXPECT_FALSE(LevelLoader::Instance()->LoadingCanvas->enabled()) << "the loading cover does not hide the menu";
        EXPECT_EQ(eng::Time::time, 0.0) << "no game time passed";
        const uint64_t frames = eng::Time::frameCount;
        Engine::RunFrames(30);
        EXPECT_EQ(eng::Time::frameCount, frames) << "once open, a held game runs no more frames";
        EXPECT_EQ(eng::SceneManager::ActiveScene(), scene);

        // The cover goes (its reason, then the tap it leaves), and the game goes on.
        c.release();
        BackEndTap(270.f, 480.f);
        ASSERT_FALSE(eng::Pause::Active());
        EXPECT_TRUE(In(Machine().MenuState.get())) << "the tap that took the cover away did not start the duel";
        TapToStart();
        EXPECT_GT(eng::Time::time, 0.0);
    }
}

}  // namespace
