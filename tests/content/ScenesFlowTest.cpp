// The authored levels file, the start-up scene and a whole menu-to-duel run of the level scene.
#include <fstream>
#include <string>

#include "ContentFixture.h"
#include "core/GameMgr.h"
#include "core/StateMachine.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "platform/anim/IKChain.h"
#include "platform/fx/LineRenderer.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "progression/AccountMgr.h"
#include "progression/LevelMgr.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "services/SdkMgr.h"

namespace {

using namespace game;

std::string Problems(const eng::LogCapture& log) {
    std::string all;
    for (const auto& e : log.Entries()) {
        if (e.level != eng::LogLevel::Info) all += std::string(eng::ToString(e.level)) + ": " + e.message + "\n";
    }
    return all;
}

using AuthoredLevelsTest = ContentTest;

TEST_F(AuthoredLevelsTest, TheShippedFileLoadsAGentleStart) {
    eng::LogCapture log;
    content::ReloadAuthoredLevels();
    const auto& levels = content::AuthoredLevels();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
    ASSERT_GE(levels.size(), 10u);
    ASSERT_LE(levels.size(), 15u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(levels[i].SkinId, 0);
        EXPECT_LT(levels[i].SkinId, content::kSkinCount);
        EXPECT_GT(levels[i].Health, 0);
        EXPECT_GT(levels[i].Damage, 0);
        if (i > 0) {
            EXPECT_GE(levels[i].Health, levels[i - 1].Health);
        }
    }
    // The first duel is won with a few shots of a fighter without upgrades (damage 10, body hits).
    EXPECT_LE(levels[0].Health, 40);
    EXPECT_FALSE(levels[0].Variety.has_value());
    // The scene hands the same list to the catalogue.
    eng::SceneManager::LoadScene(content::kLevelScene);
    EXPECT_EQ(LevelMgr::Instance()->Levels, levels);
}

TEST_F(AuthoredLevelsTest, AMissingOrBadFileIsAnErrorAndFallsBackToTheBuiltInList) {
    const std::string bad = (dir / "bad.json").string();
    std::ofstream(bad) << "[{\"SkinId\": 1, \"Health\": \"lots\"}]";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"missing", (dir / "none.json").string()}, {"bad", bad}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        content::SetLevelsFile(c.path);
        eng::LogCapture log;
        EXPECT_EQ(content::AuthoredLevels(), content::BuiltInLevels());
        EXPECT_GE(log.Count(eng::LogLevel::Error), 1);
        EXPECT_TRUE(log.ContainsSubstring(c.path));
    }
    EXPECT_FALSE(content::BuiltInLevels().empty());
}

TEST_F(AuthoredLevelsTest, AnEditedFileIsReadFromTheSettingPath) {
    const std::string path = (dir / "levels.json").string();
    std::ofstream(path) << R"([{"SkinId": 3, "Health": 25, "Damage": 4, "Variety": {"HeadArmor": true}}])";
    content::SetLevelsFile(path);
    EXPECT_EQ(content::LevelsFilePath(), path);
    const auto& levels = content::AuthoredLevels();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].SkinId, 3);
    ASSERT_TRUE(levels[0].Variety.has_value());
    EXPECT_TRUE(levels[0].Variety->HeadArmor);
}

using StartupSceneTest = ContentTest;

TEST_F(StartupSceneTest, StartsTheServicesOnceAndLoadsTheLevelThatReloadsWithoutDuplicates) {
    eng::LogCapture log;
    eng::SceneManager::LoadScene(content::kStartupScene);
    eng::Engine::RunFrames(5);
    ASSERT_NE(eng::SceneManager::ActiveScene(), nullptr);
    EXPECT_EQ(eng::SceneManager::ActiveScene()->name(), content::kLevelScene);
    AdMgr* ads = AdMgr::Instance();
    ASSERT_NE(ads, nullptr);
    for (int load = 0; load < 2; ++load) {
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(5);
        EXPECT_EQ(eng::FindObjectsOfType<AdMgr>().size(), 1u);
        EXPECT_EQ(eng::FindObjectsOfType<MaxABConfig>().size(), 1u);
        EXPECT_EQ(eng::FindObjectsOfType<SdkMgr>().size(), 1u);
        EXPECT_EQ(AdMgr::Instance(), ads) << "the start-up scene's ad manager keeps its pacing";
        EXPECT_EQ(eng::FindObjectsOfType<GameMgr>().size(), 1u);
    }
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
}

// ---- Smoke: the menu, a tap on empty screen, the duel ----

struct LevelSmokeTest : ContentTest {
    // `level`: the account's level, written to the save before the scene reads it.
    void Play(int level) {
        AccountMgr::AccountData = AccountData{};
        AccountMgr::AccountData.Upgrades[UpgradeType::Health] = 0;
        AccountMgr::AccountData.Upgrades[UpgradeType::Damage] = 0;
        AccountMgr::AccountData.Level = level;
        AccountMgr::Save();
        eng::LogCapture log;
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(300);
        StateMachine* machine = StateMachine::Instance();
        ASSERT_EQ(machine->CurrentState, machine->MenuState.get());
        // Open street, above the menu's buttons and below its top bar.
        eng::Input::ScriptTap(270.f, 650.f);
        eng::Engine::RunFrames(30);
        EXPECT_EQ(machine->CurrentState, machine->GameState.get());
        GameState& duel = *machine->GameState;
        for (int i = 0; i < 600 && !duel.AllowShoot; ++i) eng::Engine::Step();
        ASSERT_TRUE(duel.AllowShoot);
        GameMgr* gm = GameMgr::Instance();
        EXPECT_TRUE(gm->LaserSight->enabled());
        EXPECT_TRUE(gm->Elbow->enabled());
        // Fire the magazine at whatever the crosshair is on, then play on.
        for (int shot = 0; shot < 6 && machine->CurrentState == machine->GameState.get(); ++shot) {
            eng::Engine::RunFrames(20);
            const eng::Vec3 at = gm->Crosshair->position();
            eng::Input::ScriptTap(at.x, at.y);
            eng::Engine::RunFrames(2);
        }
        eng::Engine::RunFrames(600);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
        shotsFired = duel.ShotsFired;
        enemyHealth = gm->Enemy->Health;
        maxEnemyHealth = gm->Enemy->MaxHealth;
    }
    int shotsFired = 0, enemyHealth = 0, maxEnemyHealth = 0;
};

TEST_F(LevelSmokeTest, TheTutorialDuelPlaysFromTheMenuTap) {
    Play(0);
    EXPECT_LT(enemyHealth, maxEnemyHealth) << "the crosshair's points lie on the enemy";
}

TEST_F(LevelSmokeTest, ADuelWithTheEnemyFiringBackPlays) {
    Play(1);
    EXPECT_LT(enemyHealth, maxEnemyHealth);
}

}  // namespace
