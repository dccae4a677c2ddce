// The authored levels file, the start-up scene and a whole menu-to-duel run of the level scene.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ContentFixture.h"
#include "account/AccountMgr.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/anim/IKChain.h"
#include "platform/fx/LineRenderer.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/scene/SceneManager.h"
#include "progression/LevelMgr.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "services/SdkMgr.h"
#include "world/GameMgr.h"

namespace {

using namespace game;

// Drives the levels file and the real scenes from outside: a test writes a save or names a levels
// file, loads a scene, steps frames, then reads the singletons and the captured log. The order
// matters, because a save has to be on disk before the scene loads and a capture has to exist
// before the messages it should hold. Levels come from a path set by the program, else from the
// environment variable, else from the built-in copy. This helper joins the captured entries above
// Info into one text, so a failed log check shows what was logged.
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
    // The reload comes after the capture is opened, so that complaints about the file land in it.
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
            // Health may stay level but not fall from one level to the next; the first has no
            // predecessor to compare with.
            EXPECT_GE(levels[i].Health, levels[i - 1].Health);
        }
    }
    // The first duel is won with a few shots of a fighter without upgrades (damage 10, body hits).
    EXPECT_LE(levels[0].Health, 40);
    // With at most 40 health and 10 damage a hit, four body hits are enough; the first enemy also
    // carries no variety.
    EXPECT_FALSE(levels[0].Variety.has_value());
    // The scene hands the same list to the catalogue.
    eng::SceneManager::LoadScene(content::kLevelScene);
    EXPECT_EQ(LevelMgr::Instance()->Levels, levels);
}

// The shipped file, read from the source tree only here, in the test.
std::vector<Level> ShippedLevels() {
    // This path is built from the test directory macro, so the expected list doesn't depend on the
    // path lookup under test. A failed read is reported and gives an empty list, since an ASSERT
    // can't be used in a function that returns a value.
    const auto levels = game::LoadLevels(std::string(DUEL_TEST_DIR) + "/../data/levels.json");
    EXPECT_TRUE(levels.has_value());
    return levels.value_or(std::vector<Level>{});
}

// Sets DUEL_LEVELS_FILE for one scope.
struct LevelsFileVariable {
    // The last argument overwrites a value already set. Setting the variable alone isn't relied on
    // to change the levels: the tests call ReloadAuthoredLevels or SetLevelsFile afterwards.
    explicit LevelsFileVariable(const std::string& path) { ::setenv("DUEL_LEVELS_FILE", path.c_str(), 1); }
    // Removes the variable outright; a value it had before the scope is not put back.
    ~LevelsFileVariable() { ::unsetenv("DUEL_LEVELS_FILE"); }
};

TEST_F(AuthoredLevelsTest, WithoutANamedOrInstalledFileTheBuiltInCopyOfTheShippedFileIsPlayed) {
    eng::LogCapture log;
    content::ReloadAuthoredLevels();
    // No file is looked for: not beside the test program, and never in the source tree.
    EXPECT_EQ(content::LevelsFilePath(), "");
    const std::vector<Level> shipped = ShippedLevels();
    // The exact count changes with the shipped file. It also stops a failed read here, before an
    // empty list could equal another empty list.
    ASSERT_EQ(shipped.size(), 13u);
    EXPECT_EQ(content::BuiltInLevels(), shipped);
    EXPECT_EQ(content::AuthoredLevels(), shipped);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
}

TEST_F(AuthoredLevelsTest, ANamedFileThatIsMissingOrBadIsAnErrorAndTheBuiltInCopyIsPlayed) {
    const std::string bad = (dir / "bad.json").string();
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before anything reads it.
    std::ofstream(bad) << "[{\"SkinId\": 1, \"Health\": \"lots\"}]";
    const std::string notJson = (dir / "cut.json").string();
    std::ofstream(notJson) << "[{\"SkinId\": 1, \"Health\": 40";
    // One good level and one that could never be won: the whole file is refused.
    const std::string unplayable = (dir / "unplayable.json").string();
    std::ofstream(unplayable)
        << R"([{"SkinId": 1, "Health": 30, "Damage": 5}, {"SkinId": 2, "Health": 2147483647, "Damage": 0}])";
    const std::string fifo = (dir / "fifo.json").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        bool byVariable;
        std::string reason;  // what the message says of the file, after its path
    } cases[] = {{"missing", (dir / "none.json").string(), false, ""},
                 {"bad", bad, false, ": level 0: \"Health\" must be an integer"},
                 {"missing, named by the variable", (dir / "none.json").string(), true, ""},
                 {"not JSON, named by the variable", notJson, true, ": not valid JSON"},
                 {"unplayable", unplayable, false, ": level 1: \"Health\" is 2147483647, out of range"},
                 {"a FIFO, read without waiting on it", fifo, true, " is not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives until the end of the loop body, and holds a variable only in the cases that need
        // one.
        std::optional<LevelsFileVariable> variable;
        if (c.byVariable) {
            variable.emplace(c.path);
            content::ReloadAuthoredLevels();
        } else {
            // No reload call follows: setting a path has to be enough by itself to make the next
            // AuthoredLevels call use it.
            content::SetLevelsFile(c.path);
        }
        EXPECT_EQ(content::LevelsFilePath(), c.path);
        // The capture opens after the path is set, yet the errors must be in it, so the file has
        // to be read by the AuthoredLevels call below and not earlier.
        eng::LogCapture log;
        EXPECT_EQ(content::AuthoredLevels(), ShippedLevels());
        EXPECT_GE(log.Count(eng::LogLevel::Error), 1);
        EXPECT_TRUE(log.ContainsSubstring("could not use " + c.path + "; playing the built-in copy of the levels"))
            << Problems(log);
        // The reason follows the path directly. For the missing file it is empty, so there only
        // the path is required.
        EXPECT_TRUE(log.ContainsSubstring(c.path + c.reason)) << Problems(log);
        // The balance tool asks the same question and gets the same answer.
        eng::Result<std::vector<Level>> checked = content::CheckLevelsFile(c.path);
        // Stops the test here on an unexpected success, since error() is read next.
        ASSERT_FALSE(checked.ok());
        EXPECT_NE(checked.error().find(c.path + c.reason), std::string::npos) << checked.error();
        // Clears the set path, which would otherwise win over the variable in a later case.
        content::SetLevelsFile("");
    }
}

