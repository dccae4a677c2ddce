/*
 * Checks how opponents' levels are chosen, generated, stored and read from JSON. Account levels
 * inside the authored list come from that list; later ones are generated from seeded random draws
 * and the player's stats, then kept in the account file until a win clears them. The generation
 * tests seed the shared random generator, call GetLevel, then seed it again in Replay and rebuild
 * the level with Expected, so a changed number or order of draws shows as a mismatch. LevelMgrTest
 * loads a scene made from its own fields, BarrelTest adds a streak of levels without barrels, and
 * the LevelFile tests call the parser directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "world/GameMgr.h"

namespace fs = std::filesystem;
using game::AccountMgr;
using game::Level;
using game::LevelMgr;

namespace {

// What one generation draws, in the order it must draw it.
struct Draws {
    // Stays at 4 when no skin is drawn, which is the skin the fixed-skin levels are expected to
    // wear.
    int32_t skin = 4;
    float healthFactor = 0.f;
    int32_t divisor = 0;
    float rolls[6] = {};
};

// True for levels that draw a skin. Level 20 is the first that does not; 10 is a multiple of ten
// but lies below 11, so it still draws.
bool DrawsSkin(int32_t n) { return !(n >= 11 && n % 10 == 0); }

// Repeats the draws from the same seed. Each draw advances the generator, so leaving out the skin
// shifts every later value, and drawSkin has to match the level. This reseeds the shared
// generator, so it must not run between seeding and the generation under test.
Draws Replay(uint64_t seed, bool drawSkin) {
    eng::Random::InitState(seed);
    Draws d;
    if (drawSkin) d.skin = eng::Random::Range(0, 8);
    d.healthFactor = eng::Random::Range(4.f, 7.f);
    // The upper end of an integer range is excluded, so the divisor is 3, 4 or 5.
    d.divisor = eng::Random::Range(3, 6);
    for (float& r : d.rolls) r = eng::Random::Range(0.f, 1.f);
    return d;
}

// The level a new account (player health 35, damage 10) gets from those draws.
Level Expected(const Draws& d, int32_t healthMultiplier, int32_t damageMultiplier, float barrelBonus) {
    Level l;
    l.SkinId = d.skin;
    // Rounding comes before the multiplier: a factor of 4.26 gives 42.6, then 43, and doubled 86
    // rather than 85.
    l.Health = eng::R(d.healthFactor * 10.f) * healthMultiplier;
    // Integer division also comes first: divisor 4 and multiplier 3 give 8 * 3 = 24, where 35 * 3
    // / 4 would give 26.
    l.Damage = (35 / d.divisor) * damageMultiplier;
    game::Variety v;
    v.ChestArmor = d.rolls[0] <= 0.45f;
    v.HeadArmor = d.rolls[1] <= 0.25f;
    v.LegArmor = d.rolls[2] <= 0.5f;
    // The streak bonus is added to each barrel's base chance. Without it a roll of 0.1 misses on
    // all three; with a bonus of 0.15 the limits are 0.175, 0.16 and 0.175, and it hits. Armour
    // chances take no bonus.
    v.RightBarrel = d.rolls[3] <= barrelBonus + 0.025f;
    v.MiddleBarrel = d.rolls[4] <= barrelBonus + 0.01f;
    v.LeftBarrel = d.rolls[5] <= barrelBonus + 0.025f;
    l.Variety = v;
    return l;
}

// A level without a Variety counts as having no barrel.
bool HasBarrel(const Level& l) {
    return l.Variety && (l.Variety->RightBarrel || l.Variety->MiddleBarrel || l.Variety->LeftBarrel);
}

struct LevelMgrTest : ::testing::Test {
    std::string dir;
    // These fields are read by the scene's builder each time the scene loads, so a test must
    // change them before the load that should see them.
    std::vector<Level> authored;
    // Off by default because an enemy in the scene generates the level during creation, which
    // would use up the draws before a test can seed them.
    bool withEnemy = false;
    bool withPlayer = true;
    game::LevelGenerator generator;

    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a modifiable string
        // rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "duel-levels-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        eng::DataDir::SetPath(dir);
        eng::Engine::Reset();
        eng::sdk::FakeServices::Install();
        // Class-wide: it would carry the previous test's barrel-less streak into this one.
        LevelMgr::BarrelBonusChance = 0.f;
        eng::SceneManager::RegisterScene("Level", [this](eng::Scene& s) {
            s.CreateGameObject("Bonus").AddComponent<game::BonusLevelMgr>();
            auto& game = s.CreateGameObject("GameMgr").AddComponent<game::GameMgr>();
            s.CreateGameObject("UpgradeMgr").AddComponent<game::UpgradeMgr>();
            auto& catalogue = s.CreateGameObject("LevelMgr").AddComponent<LevelMgr>();
            catalogue.Levels = authored;
            catalogue.Generator = generator;
            // The player's fighter first: a generated enemy is computed from its stats.
            if (withPlayer) game.Player = &s.CreateGameObject("Player").AddComponent<game::Player>();
            if (withEnemy) game.Enemy = &s.CreateGameObject("Enemy").AddComponent<game::PlayerController>();
        });
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A fresh scene at account level `n` (the account as the file has it otherwise).
    void LoadAt(int32_t n) {
        eng::SceneManager::LoadScene("Level");
        // Set after the load, because loading the scene reads the account from the file and would
        // overwrite it. It reaches the file only with the next save.
        AccountMgr::AccountData.Level = n;
    }
    // The seed matters only if a level is really drawn: with a SavedLevel in the account the same
    // record comes back whatever the seed.
    Level Generate(uint64_t seed) {
        eng::Random::InitState(seed);
        return LevelMgr::Instance()->GetLevel();
    }
    // Drops the generated level from the account and its file, to draw again.
    void ForgetLevel() {
        // Cleared in memory and on disk, since the next scene load would otherwise bring the old
        // level back from the file.
        AccountMgr::AccountData.SavedLevel.reset();
        AccountMgr::Save();
        LevelMgr::BarrelBonusChance = 0.f;
    }
    // What a won duel does to the account before the next level.
    void Win() {
        // Unlike ForgetLevel this leaves BarrelBonusChance alone, so a streak without barrels
        // carries on over several wins.
        AccountMgr::AccountData.SavedLevel.reset();
        AccountMgr::AccountData.Level += 1;
        AccountMgr::Save();
    }
};

TEST_F(LevelMgrTest, AGeneratedLevelUsesTheDrawsInOrderAndIsSavedAtOnce) {
    authored = {Level{1, 40, 8, std::nullopt}, Level{2, 50, 9, std::nullopt}, Level{3, 60, 10, std::nullopt}};
    // The list is indexed from 0, so with three authored levels account level 3 is the first one
    // past the end, with d = 0.
    LoadAt(3);  // the first generated level: both multipliers 1
    const Level got = Generate(1234);
    const Draws d = Replay(1234, true);
    EXPECT_EQ(got, Expected(d, 1, 1, 0.f));
    EXPECT_EQ(LevelMgr::Instance()->SetSkin, d.skin);

    // The copy in memory is dropped first, so the level found after Load can only have come from
    // the file.
    AccountMgr::AccountData.SavedLevel.reset();
    AccountMgr::Load();
    ASSERT_TRUE(AccountMgr::AccountData.SavedLevel.has_value());
    EXPECT_EQ(*AccountMgr::AccountData.SavedLevel, got);
}

TEST_F(LevelMgrTest, AuthoredLevelsComeAsWrittenWithoutDrawsOrSaves) {
    authored = {Level{1, 40, 8, std::nullopt}, Level{2, 50, 9, game::Variety{.HeadArmor = true}}};
    LoadAt(1);
    // With the file gone, a save made by GetLevel would show as a new file.
    fs::remove(AccountMgr::FilePath());
    // Neither 0 nor a value that survives a reset or a raise unnoticed, so a change in either
    // direction would be seen.
    LevelMgr::BarrelBonusChance = 0.1f;

    eng::Random::InitState(77);
    // Account level 1 returns the second entry, index 1.
    EXPECT_EQ(LevelMgr::Instance()->GetLevel(), authored[1]);
    // If GetLevel drew nothing, the next value equals the first one after the same seed.
    const float next = eng::Random::value();
    eng::Random::InitState(77);
    EXPECT_EQ(next, eng::Random::value()) << "an authored level draws nothing";
    EXPECT_FALSE(fs::exists(AccountMgr::FilePath()));
    EXPECT_FALSE(AccountMgr::AccountData.SavedLevel.has_value());
    EXPECT_EQ(LevelMgr::BarrelBonusChance, 0.1f);
}

TEST_F(LevelMgrTest, AGeneratedLevelIsDrawnOnceAndReturnsAfterALossAndARestart) {
    LoadAt(5);
    const Level first = Generate(99);

    // Same scene: no draw, no save.
    fs::remove(AccountMgr::FilePath());
    eng::Random::InitState(5);
    EXPECT_EQ(LevelMgr::Instance()->GetLevel(), first);
    const float next = eng::Random::value();
    eng::Random::InitState(5);
    EXPECT_EQ(next, eng::Random::value());
    EXPECT_FALSE(fs::exists(AccountMgr::FilePath()));
    // Puts back the file removed above, which the reload needs in order to find the level.
    AccountMgr::Save();

    // A lost duel reloads the scene, which reads the file again.
    eng::SceneManager::LoadScene("Level");
    // A different seed, yet the same level: it was read from the file and not drawn again.
    EXPECT_EQ(Generate(6), first);

    // A restart of the application: nothing in memory survives but the file.
    eng::Engine::Reset();
    // The account is static and outlives Engine::Reset, so it is cleared by hand to stand for a
    // new process.
    AccountMgr::AccountData = game::AccountData{};
    LevelMgr::BarrelBonusChance = 0.f;
    eng::SceneManager::LoadScene("Level");
    EXPECT_EQ(AccountMgr::AccountData.Level, 5);
    EXPECT_EQ(Generate(7), first);

    // Only a win lets the next level be drawn.
    Win();
    // The win moved the account to level 6, where d = 6 still gives multipliers of 1.
    const Level second = Generate(8);
    EXPECT_EQ(second, Expected(Replay(8, true), 1, 1, 0.f));  // the restart set the barrel bonus back to 0
}

TEST_F(LevelMgrTest, GrowthMultipliersStepHalfToEven) {
    struct Case {
        int32_t d, health, damage;
    };
    // The table fits R(1 + d / 500) for health and R(1 + d / 250) for damage, with halves going to
    // the even number. For health, d 250 gives 1.5 and so 2, d 750 gives 2.5 and also 2, and d 751
    // is the first to give 3.
    const Case cases[] = {
        {0, 1, 1},    {124, 1, 1},  {125, 1, 2},  {249, 1, 2},  {250, 2, 2},   {375, 2, 2}, {376, 2, 3},
        {624, 2, 3},  {625, 2, 4},  {750, 2, 4},  {751, 3, 4},  {875, 3, 4},   {876, 3, 5}, {1124, 3, 5},
        {1249, 3, 6}, {1250, 4, 6}, {1750, 4, 8}, {1751, 5, 8}, {2249, 5, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelMgr::HealthMultiplier(c.d), c.health) << "d " << c.d;
        EXPECT_EQ(LevelMgr::DamageMultiplier(c.d), c.damage) << "d " << c.d;
    }
    // And the generation applies them to the drawn values, counting d from the authored list.
    authored = {Level{}, Level{}, Level{}};
    for (const auto& c : {cases[2], cases[4], cases[5], cases[10]}) {
        // Three authored levels come first, so d = 125 is account level 128.
        const int32_t n = 3 + c.d;
        LoadAt(n);
        const Level got = Generate(4242);
        const Level want = Expected(Replay(4242, DrawsSkin(n)), c.health, c.damage, 0.f);
        EXPECT_EQ(got.Health, want.Health) << "d " << c.d;
        EXPECT_EQ(got.Damage, want.Damage) << "d " << c.d;
        // Without this the next pass would find the saved level and return it instead of drawing
        // at its own n.
        ForgetLevel();
    }
}

TEST_F(LevelMgrTest, AFreshPlayersStrengthBoundsTheEnemy) {
    LoadAt(0);  // no authored levels: every level is generated, d = n
    std::set<int32_t> damages;
    int32_t lowest = 1000, highest = 0;
    // The factor lies between 4 and 7 and the player's damage is 10, so health must stay within 40
    // to 70. Four hundred seeds are enough to come near both ends, which shows that the whole
    // range is used.
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        const Level l = Generate(seed);
        lowest = std::min(lowest, l.Health);
        highest = std::max(highest, l.Health);
        damages.insert(l.Damage);
        // Clearing memory is enough here, as the scene is not loaded again inside the loop.
        AccountMgr::AccountData.SavedLevel.reset();
    }
    EXPECT_GE(lowest, 40);
    EXPECT_LE(highest, 70);
    EXPECT_LT(lowest, 45);
    EXPECT_GT(highest, 65);
    EXPECT_EQ(damages, (std::set<int32_t>{7, 8, 11})) << "35 divided by 3, 4 or 5";
}

// The numbers come from the generator the scene sets (data/generator.json), not from the code.
TEST_F(LevelMgrTest, AChangedGeneratorDrawsFromItsOwnNumbers) {
    // Equal ends pin the factor at 9, so health is 9 * 10 = 90 before growth, whatever the seed.
    generator.HealthFactorMin = generator.HealthFactorMax = 9.f;
    generator.DamageDivisorMin = 7;
    // The upper end is excluded, so 7 is the only possible divisor and damage is 35 / 7 = 5 before
    // growth.
    generator.DamageDivisorMax = 8;
    generator.HealthGrowthLevels = 2.f;  // d = 3: R(2.5) = 2
    generator.DamageGrowthLevels = 1.f;  // d = 3: 4
    // Rolls do not exceed 1, so a chance of 1 always grants the armour.
    generator.ChestArmorChance = generator.HeadArmorChance = generator.LegArmorChance = 1.f;
    // Level 3 is both the first level allowed and a multiple of 3, so it gets the fixed skin 6.
    generator.BossFrom = 3;
    generator.BossEvery = 3;
    generator.BossSkin = 6;
    // Loaded only after the generator is filled in, because the scene's builder copies it into
    // LevelMgr.
    LoadAt(3);
    const Level l = Generate(5);
    EXPECT_EQ(l.Health, 90 * 2);
    EXPECT_EQ(l.Damage, 35 / 7 * 4);
    EXPECT_EQ(l.SkinId, 6);
    ASSERT_TRUE(l.Variety);
    EXPECT_TRUE(l.Variety->ChestArmor && l.Variety->HeadArmor && l.Variety->LegArmor);
}

TEST_F(LevelMgrTest, EveryTenthLevelFromTwentyWearsSkinFourWithoutASkinDraw) {
    struct Case {
        int32_t n;
        bool fixedSkin;
    };
    // Levels 0 and 10 are the edge cases: multiples of ten that come before the rule starts and so
    // still draw a skin.
    for (const Case c : {Case{20, true}, Case{30, true}, Case{40, true}, Case{1000, true}, Case{10, false}, Case{0, false},
                         Case{11, false}, Case{21, false}, Case{25, false}}) {
        LoadAt(c.n);
        const Level got = Generate(31337);
        // For a fixed skin the replay leaves out the skin draw, so the first value after the seed
        // becomes the health factor.
        const Draws d = Replay(31337, !c.fixedSkin);
        EXPECT_EQ(got, Expected(d, LevelMgr::HealthMultiplier(c.n), LevelMgr::DamageMultiplier(c.n), LevelMgr::BarrelBonusChance))
            << "level " << c.n;
        if (c.fixedSkin) {
            EXPECT_EQ(got.SkinId, 4) << "level " << c.n;
        }
        ForgetLevel();
    }
}

TEST_F(LevelMgrTest, WithoutThePlayersFighterTheLevelIsMadeFromNoStatsAndTheGapIsLogged) {
    withPlayer = false;
    LoadAt(0);
    // Capturing starts after the load, so the one error counted comes from the generation itself.
    eng::LogCapture log;
    const Level got = Generate(77);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("No player's fighter has told its stats"));
    // With no stats both bases are 0, and neither the factor nor the divisor can change that; the
    // level is still returned.
    EXPECT_EQ(got.Health, 0);
    EXPECT_EQ(got.Damage, 0);
}

TEST_F(LevelMgrTest, ThePlayersFighterTellsItsStatsAgainAfterAnUpgrade) {
    LoadAt(0);
    eng::Engine::Step();  // the fighter listens to the upgrades from its first frame
    game::UpgradeMgr::Instance()->GiveUpgrade(game::UpgradeType::Damage);  // 25 damage
    const Level got = Generate(2024);
    const Draws d = Replay(2024, true);
    // Enemy health follows the player's damage, now 25: a factor of 4.2 gives 105. Enemy damage
    // follows the player's health, which this upgrade leaves at 35.
    EXPECT_EQ(got.Health, eng::R(d.healthFactor * 25.f));
    EXPECT_EQ(got.Damage, 35 / d.divisor);
}

TEST_F(LevelMgrTest, TheEnemyIsGeneratedAtCreationFromTheUpgradedPlayer) {
    // Loading first creates the account with both upgrade keys; the changes are then saved because
    // the scene load reads the file again.
    AccountMgr::Load();
    AccountMgr::AccountData.Level = 12;
    AccountMgr::AccountData.Upgrades[game::UpgradeType::Health] = 2;  // 85 health
    AccountMgr::AccountData.Upgrades[game::UpgradeType::Damage] = 1;  // 25 damage
    AccountMgr::Save();
    withEnemy = true;
    // Seeded before the load, since the enemy draws its level while the scene is being created.
    eng::Random::InitState(2024);
    eng::SceneManager::LoadScene("Level");

    const Draws d = Replay(2024, true);
    const game::PlayerController& enemy = *game::GameMgr::Instance()->Enemy;
    EXPECT_EQ(enemy.Health, eng::R(d.healthFactor * 25.f));
    EXPECT_EQ(enemy.MaxHealth, enemy.Health);
    // The upgraded health of 85 gives 28, 21 or 17 for divisors 3, 4 and 5. Level 12 is too low
    // for growth, so no multiplier appears.
    EXPECT_EQ(enemy.Damage, 85 / d.divisor);
    // The menu's later call in the same scene finds the same record.
    const Level again = LevelMgr::Instance()->GetLevel();
    EXPECT_EQ(again.Health, enemy.Health);
    EXPECT_EQ(again.Damage, enemy.Damage);
}

// A seed whose barrel rolls match `want` (lower, upper] windows for right, middle and left.
uint64_t FindSeed(bool drawSkin, float lo[3], float hi[3]) {
    // The search starts at 1 so that 0 can mean that nothing was found. The narrowest windows used
    // here, 0.07 by 0.085 by 0.07, fit about one seed in 2400, well within the limit.
    for (uint64_t seed = 1; seed < 2'000'000; ++seed) {
        const Draws d = Replay(seed, drawSkin);
        bool ok = true;
        // The barrel rolls are the last three of the six, after the three for armour.
        for (int i = 0; i < 3; ++i) ok = ok && d.rolls[3 + i] > lo[i] && d.rolls[3 + i] <= hi[i];
        if (ok) return seed;
    }
    return 0;
}

struct BarrelTest : LevelMgrTest {
    // Three generated levels in a row that show no barrel.
    void ThreeWithoutBarrels() {
        // Levels 1, 2 and 3 all draw a skin, which is why FindSeed is given true. After the third
        // win the account stands at level 4.
        LoadAt(1);
        for (int i = 0; i < 3; ++i) {
            // Read before each generation, because a level without barrels raises it: 0, 0.05 and
            // 0.1 on the three passes, and 0.15 at the end.
            const float b = LevelMgr::BarrelBonusChance;
            // A roll equal to the chance still gives a barrel, so the window opens just above the
            // current chance.
            float lo[3] = {b + 0.025f, b + 0.01f, b + 0.025f}, hi[3] = {1.f, 1.f, 1.f};
            const uint64_t seed = FindSeed(true, lo, hi);
            ASSERT_NE(seed, 0u);
            EXPECT_FALSE(HasBarrel(Generate(seed)));
            Win();
        }
        EXPECT_FLOAT_EQ(LevelMgr::BarrelBonusChance, 0.15f);
    }
};

TEST_F(BarrelTest, AfterThreeLevelsWithoutBarrelsTheRollsUseTheRaisedChances) {
    ThreeWithoutBarrels();
    // Rolls that only the bonus turns into barrels: 0.175 right, 0.16 middle, 0.175 left.
    float lo[3] = {0.03f, 0.015f, 0.03f}, hi[3] = {0.17f, 0.155f, 0.17f};
    const uint64_t seed = FindSeed(DrawsSkin(AccountMgr::AccountData.Level), lo, hi);
    ASSERT_NE(seed, 0u);
    const Level got = Generate(seed);
    ASSERT_TRUE(got.Variety.has_value());
    EXPECT_TRUE(got.Variety->RightBarrel);
    EXPECT_TRUE(got.Variety->MiddleBarrel);
    EXPECT_TRUE(got.Variety->LeftBarrel);
    EXPECT_EQ(LevelMgr::BarrelBonusChance, 0.f) << "a level with a barrel resets the bonus";
}

TEST_F(BarrelTest, TheRaisedChancesStopAtTheirLimits) {
    ThreeWithoutBarrels();
    // The windows open just above the raised chances of 0.175, 0.16 and 0.175, so a bonus applied
    // too generously would turn these rolls into barrels.
    float lo[3] = {0.18f, 0.165f, 0.18f}, hi[3] = {0.25f, 0.25f, 0.25f};
    const uint64_t seed = FindSeed(DrawsSkin(AccountMgr::AccountData.Level), lo, hi);
    ASSERT_NE(seed, 0u);
    EXPECT_FALSE(HasBarrel(Generate(seed)));
    // The fourth miss in a row adds another 0.05 to the bonus of 0.15.
    EXPECT_FLOAT_EQ(LevelMgr::BarrelBonusChance, 0.2f);
}

TEST_F(BarrelTest, AuthoredLevelsLeaveTheBonusAlone) {
    ThreeWithoutBarrels();
    // Ten authored levels now cover account level 4, and the load below hands them to LevelMgr, so
    // nothing is generated.
    authored = std::vector<Level>(10);
    LoadAt(4);
    LevelMgr::Instance()->GetLevel();
    EXPECT_FLOAT_EQ(LevelMgr::BarrelBonusChance, 0.15f);
}

// ---- Authored levels from JSON ----

TEST(LevelFile, ReadsLevelsWithAndWithoutVariety) {
    const auto levels = game::ParseLevels(R"([
        {"SkinId": 1, "Health": 40, "Damage": 8},
        {"SkinId": 2, "Health": 55, "Damage": 9, "Variety": {"ChestArmor": true, "LeftBarrel": true}},
        {"SkinId": 3, "Health": 70, "Damage": 10, "Variety": {}},
        {"SkinId": 0, "Health": 1, "Damage": 1, "Variety": null}
    ])");
    ASSERT_TRUE(levels.has_value());
    ASSERT_EQ(levels->size(), 4u);
    EXPECT_EQ((*levels)[0], (Level{1, 40, 8, std::nullopt}));
    EXPECT_EQ((*levels)[1], (Level{2, 55, 9, game::Variety{.ChestArmor = true, .LeftBarrel = true}}));
    // An empty object gives a Variety with every flag off, which differs from a missing or null
    // one, where there is no Variety at all.
    EXPECT_EQ((*levels)[2], (Level{3, 70, 10, game::Variety{}}));
    EXPECT_EQ((*levels)[3], (Level{0, 1, 1, std::nullopt}));
    // The ends of the playable ranges are taken.
    const auto ends = game::ParseLevels(R"([{"SkinId": 7, "Health": 1000000, "Damage": 1000000}])", "test.json", 8);
    ASSERT_TRUE(ends.has_value());
    EXPECT_EQ(ends->front(), (Level{7, game::kMaxLevelStat, game::kMaxLevelStat, std::nullopt}));
}

TEST(LevelFile, RefusesBadFilesWithAnErrorNamingTheProblem) {
    struct Case {
        const char* json;
        const char* mention;
    };
    // Positions in the messages count from 0, so the second entry of a list is level 1. One bad
    // entry refuses the whole list, even when the entries before it are good.
    const Case cases[] = {
        {"[{\"SkinId\": 1, \"Health\": 40", "not valid JSON"},
        {"{\"SkinId\": 1}", "expected an array"},
        {"[{\"SkinId\": 1, \"Damage\": 8}]", "level 0: \"Health\" is missing"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8}, {\"SkinId\": 1, \"Health\": \"many\", \"Damage\": 8}]",
         "level 1: \"Health\" must be an integer"},
        {"[{\"SkinId\": 1, \"Health\": 40.5, \"Damage\": 8}]", "\"Health\" must be an integer"},
        {"[{\"SkinId\": 1, \"Health\": 4000000000, \"Damage\": 8}]", "\"Health\" is 4000000000, out of range"},
        // Values no duel can be played with: a fighter who cannot die or cannot hurt, a sum
        // past 32 bits, a skin the fighters do not have; an empty list; a field given twice.
        {"[{\"SkinId\": 1, \"Health\": 2147483647, \"Damage\": 8}]", "level 0: \"Health\" is 2147483647, out of range"},
        {"[{\"SkinId\": 1, \"Health\": -2147483648, \"Damage\": 8}]", "\"Health\" is -2147483648, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 2147483647}]", "\"Damage\" is 2147483647, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": -2147483648}]", "\"Damage\" is -2147483648, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 2147483647, \"Damage\": 0}]", "\"Health\" is 2147483647, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8}, {\"SkinId\": 1, \"Health\": 0, \"Damage\": 8}]",
         "level 1: \"Health\" is 0, out of range (it must be from 1 to 1000000)"},
        {"[{\"SkinId\": 1, \"Health\": -1, \"Damage\": 8}]", "\"Health\" is -1, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 1000001, \"Damage\": 8}]", "\"Health\" is 1000001, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 0}]", "\"Damage\" is 0, out of range"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": -100}]", "\"Damage\" is -100, out of range"},
        {"[{\"SkinId\": -1, \"Health\": 40, \"Damage\": 8}]", "\"SkinId\" is -1, out of range (it must be from 0 to 7)"},
        {"[{\"SkinId\": 99, \"Health\": 40, \"Damage\": 8}]", "\"SkinId\" is 99, out of range"},
        {"[{\"SkinId\": 8, \"Health\": 40, \"Damage\": 8}]", "\"SkinId\" is 8, out of range"},
        {"[]", "no levels in the list"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8}, {\"SkinId\": 1, \"Health\": 40, \"Health\": 50, \"Damage\": 8}]",
         "level 1: \"Health\" is given twice"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8, \"Variety\": {\"LegArmor\": true, \"LegArmor\": false}}]",
         "level 0: \"LegArmor\" is given twice"},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8, \"Helth\": 3}]", "unknown field \"Helth\""},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8, \"Variety\": {\"Chest\": true}}]", "unknown Variety flag \"Chest\""},
        {"[{\"SkinId\": 1, \"Health\": 40, \"Damage\": 8, \"Variety\": {\"LegArmor\": 1}}]",
         "\"LegArmor\" must be true or false"},
        {"[3]", "level 0: expected an object"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count and the first entry belong to this file alone.
        eng::LogCapture log;
        EXPECT_FALSE(game::ParseLevels(c.json, "test.json", 8).has_value()) << c.json;
        // One error even where several fields are bad: with Health 2147483647 and Damage 0 only
        // Health is named.
        ASSERT_EQ(log.Count(eng::LogLevel::Error), 1) << c.json;
        EXPECT_NE(log.Entries()[0].message.find("test.json"), std::string::npos) << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find(c.mention), std::string::npos) << log.Entries()[0].message;
    }
}

TEST(LevelFile, LoadsFromAFileAndReportsAMissingOne) {
    // The process id in the name keeps test runs going on at the same time from sharing the file.
    const fs::path path = fs::temp_directory_path() / ("duel-levels-file-" + std::to_string(::getpid()) + ".json");
    {
        // The inner scope closes the stream, so the text is flushed to disk before LoadLevels
        // opens the file.
        std::ofstream out(path);
        out << R"([{"SkinId": 5, "Health": 45, "Damage": 7}])";
    }
    const auto levels = game::LoadLevels(path.string());
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(*levels, (std::vector<Level>{Level{5, 45, 7, std::nullopt}}));
    // Removing the file lets the same path serve as the missing one below, where the error has to
    // name it.
    fs::remove(path);

    eng::LogCapture log;
    EXPECT_FALSE(game::LoadLevels(path.string()).has_value());
    EXPECT_TRUE(log.ContainsSubstring(path.string()));
}

}  // namespace
