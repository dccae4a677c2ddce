// The outcome of a duel on the real level scene when both fighters fall, one a few frames
// after the other: the first death decides what the end screen shows, pays and saves.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "core/GameMgr.h"
#include "core/flow/StateMachine.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"
#include "progression/account/AccountMgr.h"
#include "progression/end/EndView.h"
#include "support/LevelDriver.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

using namespace game;
using namespace level_test;

namespace {

struct OutcomeTest : ContentTest {
    void SetUp() override {
        ContentTest::SetUp();
        GameState::Win = false;
        BonusLevelMgr::BonusLevel = false;
        TutorialMgr::TutorialActive = false;
        SaveAccount(1);  // the second duel: a win pays 300 (paid after the level goes up), a loss 70
        LoadLevel();
        TapToStart();
        GameMgr* gm = GameMgr::Instance();
        eng::Transform* head = FindDeep(gm->Enemy->transform(), "Head");
        ASSERT_NE(head, nullptr);
        PinOn(*head);
        gm->Enemy->Health = 1;  // the next headshot kills him
    }

    static PlayerController& Enemy() { return *GameMgr::Instance()->Enemy; }
    static Player& PlayerFighter() { return *GameMgr::Instance()->Player; }
    static void KillingShot() { TapAt(GameMgr::Instance()->Crosshair->position()); }
    static void FatalHit() { PlayerFighter().TakeDamage(PlayerFighter().Health + 50, Target::Body); }

    static void ExpectEndScreen(const char* title, const char* pay, int savedLevel, int savedCoins) {
        ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
        EndView& end = *UIMgr::Instance()->EndCanvas;
        ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 600));
        EXPECT_EQ(end.ResultsText->text, title);
        EXPECT_EQ(end.CurrencyText->text, pay);
        EXPECT_EQ(AccountMgr::AccountData.Level, savedLevel);
        EXPECT_EQ(AccountMgr::AccountData.Currency, savedCoins);
    }
};

TEST_F(OutcomeTest, AFatalHitThreeFramesAfterTheKillingShotLeavesTheDuelWon) {
    KillingShot();
    ASSERT_TRUE(Enemy().IsDead());
    ASSERT_TRUE(GameState::Win);
    eng::Engine::RunFrames(1);
    FatalHit();  // a bullet that was already on its way
    ASSERT_TRUE(PlayerFighter().IsDead());
    EXPECT_TRUE(GameState::Win);
    ExpectEndScreen("YOU WIN!", "+300", 2, 300);
}

TEST_F(OutcomeTest, AKillingShotThreeFramesAfterTheFatalHitLeavesTheDuelLost) {
    FatalHit();
    ASSERT_FALSE(GameState::Win);
    eng::Engine::RunFrames(1);
    KillingShot();
    EXPECT_FALSE(GameState::Win);
    ExpectEndScreen("YOU LOST!", "+70", 1, 70);
    EXPECT_FALSE(Enemy().IsDead()) << "the duel's exit reads no taps";
}

}  // namespace