TEST_F(AuthoredLevelsTest, AnEditedFileIsReadFromTheNamedPath) {
    const std::string path = (dir / "levels.json").string();
    std::ofstream(path) << R"([{"SkinId": 3, "Health": 25, "Damage": 4, "Variety": {"HeadArmor": true}}])";
    const std::string other = (dir / "other.json").string();
    std::ofstream(other) << R"([{"SkinId": 2, "Health": 5, "Damage": 1}, {"SkinId": 1, "Health": 6, "Damage": 1}])";
    content::SetLevelsFile(path);
    EXPECT_EQ(content::LevelsFilePath(), path);
    // After each later change the list is fetched again instead of being read through this
    // reference.
    const auto& levels = content::AuthoredLevels();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].SkinId, 3);
    ASSERT_TRUE(levels[0].Variety.has_value());
    EXPECT_TRUE(levels[0].Variety->HeadArmor);

    // The variable names a file too; a file set by the program comes first.
    LevelsFileVariable variable(other);
    content::ReloadAuthoredLevels();
    // One level means the set path still wins: the file named by the variable holds two.
    EXPECT_EQ(content::AuthoredLevels().size(), 1u);
    content::SetLevelsFile("");
    // With the set path cleared, the variable shows through, again without a reload call.
    EXPECT_EQ(content::LevelsFilePath(), other);
    EXPECT_EQ(content::AuthoredLevels(), (std::vector<Level>{Level{2, 5, 1, std::nullopt}, Level{1, 6, 1, std::nullopt}}));
}

using SaveValuesTest = ContentTest;

// A hand-edited save with skins the scene lacks: both fighters show skin 0 instead of nothing.
TEST_F(SaveValuesTest, SkinsTheSceneLacksAndANegativeUpgradeLoadIntoRange) {
    AccountData a;
    a.Vibrate = a.Sound = true;
    a.Level = 20;  // past the authored levels: the saved level is the enemy
    a.Skin = 12;
    a.SavedLevel = Level{-4, 50, 5, std::nullopt};
    a.Upgrades.insert(UpgradeType::Health, -2);
    a.Upgrades.insert(UpgradeType::Damage, 0);
    AccountMgr::AccountData = a;
    // Writes the faulty values to the save first, so that the scene load meets them as it would a
    // player's file.
    AccountMgr::Save();

    eng::LogCapture log;
    eng::SceneManager::LoadScene(content::kLevelScene);
    eng::Engine::RunFrames(2);
    GameMgr* gm = GameMgr::Instance();
    ASSERT_NE(gm, nullptr);
    // A braced list needs one element type, hence the cast of the player to its controller base.
    for (PlayerController* fighter : {static_cast<PlayerController*>(gm->Player.get()), gm->Enemy.get()}) {
        SCOPED_TRACE(fighter->gameObject().name());
        // Checked first because the loop below asks for every child up to kSkinCount.
        ASSERT_EQ(fighter->SkinParent->childCount(), content::kSkinCount);
        for (int i = 0; i < content::kSkinCount; ++i)
            EXPECT_EQ(fighter->SkinParent->GetChild(i)->gameObject().activeSelf(), i == 0) << i;
    }
    // The upgrade of -2 counts as 0, which gives 35. The enemy keeps the saved 50, as only its
    // skin was out of range.
    EXPECT_EQ(gm->Player->MaxHealth, 35);
    EXPECT_EQ(gm->Enemy->MaxHealth, 50);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
    for (const char* fix : {"Skin = 12 is not a skin of the scene (0 to 7); it is set to 0",
                            "SavedLevel.SkinId = -4 is not a skin of the scene (0 to 7); it is set to 0",
                            "Upgrades[Health] = -2 is below 0; it is set to 0"}) {
        EXPECT_TRUE(log.ContainsSubstring(fix)) << fix << "\n" << Problems(log);
    }
    // Three values out of range, three warnings: the Damage upgrade of 0 and the level of 20 are
    // accepted silently.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 3) << Problems(log);
}

