// Whole levels on the real level scene, headless, with taps where a player would tap and the
// save file checked between levels.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "content/ContentFixture.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/Ref.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "support/LevelDriver.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;
using eng::Vec3;

namespace {

using namespace level_test;

// Plays whole duels from the menu to the end screen and compares what the player is shown with
// what the save file holds. A test writes an account first if it needs one, loads the level, taps
// to start, then wins or loses and waits for the end screen. Class-wide flags such as
// GameState::Win outlive a scene load, so the fixture clears them before a test. Objects of the
// scene do not outlive it, so managers are fetched again through Instance() once the Next button
// has loaded the level anew.
struct LevelLoopTest : ContentTest {
    void SetUp() override {
        ContentTest::SetUp();
        GameState::Win = false;
        BonusLevelMgr::BonusLevel = false;
        TutorialMgr::TutorialActive = false;
    }

    // Reads the file itself rather than AccountMgr's live data, so a change that was made in
    // memory but not written shows up as a failure. A missing or undecodable file is recorded as a
    // failure and a default AccountData comes back, which lets the caller's remaining checks still
    // run.
    AccountData SavedAccount() {
        std::vector<uint8_t> bytes;
        std::FILE* f = std::fopen(AccountMgr::FilePath().c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            uint8_t buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
        }
        auto a = DecodeAccount(bytes);
        EXPECT_TRUE(a) << (a ? "" : a.error());
        return a ? *a : AccountData{};
    }

    // Headshots until the enemy falls, reloading as needed.
    void WinByHeadshots() {
        // An ASSERT in here leaves only this helper; the calling test runs on to its next line.
        GameMgr* gm = GameMgr::Instance();
        eng::Transform* head = FindDeep(gm->Enemy->transform(), "Head");
        ASSERT_NE(head, nullptr);
        PinOn(*head);
        for (int shot = 0; shot < 60 && !gm->Enemy->IsDead(); ++shot) {
            // ShotsFired above 5 means six shots are gone, so the reload comes before the seventh.
            // The limit of 60 shots ends the loop if the hits stop taking health, and the
            // assertion below then reports what is left.
            if (Machine().GameState->ShotsFired > 5) Reload();
            Fire();
        }
        ASSERT_TRUE(gm->Enemy->IsDead()) << "enemy health " << gm->Enemy->Health;
    }

    // Looks the view up again on each call, so after a reload it gives the new scene's end screen.
    // A reference kept across the reload would point into the old scene.
    EndView& End() { return *UIMgr::Instance()->EndCanvas; }

    // Waits in two stages because the end state begins before its button appears. Once the button
    // is there the texts and the progress fill can be compared with their final values; a test
    // that needs the values before that waits for EndState alone.
    void WaitForNextButton() {
        ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
        ASSERT_TRUE(RunUntil([this] { return End().NextButton->gameObject().activeSelf(); }, 600));
    }

