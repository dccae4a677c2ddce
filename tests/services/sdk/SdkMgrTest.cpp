/*
 * Checks SdkMgr against fake services, then against the desktop ones. Loading the level scene
 * brings the services up: attribution starts at once, while the social service is activated only
 * after its start-up has succeeded. Later loads bring a copy of SdkMgr that starts the services
 * again and removes itself, so the first instance and its state carry on. Events, haptics and the
 * pause when the game is hidden pass through that instance. The last tests use the desktop
 * services directly and look at the events file, the log and SDL.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "BuildConfig.h"
#include "account/AccountMgr.h"
#include "platform/app/Application.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/DesktopAttribution.h"
#include "platform/sdk/DesktopHaptics.h"
#include "platform/sdk/DesktopSocial.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/time/Time.h"
#include "services/SdkMgr.h"

namespace fs = std::filesystem;
using eng::sdk::EventParameters;
using eng::sdk::EventValue;
using eng::sdk::HapticKind;
using game::AccountMgr;
using game::SdkMgr;

namespace {

// Gives each test its own data directory, a clean engine and fake services, so nothing written or
// counted carries over.
struct SdkMgrTest : ::testing::Test {
    std::string dir;
    eng::sdk::FakeServices fakes;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "duel-sdk-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        eng::DataDir::SetPath(dir);
        eng::Engine::Reset();
        // Installed before any scene is loaded, because SdkMgr calls the services as the scene
        // comes up.
        fakes = eng::sdk::FakeServices::Install();
        // Every level scene carries its own SdkMgr, as the content does.
        eng::SceneManager::RegisterScene("Level", [](eng::Scene& s) {
            // Objects on both sides of SdkMgr, so that it moves to the persistent scene, or a copy
            // leaves, from the middle of the scene's list.
            s.CreateGameObject("Before");
            s.CreateGameObject("SdkMgr").AddComponent<SdkMgr>();
            s.CreateGameObject("After");
        });
    }
    void TearDown() override {
        // The engine goes before the services, so the scene's components are dropped while what
        // they call is still in place.
        eng::Engine::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        // With an error code a failed removal does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<SdkMgr*> AllSdkMgrs() { return eng::FindObjectsOfType<SdkMgr>(); }
};

TEST_F(SdkMgrTest, TheFirstInstanceStaysThroughReloadsAndEachCopyRestartsTheServicesThenLeaves) {
    eng::SceneManager::LoadScene("Level");
    SdkMgr* first = SdkMgr::Instance.get();
    ASSERT_NE(first, nullptr);
    // The persistent scene is not unloaded with the level, which is how the instance outlives a
    // reload.
    EXPECT_EQ(&first->gameObject().scene(), &eng::SceneManager::PersistentScene());
    ASSERT_EQ(fakes.attribution->inits.size(), 1u);
    EXPECT_EQ(fakes.attribution->inits[0].devKey, buildconfig::kAttributionDevKey);
    EXPECT_EQ(fakes.attribution->inits[0].appId, buildconfig::kStoreAppId);
    EXPECT_EQ(fakes.attribution->starts, 1);
    EXPECT_EQ(fakes.social->initCalls, 1);
    EXPECT_EQ(fakes.social->activations, 0) << "no activation before the start-up has ended";

    eng::LogCapture log;
    fakes.social->CompleteInit(true);
    EXPECT_EQ(fakes.social->activations, 1);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "Initialized the social SDK"));

    for (int reload = 1; reload <= 2; ++reload) {
        eng::SceneManager::LoadScene("Level");
        EXPECT_EQ(SdkMgr::Instance.get(), first);
        // After the first reload there are 2 inits, 2 starts and 2 activations, after the second 3
        // of each, while initCalls stays at 1.
        EXPECT_EQ(fakes.attribution->inits.size(), 1u + reload);
        EXPECT_EQ(fakes.attribution->starts, 1 + reload);
        EXPECT_EQ(fakes.social->initCalls, 1) << "an initialised service is only activated";
        EXPECT_EQ(fakes.social->activations, 1 + reload);
        // The copy is still there right after the load; a frame has to pass before its removal
        // takes effect.
        eng::Engine::Step();
        EXPECT_EQ(AllSdkMgrs(), std::vector<SdkMgr*>{first}) << "the copy removed itself";
    }
}

TEST_F(SdkMgrTest, AFailedStartUpIsLoggedAndNotRetriedButEventsStillGoThrough) {
    eng::SceneManager::LoadScene("Level");
    // Sent while the start-up is still open. The event is passed on at once and does not wait for
    // the answer.
    SdkMgr::Instance->LogEvent(game::Analytics::Reloaded());  // before the start-up ended
    eng::LogCapture log;
    fakes.social->CompleteInit(false);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "Failed to Initialize the social SDK"));
    EXPECT_EQ(fakes.social->activations, 0);
    EXPECT_EQ(fakes.social->initCalls, 1);
    SdkMgr::Instance->LogEvent(game::Analytics::Reloaded());
    // One event from before the failure and one from after it: the outcome of the start-up does
    // not hold events back.
    EXPECT_EQ(fakes.social->events.size(), 2u);
}

TEST_F(SdkMgrTest, HidingTheGameStopsTimeAndShowingItRestoresNormalSpeedEvenFromSlowMotion) {
    eng::SceneManager::LoadScene("Level");
    fakes.social->CompleteInit(true);
    eng::Time::timeScale = 0.25f;
    fakes.social->SetGameShown(false);
    EXPECT_EQ(eng::Time::timeScale, 0.f);
    fakes.social->SetGameShown(true);
    // The earlier speed is not remembered: 0.25 comes back as 1.
    EXPECT_EQ(eng::Time::timeScale, 1.f);
}

TEST_F(SdkMgrTest, TheVibrationSwitchSilencesPulsesButNotTheDeathVibration) {
    eng::SceneManager::LoadScene("Level");
    // The switch is read from the account data at each pulse, so a change works at once without
    // telling SdkMgr.
    AccountMgr::AccountData.Vibrate = true;
    SdkMgr::Instance->HapticVibrate(HapticKind::LightImpact);
    SdkMgr::Instance->HapticVibrate(HapticKind::HeavyImpact);
    EXPECT_EQ(fakes.haptics->pulses, (std::vector<HapticKind>{HapticKind::LightImpact, HapticKind::HeavyImpact}));
    EXPECT_EQ(fakes.haptics->vibrations, 0) << "pulses never fall back to the plain vibration";

    AccountMgr::AccountData.Vibrate = false;
    SdkMgr::Instance->HapticVibrate(HapticKind::LightImpact);
    SdkMgr::Instance->HapticVibrate(HapticKind::HeavyImpact);
    // Still the two pulses from before the switch was turned off.
    EXPECT_EQ(fakes.haptics->pulses.size(), 2u);
    SdkMgr::Instance->Vibrate();
    EXPECT_EQ(fakes.haptics->vibrations, 1);
}

// Every event of the game, as the table of events has it.
struct EventCase {
    // One row: the event as the game builds it, and the name and parameters the service must
    // receive. No parameters at all is nullopt, which is not equal to an empty map.
    game::AnalyticsEvent event;
    const char* name;
    std::optional<EventParameters> parameters;
};

TEST_F(SdkMgrTest, EveryEventReachesTheSocialServiceWithExactlyItsKeys) {
    using namespace game::Analytics;
    // Names are compared letter for letter, the space at the end of "RV Started " included, so a
    // tidied spelling counts as a different event. Outcome is a bool and Level a number; the
    // values must keep their types. Texts are written as std::string so that they are stored as
    // text and not as a bare pointer.
    const EventCase cases[] = {
        {LevelStarted(3), "Level Started", EventParameters{{"Level", 3}}},
        {Reloaded(), "Reloaded", std::nullopt},
        {CompletedBonusLevel(11), "Completed Bonus Level", EventParameters{{"Level", 11}}},
        {LevelCompleted(4, true), "Level Completed", EventParameters{{"Level", 4}, {"Outcome", true}}},
        {LevelCompleted(0, false), "Level Completed", EventParameters{{"Level", 0}, {"Outcome", false}}},
        {UpgradePurchased("Health", 1, 0), "Upgrade Purchased",
         EventParameters{{"Name", std::string("Health")}, {"Upgrade Level", 1}, {"Game Level", 0}}},
        {SkinUnlocked(6), "Skin Unlocked", EventParameters{{"Skin", 6}}},
        {SkinSkipped(2), "Skin Skipped", EventParameters{{"Skin", 2}}},
        {RvStarted("Upgrade", 9), "RV Started ", EventParameters{{"Placement", std::string("Upgrade")}, {"Level", 9}}},
        {RvComplete("Upgrade", 9), "RV Complete", EventParameters{{"Placement", std::string("Upgrade")}, {"Level", 9}}},
        {TutorialComplete(), "Tutorail Complete", std::nullopt},
        {Rated(5), "Rated", EventParameters{{"Rating", 5}}},
    };
    eng::SceneManager::LoadScene("Level");
    for (const auto& c : cases) SdkMgr::Instance->LogEvent(c.event);
    // Stops the test on a wrong count, since the loop below indexes the events by the cases.
    ASSERT_EQ(fakes.social->events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& got = fakes.social->events[i];
        EXPECT_EQ(got.name, cases[i].name);
        EXPECT_FALSE(got.valueToSum.has_value()) << got.name;
        EXPECT_EQ(got.parameters, cases[i].parameters) << got.name;
    }
}

TEST_F(SdkMgrTest, NoParametersStaysNoParametersAndAnEmptyMapStaysAMap) {
    eng::SceneManager::LoadScene("Level");
    // The call without a map must arrive as nullopt and the one with an empty map as an empty map;
    // the service is told which of the two it was.
    SdkMgr::Instance->LogEvent("Custom");
    SdkMgr::Instance->LogEvent("Custom", EventParameters{});
    ASSERT_EQ(fakes.social->events.size(), 2u);
    EXPECT_FALSE(fakes.social->events[0].parameters.has_value());
    ASSERT_TRUE(fakes.social->events[1].parameters.has_value());
    EXPECT_TRUE(fakes.social->events[1].parameters->empty());
}

// ---- The desktop services ----

std::vector<std::string> Lines(const std::string& path) {
    // A file that cannot be opened gives an empty list, so a missing events file shows up as a
    // failed comparison. getline drops the line ends.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(SdkMgrTest, TheDesktopServiceAppendsOneJsonLinePerEventKeysInOrder) {
    // Drops the fakes the fixture installed. The desktop social service ends its start-up by
    // itself, so no CompleteInit is needed before the message below.
    eng::sdk::Services::Reset();  // the real desktop services
    eng::LogCapture log;
    eng::SceneManager::LoadScene("Level");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "Initialized the social SDK"));

    SdkMgr::Instance->LogEvent(game::Analytics::LevelStarted(3));
    SdkMgr::Instance->LogEvent(game::Analytics::Reloaded());
    SdkMgr::Instance->LogEvent(game::Analytics::UpgradePurchased("Damage", 2, 7));
    SdkMgr::Instance->LogEvent(game::Analytics::LevelCompleted(4, true));
    // A quote, a line break and a backslash must be escaped, or one event would spread over two
    // lines or break the JSON. Zeta stands before Alpha to show that the keys keep the order given
    // and are not sorted.
    SdkMgr::Instance->LogEvent("Odd \"name\"\n", EventParameters{{"Zeta", 0.5f}, {"Alpha", std::string("a\\b")}});
    EXPECT_EQ(Lines(dir + "/events.jsonl"),
              (std::vector<std::string>{
                  R"({"name": "Level Started", "parameters": {"Level": 3}})",
                  R"({"name": "Reloaded"})",
                  R"({"name": "Upgrade Purchased", "parameters": {"Name": "Damage", "Upgrade Level": 2, "Game Level": 7}})",
                  R"({"name": "Level Completed", "parameters": {"Level": 4, "Outcome": true}})",
                  R"({"name": "Odd \"name\"\n", "parameters": {"Zeta": 0.5, "Alpha": "a\\b"}})",
              }));
}

TEST_F(SdkMgrTest, TheKeysNeverReachTheLog) {
    eng::sdk::Services::Reset();
    eng::LogCapture log;
    eng::SceneManager::LoadScene("Level");
    // The second load makes a copy that starts attribution again, so the repeated start is covered
    // too.
    eng::SceneManager::LoadScene("Level");
    // Shows that attribution did write to the log; without this the two checks below would also
    // pass on an empty log.
    EXPECT_TRUE(log.ContainsSubstring("Install attribution"));
    EXPECT_FALSE(log.ContainsSubstring(buildconfig::kAttributionDevKey));
    EXPECT_FALSE(log.ContainsSubstring(buildconfig::kStoreAppId));
}

TEST_F(SdkMgrTest, AnUnwritableEventsFileIsReportedOnceAndTheGameGoesOn) {
    eng::sdk::DesktopSocial social;
    // Opening a directory for writing fails, even for a user whom file permissions would not stop.
    fs::create_directory(dir + "/events.jsonl");  // a directory where the file should be
    eng::LogCapture log;
    social.LogAppEvent("A", std::nullopt, std::nullopt);
    social.LogAppEvent("B", std::nullopt, std::nullopt);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    // The one warning names the first event that was lost; the second failure is silent.
    EXPECT_TRUE(log.ContainsSubstring("\"A\""));
    fs::remove(dir + "/events.jsonl");
    // The file is tried again for each event, so writing resumes once the obstacle is gone. A and
    // B are not kept for later: only C is in the file.
    social.LogAppEvent("C", std::nullopt, std::nullopt);
    EXPECT_EQ(Lines(dir + "/events.jsonl"), std::vector<std::string>{R"({"name": "C"})"});
}

// The desktop's haptics, under a running window layer with game controllers brought up: a
// pulse reaches no device at all (no controller rumble), while the plain vibration still goes
// to the device.
TEST(DesktopHaptics, PulsesTouchNoDeviceAndTheDeathVibrationStillGoesOut) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // The state before the pulses, which need not be zero; the check below asks only that the
    // pulses do not change it.
    const Uint32 before = SDL_WasInit(SDL_INIT_HAPTIC);
    {
        // Lives in a block of its own, so the haptics are gone before SDL's subsystems are shut
        // down.
        eng::sdk::DesktopHaptics haptics;
        eng::LogCapture log;
        for (HapticKind kind : {HapticKind::LightImpact, HapticKind::HeavyImpact, HapticKind::Selection, HapticKind::Failure})
            haptics.Pulse(kind);
        // Pulses are counted even though no device is driven, so a caller can still see that they
        // arrived.
        EXPECT_EQ(haptics.pulses(), 4);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_HAPTIC), before) << "no haptic device was looked for";
        EXPECT_EQ(log.Count(eng::LogLevel::Info), 1) << "said once, not at every shot";
        EXPECT_TRUE(log.ContainsSubstring("pulses are silent"));

        // Stands in for the device from here on and counts the one plain vibration.
        eng::VibrationRecorder vibrations;
        haptics.Vibrate();
        EXPECT_EQ(vibrations.count, 1);
    }
    // Gives back exactly the two subsystems taken at the top, leaving SDL as the test found it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

}  // namespace