using StartupSceneTest = ContentTest;

TEST_F(StartupSceneTest, StartsTheServicesOnceAndLoadsTheLevelThatReloadsWithoutDuplicates) {
    eng::LogCapture log;
    eng::SceneManager::LoadScene(content::kStartupScene);
    eng::Engine::RunFrames(5);
    ASSERT_NE(eng::SceneManager::ActiveScene(), nullptr);
    // The test asks only for the start-up scene; within five frames that scene has to move on to
    // the level by itself.
    EXPECT_EQ(eng::SceneManager::ActiveScene()->name(), content::kLevelScene);
    AdMgr* ads = AdMgr::Instance();
    ASSERT_NE(ads, nullptr);
    for (int load = 0; load < 2; ++load) {
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(5);
        EXPECT_EQ(eng::FindObjectsOfType<AdMgr>().size(), 1u);
        EXPECT_EQ(eng::FindObjectsOfType<MaxABConfig>().size(), 1u);
        EXPECT_EQ(eng::FindObjectsOfType<SdkMgr>().size(), 1u);
        // A count of one would also hold if the manager were destroyed and built anew, so the
        // pointer is compared too.
        EXPECT_EQ(AdMgr::Instance(), ads) << "the start-up scene's ad manager keeps its pacing";
        EXPECT_EQ(eng::FindObjectsOfType<GameMgr>().size(), 1u);
    }
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
}

// ---- Smoke: the menu, a tap on empty screen, the duel ----

struct LevelSmokeTest : ContentTest {
    // `level`: the account's level, written to the save before the scene reads it.
    void Play(int level) {
        // The account is static and may hold what an earlier test left, so it is replaced whole
        // before the save.
        AccountMgr::AccountData = AccountData{};
        AccountMgr::AccountData.Upgrades[UpgradeType::Health] = 0;
        AccountMgr::AccountData.Upgrades[UpgradeType::Damage] = 0;
        AccountMgr::AccountData.Level = level;
        AccountMgr::Save();
        eng::LogCapture log;
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(300);
        StateMachine* machine = StateMachine::Instance();
        // An ASSERT in this helper returns from Play only; the calling test goes on to its own
        // checks.
        ASSERT_EQ(machine->CurrentState, machine->MenuState.get());
        // Open street, above the menu's buttons and below its top bar.
        eng::Input::ScriptTap(270.f, 650.f);
        eng::Engine::RunFrames(30);
        EXPECT_EQ(machine->CurrentState, machine->GameState.get());
        GameState& duel = *machine->GameState;
        // Steps frame by frame and stops as soon as shooting is allowed. The limit of 600 turns a
        // duel that never opens into a failure instead of a hang.
        for (int i = 0; i < 600 && !duel.AllowShoot; ++i) eng::Engine::Step();
        ASSERT_TRUE(duel.AllowShoot);
        GameMgr* gm = GameMgr::Instance();
        EXPECT_TRUE(gm->LaserSight->enabled());
        EXPECT_TRUE(gm->Elbow->enabled());
        // Fire the magazine at whatever the crosshair is on, then play on.
        for (int shot = 0; shot < 6 && machine->CurrentState == machine->GameState.get(); ++shot) {
            eng::Engine::RunFrames(20);
            // Read afresh for each shot, right before the tap, so the tap lands where the
            // crosshair is now and not where it was 20 frames ago. The loop ends early if the duel
            // leaves its state before the sixth shot.
            const eng::Vec3 at = gm->Crosshair->position();
            eng::Input::ScriptTap(at.x, at.y);
            eng::Engine::RunFrames(2);
        }
        // The long run after the shots lets what follows them play out while the log is still
        // captured, so a late error counts too.
        eng::Engine::RunFrames(600);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Problems(log);
        shotsFired = duel.ShotsFired;
        enemyHealth = gm->Enemy->Health;
        maxEnemyHealth = gm->Enemy->MaxHealth;
    }
    // Filled in at the end of Play. If Play returns early they stay 0, and the tests' check that 0
    // is less than 0 fails as well.
    int shotsFired = 0, enemyHealth = 0, maxEnemyHealth = 0;
};

TEST_F(LevelSmokeTest, TheTutorialDuelPlaysFromTheMenuTap) {
    Play(0);
    EXPECT_LT(enemyHealth, maxEnemyHealth) << "the crosshair's points lie on the enemy";
}

TEST_F(LevelSmokeTest, ADuelWithTheEnemyFiringBackPlays) {
    Play(1);
    // Asks only that some shot took health off the enemy, not that the duel was won, so the
    // enemy's return fire can't decide the result by beating the player after a hit.
    EXPECT_LT(enemyHealth, maxEnemyHealth);
}

}  // namespace
