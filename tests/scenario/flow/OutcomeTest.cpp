// The outcome of a duel on the real level scene when both fighters fall, one a few frames
// after the other: the first death decides what the end screen shows, pays and saves.
#include <gtest/gtest.h>

#include "account/AccountMgr.h"
#include "content/ContentFixture.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/storage/AtomicFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"
#include "rewards/EndView.h"
#include "support/LevelDriver.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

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

// Saves of the account file since the counter was last cleared.
int g_saves = 0;
void CountSave(const std::string& path) {
    if (path == AccountMgr::FilePath()) ++g_saves;
}

// What the account file holds now, read as the next start would read it.
AccountData OnDisk() {
    const AccountData live = AccountMgr::AccountData;
    AccountMgr::Load();
    const AccountData disk = AccountMgr::AccountData;
    AccountMgr::AccountData = live;
    return disk;
}

// Leaving (closing the page, a reload) at any moment of the end screen keeps the whole outcome:
// the level, the coins and the reward track are saved together, once, when the screen begins;
// the count-up and the HUD's balance only show them afterwards.
TEST_F(OutcomeTest, TheOutcomeAndItsCoinsAreSavedOnceWhenTheDuelIsDecided) {
    struct Case {
        bool win;
        int level, coins, rewardLevel;
    };
    for (const Case& c : {Case{true, 2, 300, 4}, Case{false, 1, 70, 0}}) {
        SCOPED_TRACE(c.win ? "won" : "lost");
        if (!c.win) {
            TearDown();
            SetUp();
        }
        eng::SetAfterWriteHook(CountSave);
        g_saves = 0;
        c.win ? KillingShot() : FatalHit();
        ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
        EXPECT_EQ(g_saves, 1);
        const AccountData saved = OnDisk();
        EXPECT_EQ(saved.Level, c.level);
        EXPECT_EQ(saved.Currency, c.coins);
        EXPECT_EQ(saved.RewardLevel, c.rewardLevel);
        EndView& end = *UIMgr::Instance()->EndCanvas;
        EXPECT_EQ(end.CurrencyText->text, "+0") << "the count-up has not begun";
        EXPECT_EQ(UIMgr::Instance()->CurrencyAmount->text, "0") << "the HUD shows the pay with the count-up";
        const std::string bytes = [] {
            auto r = eng::ReadWholeFile(AccountMgr::FilePath());
            return r ? std::string(r->begin(), r->end()) : std::string();
        }();

        ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 600));
        EXPECT_EQ(g_saves, 1) << "the count-up saves nothing more";
        EXPECT_EQ(UIMgr::Instance()->CurrencyAmount->text, std::to_string(c.coins));
        auto after = eng::ReadWholeFile(AccountMgr::FilePath());
        ASSERT_TRUE(after);
        EXPECT_EQ(std::string(after->begin(), after->end()), bytes);
        eng::SetAfterWriteHook(nullptr);
    }
}

}  // namespace
