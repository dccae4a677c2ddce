#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "fighters/Player.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "progression/BonusLevelMgr.h"
#include "progression/Coins.h"
#include "world/GameMgr.h"

namespace fs = std::filesystem;
using game::AccountMgr;
using game::BonusLevelMgr;
using game::GameMgr;

namespace {

int g_displayRefreshes = 0;
void CountRefresh() { ++g_displayRefreshes; }

// A level scene as far as the game manager is concerned: four armour pieces and three barrels,
// all hidden, and the bonus-level manager whose earnings count into the pay.
struct GameMgrTest : ::testing::Test {
    std::string dir;
    std::vector<eng::Ref<eng::GameObject>> armor, barrels;
    size_t armorInScene = 4;
    bool withPlayer = false;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "duel-gamemgr-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        eng::DataDir::SetPath(dir);
        eng::Engine::Reset();
        eng::sdk::FakeServices::Install();
        g_displayRefreshes = 0;
        eng::SceneManager::RegisterScene("Level", [this](eng::Scene& s) {
            armor.clear();
            barrels.clear();
            for (size_t i = 0; i < armorInScene; ++i) {
                auto& go = s.CreateGameObject("Armor" + std::to_string(i));
                go.SetActive(false);
                armor.push_back(&go);
            }
            for (int i = 0; i < 3; ++i) {
                auto& go = s.CreateGameObject("Barrel" + std::to_string(i));
                go.SetActive(false);
                barrels.push_back(&go);
            }
            s.CreateGameObject("Bonus").AddComponent<BonusLevelMgr>();
            auto& mgr = s.CreateGameObject("GameMgr").AddComponent<GameMgr>();
            // Stands for the HUD's coin display, for as long as this scene lives.
            game::Coins::Changed.Subscribe(mgr, &CountRefresh);
            mgr.Armor = armor;
            mgr.ExplodingBarrels = barrels;
            if (withPlayer) mgr.Player = &s.CreateGameObject("Player").AddComponent<game::Player>();
        });
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::sdk::Services::Reset();
        BonusLevelMgr::BonusLevel = false;
        eng::DataDir::SetPath("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Load() { eng::SceneManager::LoadScene("Level"); }
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (const auto& r : armor) out.push_back(r->activeSelf());
        for (const auto& r : barrels) out.push_back(r->activeSelf());
        return out;
    }
};

TEST_F(GameMgrTest, BuildingTheSceneLoadsTheSavedAccountAndDropsUnsavedChanges) {
    Load();  // first run: creates and saves the new account
    EXPECT_TRUE(fs::exists(AccountMgr::FilePath()));
    EXPECT_TRUE(AccountMgr::AccountData.Vibrate);

    AccountMgr::AccountData.Level = 7;
    AccountMgr::AccountData.Currency = 321;
    AccountMgr::Save();
    AccountMgr::AccountData.Currency = 999;  // never saved

    Load();
    EXPECT_EQ(AccountMgr::AccountData.Level, 7);
    EXPECT_EQ(AccountMgr::AccountData.Currency, 321);
}

struct EarningsCase {
    int32_t level;
    int32_t bonusEarnings;
    bool won;
    int32_t expected;
};

TEST_F(GameMgrTest, EarningsFollowTheLevelAndRoundLostPayHalfToEvenInSinglePrecision) {
    const EarningsCase cases[] = {
        {1, 0, true, 200},
        {1, 0, false, 70},
        {0, 0, false, 35},
        {0, 0, true, 100},
        // base 250: 250 x 0.35f is exactly 87.5 in floats, an even neighbour of 88
        {1, 50, false, 88},
        // base 350: 122.5 goes down to the even 122
        {2, 50, false, 122},
        // the bonus level's bottles pay on top of a win
        {5, 1000, true, 1600},
    };
    Load();
    for (const auto& c : cases) {
        AccountMgr::AccountData.Level = c.level;
        BonusLevelMgr::Instance()->BonusEarnings = c.bonusEarnings;
        EXPECT_EQ(GameMgr::Instance()->GetEarnings(c.won), c.expected)
            << "level " << c.level << " bonus " << c.bonusEarnings << " won " << c.won;
    }
}

// The end screen pays a duel from its outcome: a win by the level it opens, a loss by its own,
// whatever the account's level is by the time the pay is counted.
TEST_F(GameMgrTest, ADuelPaysFromItsOutcomeNotFromTheAccountsLevelAtThePay) {
    struct Case {
        game::DuelOutcome outcome;
        int32_t bonusEarnings;
        int32_t expected;
    };
    const Case cases[] = {
        {{true, 0}, 0, 200},                            // the first win
        {{false, 0}, 0, 35},     {{false, 2}, 0, 105},  // 300 x 0.35
        {{true, 3}, 0, 500},                            // the fourth win
        {{true, 4}, 1000, 1600},                        // a bonus level at account level 4 with eight bottles
        {{false, 1}, 50, 88},                           // base 250: halves to even in single precision
    };
    Load();
    for (const Case& c : cases) {
        for (const int32_t accountLevel : {0, 7}) {
            AccountMgr::AccountData.Level = accountLevel;
            BonusLevelMgr::Instance()->BonusEarnings = c.bonusEarnings;
            EXPECT_EQ(GameMgr::Instance()->GetEarnings(c.outcome), c.expected)
                << "level " << c.outcome.Level << " won " << c.outcome.Won << " account level " << accountLevel;
        }
    }
}

TEST_F(GameMgrTest, UpdateCurrencySavesAndRefreshesTheDisplayEvenForZero) {
    Load();
    AccountMgr::AccountData.Currency = 100;
    GameMgr::Instance()->UpdateCurrency(-150);  // no floor here: the purchase checks first
    EXPECT_EQ(AccountMgr::AccountData.Currency, -50);
    EXPECT_EQ(g_displayRefreshes, 1);

    AccountMgr::AccountData.Currency = 0;
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData.Currency, -50) << "the change reached the file";

