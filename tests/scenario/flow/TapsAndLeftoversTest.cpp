// The real level scene, headless, as a player meets it: quick clicks on the menu's panel, a
// reload button after its reload, the tutorial's menu request after the menu, and the bonus
// level's crosshair over the bottles.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "content/ContentFixture.h"
#include "duel/Bottle.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"
#include "progression/BonusLevelMgr.h"
#include "rewards/EndView.h"
#include "support/LevelDriver.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;
using eng::Vec2;
using eng::Vec3;

namespace {

using namespace level_test;

struct TapsTest : ContentTest {
    void SetUp() override {
        ContentTest::SetUp();
        GameState::Win = false;
        BonusLevelMgr::BonusLevel = false;
        TutorialMgr::TutorialActive = false;
    }

    int Events(const std::string& name) const {
        return static_cast<int>(std::count_if(services.social->events.begin(), services.social->events.end(),
                                              [&](const auto& e) { return e.name == name; }));
    }

    // A click as a quick mouse gives it: down and up within one frame.
    static void QuickClick(Vec2 p) {
        eng::Input::PushPointerDown(p.x, p.y);
        eng::Input::PushPointerUp(p.x, p.y);
        Engine::RunFrames(2);
    }
    static Vec2 Middle(const eng::Component& c) { return RectOf(c.gameObject()).center(); }