    // Names are compared letter for letter, so a test must spell an event exactly as the game
    // sends it.
    int Events(const std::string& name) const {
        int n = 0;
        for (const auto& e : services.social->events) n += e.name == name ? 1 : 0;
        return n;
    }
};

// The first duel's last tip goes with the enemy: nothing asks for rapid fire over a dead man or
// the end screen.
TEST_F(LevelLoopTest, TheRapidFireTipLeavesWhenTheEnemyDies) {
    LoadLevel();
    TapToStart();
    Fire();
    Engine::RunFrames(30);
    eng::Text& tip = *TutorialMgr::Instance()->TipText;
    ASSERT_TRUE(tip.gameObject().activeInHierarchy());
    ASSERT_EQ(tip.text, "TAP QUICKLY FOR RAPID FIRE");
    WinByHeadshots();
    EXPECT_FALSE(tip.gameObject().activeInHierarchy());
    WaitForNextButton();
    EXPECT_FALSE(tip.gameObject().activeInHierarchy()) << "no tip of the first duel comes back later";
}

// A restart of the game on the first win's end screen (the page reloaded) forgets the tutorial's
// flag; the menu of level 1 still asks for the upgrade unless one was bought.
TEST_F(LevelLoopTest, AfterARestartOnTheFirstWinTheMenuStillAsksForAnUpgrade) {
    struct Case {
        int level, healthLevel;
        bool asked;
    };
    // Only the first case is asked: at level 1 with no health upgrade. The second has bought one
    // already, and the third is past level 1.
    for (const Case& c : {Case{1, 0, true}, Case{1, 1, false}, Case{2, 0, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " health " + std::to_string(c.healthLevel));
        // The framework has already run SetUp before the body and will run TearDown after it, so
        // tearing down first and setting up again keeps the two in pairs for all three cases.
        TearDown();
        SetUp();
        TutorialMgr::TutorialActive = false;  // a new run of the game
        // The 300 coins and the reward track at 4 are the same in all cases, so only the level and
        // the health upgrade can decide the result.
        SaveAccount(c.level, 300, 4, c.healthLevel);
        LoadLevel();
        TutorialMgr& tutorial = *TutorialMgr::Instance();
        EXPECT_FALSE(TutorialMgr::TutorialActive) << "the duels go on as after any restart";
        EXPECT_EQ(tutorial.UpgradeBlock->activeSelf(), c.asked);
        EXPECT_EQ(tutorial.TutorialView->enabled(), c.asked);
        if (c.asked) {
            EXPECT_EQ(tutorial.TipText->text, "USE COINS TO UPGRADE STATS");
            // The purchase ends the request as it ends the tutorial.
            UpgradeMgr::Purchased.Raise();
            EXPECT_FALSE(tutorial.TutorialView->enabled());
            EXPECT_EQ(Events("Tutorail Complete"), 1);
        }
    }
}

TEST_F(LevelLoopTest, ANewAccountPlaysTheTutorialWinsItsFirstDuelAndEndsTheTutorialWithAPurchase) {
    // A first run: no save file yet.
    LoadLevel();
    EXPECT_TRUE(TutorialMgr::TutorialActive);
    EXPECT_FALSE(UIMgr::Instance()->MenuCanvas->enabled()) << "the first menu hides at once";
    TapToStart();
    // The enemy does not fire while the tutorial runs.
    PlayerController& player = *GameMgr::Instance()->Player;
    // Taken after the duel has started and before the 480 frames of waiting, eight seconds at 60
    // frames each, so a single enemy hit in that time would show.
    const int health = player.Health;
    Engine::RunFrames(60 * 8);
    EXPECT_EQ(player.Health, health);
    EXPECT_EQ(TutorialMgr::Instance()->Step, 1);
    WinByHeadshots();
    EXPECT_EQ(TutorialMgr::Instance()->Step, 2);
    WaitForNextButton();

    EXPECT_EQ(End().ResultsText->text, "YOU WIN!");
    EXPECT_EQ(End().CurrencyText->text, "+200");
    EXPECT_TRUE(End().ProgressBubbles[0]->Check->activeSelf());
    EXPECT_FALSE(End().ProgressBubbles[1]->Check->activeSelf());
    EXPECT_EQ(End().ProgressBubbles[1]->LevelNumber->text, "2");
    EXPECT_FLOAT_EQ(End().ProgressFill->fillAmount(), 0.2f);
    EXPECT_FALSE(End().GiveReward);
    // From here the checks are on the file: the level rises from 0 to 1, and the 200 coins shown
    // on the screen are the whole balance.
    AccountData saved = SavedAccount();
    EXPECT_EQ(saved.Level, 1);
    EXPECT_EQ(saved.Currency, 200);
    EXPECT_EQ(saved.RewardLevel, 4);
    EXPECT_FALSE(saved.SavedLevel.has_value());
    ASSERT_EQ(Events("Level Completed"), 1);

    Press(*End().NextButton);
    ASSERT_TRUE(RunUntil([] { return In(Machine().MenuState.get()); }, 600));
    WaitForCover();
    // Fetched only after the menu is back and the cover is gone, since the reload made a new
    // TutorialMgr. The static TutorialActive flag is what carries the tutorial over, and the new
    // object shows Step 3.
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    EXPECT_TRUE(TutorialMgr::TutorialActive) << "the tutorial outlives the reload";
    EXPECT_EQ(tutorial.Step, 3);
    EXPECT_EQ(tutorial.TipText->text, "USE COINS TO UPGRADE STATS");
    EXPECT_TRUE(tutorial.UpgradeBlock->activeSelf());

    // The first purchase with coins ends the tutorial.
    UpgradeButton* healthButton = nullptr;
    // The scene can hold several upgrade buttons, so the one for health is picked by its object's
    // name. If the name changes, the pointer stays null and the assertion below stops the test
    // before it is used.
    for (UpgradeButton* b : eng::FindObjectsOfType<UpgradeButton>()) {
        if (b->gameObject().name() == "HealthUpgradeButton") healthButton = b;
    }
    ASSERT_NE(healthButton, nullptr);
    Press(*healthButton->Button);
    EXPECT_EQ(Events("Tutorail Complete"), 1);
    EXPECT_FALSE(TutorialMgr::TutorialActive);
    saved = SavedAccount();
    EXPECT_EQ(saved.Upgrades.at(UpgradeType::Health), 1);
    // Checks only that coins were spent, so the test does not depend on the price.
    EXPECT_LT(saved.Currency, 200);
    EXPECT_TRUE(In(Machine().MenuState.get())) << "a press on a button does not start the duel";
}

TEST_F(LevelLoopTest, ALossAtTheFirstLevelPaysThirtyFiveAndOffersARetry) {
    SaveAccount(0);
    LoadLevel();
    TapToStart();
    PlayerController& player = *GameMgr::Instance()->Player;
    // Damage is the current health plus 100, so the hit is fatal whatever health the account
    // gives.
    player.TakeDamage(player.Health + 100, Target::Body);  // the fatal hit
    WaitForNextButton();
    EXPECT_FALSE(GameState::Win);
    EXPECT_EQ(End().ResultsText->text, "YOU LOST!");
    EXPECT_EQ(End().ResultsText->color, eng::Color(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(End().CurrencyText->text, "+35");
    // The bubble's parent holds the track, so this checks the whole row and not one bubble.
    EXPECT_FALSE(End().ProgressBubbles[0]->transform().parent()->gameObject().activeSelf()) << "no track for a loss";
    eng::Text* label = End().NextButton->transform().GetChild(0)->gameObject().GetComponent<eng::Text>();
    EXPECT_EQ(label->text, "RETRY");
    const AccountData saved = SavedAccount();
    EXPECT_EQ(saved.Level, 0);
    EXPECT_EQ(saved.Currency, 35);
}

TEST_F(LevelLoopTest, TheFourthWinOffersASkinAndTheFifthIsABonusLevelOfBottles) {
    // Three wins, no coins and a reward track that ends at 4, so the next win is the one that
    // fills it.
    SaveAccount(3, 0, 4);
    LoadLevel();
    TapToStart();
    WinByHeadshots();
    // Waits for the end state alone, because the next checks need the track before its fill has
    // run; by the time the Next button shows, the fill has moved on.
    ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
    // Bubbles 1 to 3 ticked from the start; the fourth when the fill starts.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(End().ProgressBubbles[static_cast<std::size_t>(i)]->Check->activeSelf()) << i;
    EXPECT_FLOAT_EQ(End().ProgressFill->fillAmount(), 0.8f);
    RewardMgr& rewards = *RewardMgr::Instance();
    ASSERT_TRUE(RunUntil([&] { return rewards.RewardView->enabled(); }, 600)) << "the full track opens the skin offer";
    EXPECT_TRUE(End().ProgressBubbles[3]->Check->activeSelf());
    EXPECT_FLOAT_EQ(End().ProgressFill->fillAmount(), 1.f);
    // Kept before the claim, so the test holds for whichever skin is offered.
    const int offered = rewards.SkinToUnlock;
    Press(*rewards.ClaimButton);
    EXPECT_EQ(AccountMgr::AccountData.Skin, offered);
    WaitForNextButton();
    EXPECT_EQ(End().CurrencyText->text, "+500");
    AccountData saved = SavedAccount();
    EXPECT_EQ(saved.Level, 4);
    EXPECT_EQ(saved.Currency, 500);
    EXPECT_EQ(saved.Skin, offered);

    // Account level 4: a bonus level without an enemy, eight bottles at 125 each.
    Press(*End().NextButton);
    ASSERT_TRUE(RunUntil([] { return In(Machine().MenuState.get()); }, 600));
    WaitForCover();
    EXPECT_TRUE(BonusLevelMgr::BonusLevel);
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    EXPECT_EQ(bonus.EarningsPerBottle(), 125);
    EXPECT_FALSE(GameMgr::Instance()->Enemy->gameObject().activeSelf());
    TapToStart();
    eng::Transform& bottles = bonus.BonusLevelContainer->transform();
    int magazine = 0;
    for (int n = 0; n < 8; ++n) {
        eng::Transform* bottle = bottles.Find("Bottle" + std::to_string(n));
        ASSERT_NE(bottle, nullptr);
        PinOn(*bottle);
        // Bottles 0 to 5 use up the first magazine. At bottle 6 ShotsFired is 6, so one reload
        // comes here, and bottles 6 and 7 take two shots of the second magazine.
        if (Machine().GameState->ShotsFired > 5) {
            Reload();
            ++magazine;
        }
        Fire();
        Engine::RunFrames(20);  // the bullet's flight to the bottle
    }
    EXPECT_EQ(bonus.BonusEarnings, 1000);
    // The rest of the four magazines, at nothing in particular.
    while (In(Machine().GameState.get())) {
        if (Machine().GameState->ShotsFired > 5) {
            if (bonus.Reloaded >= 3) break;
            Reload();
            ++magazine;
        }
        Fire();
    }
    EXPECT_EQ(bonus.Reloaded, 3);
    WaitForNextButton();
    EXPECT_TRUE(GameState::Win);
    EXPECT_FALSE(BonusLevelMgr::BonusLevel);
    EXPECT_EQ(Events("Completed Bonus Level"), 1);
    // The bonus of 8 x 125 = 1000 plus 600 for the win itself. Wins pay 100 more per level: 200
    // for the first, 500 for the fourth, 600 for the fifth.
    EXPECT_EQ(End().CurrencyText->text, "+1600");
    // The fifth win opens a new group of four.
    EXPECT_EQ(End().ProgressBubbles[0]->LevelNumber->text, "5");
    EXPECT_EQ(End().ProgressBubbles[3]->LevelNumber->text, "8");
    EXPECT_TRUE(End().GiveReward);
    saved = SavedAccount();
    EXPECT_EQ(saved.Level, 5);
    EXPECT_EQ(saved.RewardLevel, 8);
    // The 500 from the fourth win plus this level's 1600.
    EXPECT_EQ(saved.Currency, 2100);
}

TEST_F(LevelLoopTest, TheSecondWinAsksForARatingAndTwoQuickPressesReloadOnceKeepingOnlyClassWideValues) {
    SaveAccount(1);
    LoadLevel();
    TapToStart();
    WinByHeadshots();
    WaitForNextButton();
    // The second win asks for a rating; its panel lies over the end screen until closed.
    RateMgr& rate = *RateMgr::Instance();
    ASSERT_TRUE(rate.Panel->activeInHierarchy());
    ASSERT_TRUE(RunUntil([&] { return rate.CloseButton->gameObject().activeInHierarchy(); }, 300));
    Press(*rate.CloseButton);
    EXPECT_FALSE(rate.Panel->activeInHierarchy());
    // A value set by hand on the class; finding it unchanged at the end shows that the reload
    // leaves static values alone.
    LevelMgr::BarrelBonusChance = 0.3f;
    // Refs compare equal to null once their object is destroyed, which is how the checks below see
    // that the old scene is gone. Plain pointers could not tell.
    eng::Ref<UIMgr> oldHud(UIMgr::Instance());
    eng::Ref<GameMgr> oldGame(GameMgr::Instance());
    // Capturing starts after the first load, so only loads caused by the presses are counted.
    eng::LogCapture log;
    Press(*End().NextButton);
    // Calls the button directly instead of tapping the screen, so nothing drawn over it can stop
    // the press.
    End().NextButton->Press();  // a second press, even one that gets past the fading cover
    ASSERT_TRUE(RunUntil([] { return In(Machine().MenuState.get()); }, 600));
    // Extra frames give a second load, if one had been queued, time to appear in the log.
    Engine::RunFrames(60);
    int loads = 0;
    for (const auto& e : log.Entries()) loads += e.message == "OnSceneLoaded: Level" ? 1 : 0;
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(oldHud, nullptr);
    EXPECT_EQ(oldGame, nullptr);
    EXPECT_TRUE(GameState::Win);
    EXPECT_FLOAT_EQ(LevelMgr::BarrelBonusChance, 0.3f);
    EXPECT_EQ(AccountMgr::AccountData.Level, 2);
    // The label counts from one: account level 2 is shown as duel 3.
    EXPECT_EQ(UIMgr::Instance()->LevelText->text, "DUEL 3");
}

}  // namespace