    fs::remove(AccountMgr::FilePath());
    GameMgr::Instance()->UpdateCurrency(0);
    EXPECT_TRUE(fs::exists(AccountMgr::FilePath()));
    EXPECT_EQ(g_displayRefreshes, 2);
}

TEST_F(GameMgrTest, VarietyShowsEachPieceInItsSlot) {
    struct Case {
        game::Variety v;
        std::vector<bool> shown;  // armour 0..3, barrels right, middle, left
    };
    const Case cases[] = {
        {{.ChestArmor = true}, {true, false, false, false, false, false, false}},
        {{.HeadArmor = true}, {false, true, false, false, false, false, false}},
        {{.LegArmor = true}, {false, false, true, true, false, false, false}},
        {{.RightBarrel = true}, {false, false, false, false, true, false, false}},
        {{.MiddleBarrel = true}, {false, false, false, false, false, true, false}},
        {{.LeftBarrel = true}, {false, false, false, false, false, false, true}},
        {{true, true, true, true, true, true}, std::vector<bool>(7, true)},
        {{}, std::vector<bool>(7, false)},
    };
    for (const auto& c : cases) {
        Load();
        GameMgr::Instance()->SetVariety(c.v);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(GameMgrTest, VarietyNeverHidesAndShowsNothingOnABonusLevel) {
    Load();
    GameMgr::Instance()->SetVariety({.ChestArmor = true});
    GameMgr::Instance()->SetVariety(game::Variety{});
    EXPECT_TRUE(armor[0]->activeSelf());

    Load();
    BonusLevelMgr::BonusLevel = true;
    GameMgr::Instance()->SetVariety({true, true, true, true, true, true});
    EXPECT_EQ(Shown(), std::vector<bool>(7, false));
}

TEST_F(GameMgrTest, AShortArmourListIsASceneErrorThatStopsAtTheMissingPiece) {
    armorInScene = 3;  // the second leg piece is missing
    Load();
    eng::LogCapture log;
    GameMgr::Instance()->SetVariety({true, true, true, true, true, true});
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Armor 3"));
    // Chest, head and the first leg were shown before the gap; the barrels come after it.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false, false, false}));
}

TEST_F(GameMgrTest, PlayerStatsAreTheFightersCurrentNumbers) {
    withPlayer = true;
    Load();
    GameMgr& mgr = *GameMgr::Instance();
    EXPECT_EQ(mgr.PlayerStats(), (game::FighterStats{35, 10}));
    mgr.Player->Health = 12;
    mgr.Player->Damage = 99;
    EXPECT_EQ(mgr.PlayerStats(), (game::FighterStats{12, 99}));
}

TEST_F(GameMgrTest, WithoutAPlayerTheStatsComeFromTheUpgradesAndTheGapIsLogged) {
    Load();
    AccountMgr::AccountData.Upgrades[game::UpgradeType::Health] = 2;
    AccountMgr::AccountData.Upgrades[game::UpgradeType::Damage] = 1;
    eng::LogCapture log;
    EXPECT_EQ(GameMgr::Instance()->PlayerStats(), (game::FighterStats{85, 25}));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

}  // namespace