    // The bottle the duel's aim ray meets through the crosshair now, or null.
    static eng::GameObject* BottleUnderCrosshair() {
        GameMgr* gm = GameMgr::Instance();
        eng::RaycastHit hit;
        if (!eng::Physics::Raycast(gm->MainCamera->ScreenPointToRay(gm->Crosshair->position()), hit)) return nullptr;
        eng::GameObject& go = hit.collider->gameObject();
        return go.CompareTag("Bottle") ? &go : nullptr;
    }
    static int BrokenBottles() {
        int n = 0;
        std::vector<Bottle*> bottles;
        BonusLevelMgr::Instance()->BonusLevelContainer->GetComponentsInChildren<Bottle>(bottles, true);
        for (Bottle* b : bottles) n += b->gameObject().GetComponent<eng::Collider>()->enabled() ? 0 : 1;
        return n;
    }
    // Account level 4: the first bonus level, its duel begun.
    void StartBonusLevel() {
        SaveAccount(4);
        LoadLevel();
        ASSERT_TRUE(BonusLevelMgr::BonusLevel);
        TapToStart();
    }
};

TEST_F(TapsTest, AQuickClickOnTheSettingsPanelNeverStartsTheDuel) {
    SaveAccount(2);
    LoadLevel();
    SettingsUI& settings = *eng::FindObjectOfType<SettingsUI>();
    GameState* duel = Machine().GameState.get();
    struct Case {
        const char* what;
        eng::Ref<eng::Button> SettingsUI::*button;
        bool panelAfter;
    };
    const Case cases[] = {
        {"settings button", &SettingsUI::SettingsButton, true},
        {"vibration switch", &SettingsUI::VibrateButton, true},
        {"sound switch", &SettingsUI::SoundButton, true},
        {"close button", &SettingsUI::CloseButton, false},  // the panel goes in the same frame
        {"settings button again", &SettingsUI::SettingsButton, true},
        {"close button again", &SettingsUI::CloseButton, false},
    };
    for (const Case& c : cases) {
        QuickClick(Middle(*(settings.*c.button)));
        Engine::RunFrames(30);
        EXPECT_EQ(settings.SettingsPanel->activeSelf(), c.panelAfter) << c.what;
        EXPECT_FALSE(Machine().CurrentState == duel || Machine().InTransition) << c.what << " started the duel";
    }
    EXPECT_EQ(Events("Level Started"), 0);
    // A quick click on the open street still starts it.
    QuickClick(Vec2(270.f, 650.f));
    ASSERT_TRUE(RunUntil([] { return In(Machine().GameState.get()) && Machine().GameState->AllowShoot; }, 600));
    EXPECT_EQ(Events("Level Started"), 1);
}

TEST_F(TapsTest, AHiddenReloadButtonTakesNoTapEvenOnItsVeryPoint) {
    // Health to outlast the enemy's fire through a magazine, a reload and two more shots.
    SaveAccount(2, 0, 0, 30);
    LoadLevel();
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    GameState& gs = *Machine().GameState;
    // The enemy fires back meanwhile: enough health to outlive two magazines of his shots.
    gm.Player->MaxHealth = gm.Player->Health = 1'000'000;
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    PinOn(*head, 1.2f);  // into the sky: the duel goes on
    for (int i = 0; i < GameState::kMagazine; ++i) Fire();
    Reload();
    ASSERT_EQ(Events("Reloaded"), 1);
    Fire();
    Fire();
    ASSERT_EQ(gs.ShotsFired, 2);
    Engine::RunFrames(30);  // the button's hide animation is over

    eng::Button& reload = *gm.ReloadButton;
    EXPECT_TRUE(reload.gameObject().activeSelf()) << "hidden by shrinking, not by switching off";
    const eng::Rect r = RectOf(reload.gameObject());
    EXPECT_EQ(r.width * r.height, 0.f) << "shrunk to nothing";
    // A tap exactly where it shrank to: a shot like any other, and no free reload.
    const Vec3 at = reload.transform().position();
    eng::Transform* caption = reload.transform().GetChild(0);
    for (Vec2 p : {Vec2(at.x, at.y), RectOf(caption->gameObject()).center()}) {
        eng::EventSystem& system = *eng::EventSystem::current();
        EXPECT_EQ(system.ButtonAt(p), nullptr) << p.x << "," << p.y;
    }
    TapAt(at);
    Engine::RunFrames(120);
    EXPECT_EQ(Events("Reloaded"), 1);
    EXPECT_EQ(gs.ShotsFired, 3);
}

TEST_F(TapsTest, TheTutorialsRequestForAnUpgradeStaysInTheMenu) {
    // The tutorial still runs (no upgrade bought yet): the menu of duel 2 asks for one.
    TutorialMgr::TutorialActive = true;
    SaveAccount(1, 0);
    LoadLevel();
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    ASSERT_EQ(tutorial.Step, 3);
    ASSERT_TRUE(tutorial.TutorialView->enabled());
    ASSERT_TRUE(tutorial.UpgradeBlock->activeInHierarchy());
    ASSERT_TRUE(tutorial.TipText->IsShown());

    // The player starts the duel without buying: nothing of the request stays over the duel.
    TapToStart();
    std::vector<eng::UIDrawItem> drawn;
    for (int second = 0; second < 6; ++second) {
        Engine::RunFrames(60);
        eng::UI::CollectDrawList(drawn);
        for (const eng::UIDrawItem& item : drawn) {
            EXPECT_NE(item.canvas, tutorial.TutorialView.get()) << item.graphic->gameObject().name() << " over the duel";
        }
    }
    EXPECT_FALSE(tutorial.UpgradeBlock->activeInHierarchy());
    EXPECT_TRUE(TutorialMgr::TutorialActive) << "the tutorial itself goes on until a purchase";
}

TEST_F(TapsTest, TheBonusCrosshairPassesOverEveryBottleThroughTheMagazines) {
    StartBonusLevel();
    GameMgr& gm = *GameMgr::Instance();
    Crosshair& crosshair = *gm.Crosshair;
    GameState& gs = *Machine().GameState;
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    // The floor rises as targets come and stops for good on the fourth row (or the last).
    const int rows = static_cast<int>(crosshair.CurrentShootSpots.ShootRows.size());
    const int top = std::min(3, rows - 1);

    // A player who fires now and then where no bottle is (every third target), through all four
    // magazines; the trace counts what lies under the crosshair once the floor has stopped. A
    // shot that breaks a bottle all the same had it under the crosshair too.
    std::set<std::string> seen;
    Vec3 target = crosshair.NewPosition;
    int targets = 0, sinceShot = 0;
    for (int frame = 0; frame < 60 * 600 && In(Machine().GameState.get()); ++frame) {
        if (gs.ShotsFired >= GameState::kMagazine && bonus.Reloaded < 3) Reload();
        Engine::Step();
        if (crosshair.NewPosition != target) {
            target = crosshair.NewPosition;
            ++sinceShot;
            if (crosshair.Positions == top) ++targets;
        }
        if (crosshair.Positions != top) continue;
        if (eng::GameObject* bottle = BottleUnderCrosshair()) {
            seen.insert(bottle->name());
        } else if (gs.AllowShoot && sinceShot >= 3) {
            TapAt(crosshair.position());
            sinceShot = 0;
        }
        std::vector<Bottle*> bottles;
        bonus.BonusLevelContainer->GetComponentsInChildren<Bottle>(bottles, true);
        for (Bottle* b : bottles) {
            if (!b->gameObject().GetComponent<eng::Collider>()->enabled()) seen.insert(b->gameObject().name());
        }
    }
    EXPECT_FALSE(In(Machine().GameState.get())) << "the fourth magazine ends the level";
    EXPECT_GE(targets, 40);
    std::string names;
    for (const std::string& n : seen) names += n + " ";
    EXPECT_EQ(seen.size(), 8u) << "under the crosshair: " << names;
}

TEST_F(TapsTest, APlayerWhoFiresOverBottlesBreaksAllEightInTheFourMagazines) {
    StartBonusLevel();
    GameMgr& gm = *GameMgr::Instance();
    GameState& gs = *Machine().GameState;
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    int shots = 0;
    for (int frame = 0; frame < 60 * 600 && In(Machine().GameState.get()); ++frame) {
        if (!gs.AllowShoot) {
            if (gs.ShotsFired >= GameState::kMagazine && bonus.Reloaded < 3) Reload();
            Engine::Step();
            continue;
        }
        // Over a whole bottle, or anywhere once none is left.
        if (BottleUnderCrosshair() != nullptr || BrokenBottles() == 8) {
            TapAt(gm.Crosshair->position());
            ++shots;
            Engine::RunFrames(4);  // the bullet's flight
            continue;
        }
        Engine::Step();
    }
    EXPECT_EQ(shots, 4 * GameState::kMagazine);
    EXPECT_EQ(BrokenBottles(), 8);
    EXPECT_EQ(bonus.BonusEarnings, 8 * 125);
    ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
    EndView& end = *UIMgr::Instance()->EndCanvas;
    ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 900));
    EXPECT_EQ(end.CurrencyText->text, "+1600");
}

}  // namespace
