#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "BuildConfig.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

using namespace adtest;
using eng::LogLevel;
using eng::sdk::AdFormat;
using eng::sdk::BannerPosition;
using game::AdMgr;
using game::Rewards;

namespace {

struct AdMgrTest : AdsFixture {};

TEST_F(AdMgrTest, StartsTheNetworkWithTheKeyAndPreparesEveryKindOnceStarted) {
    Boot();
    EXPECT_EQ(ads->sdkKey(), buildconfig::kAdSdkKey);
    EXPECT_EQ(ads->initializeCalls(), 1);
    // Nothing is asked of the network before it has started.
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 0);
    EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), 0);
    EXPECT_EQ(ads->bannerCount(), 0u);
    EXPECT_EQ(ads->remoteRefreshes(), 0);

    ads->CompleteInitialization();
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 0) << "notifications wait for the frame start";
    eng::Engine::Step();
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 1);
    EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), 1);
    const auto* banner = ads->banner(kBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->position, BannerPosition::BottomCenter);
    ASSERT_TRUE(banner->background.has_value());
    EXPECT_EQ(*banner->background, eng::Color::White());
    EXPECT_TRUE(banner->visible);
    EXPECT_EQ(banner->shows, 1);
    EXPECT_EQ(banner->hides, 0);
    EXPECT_TRUE(Mgr().IsBannerShowing());
    EXPECT_EQ(ads->remoteRefreshes(), 1) << "the remote configuration is applied at start-up";
}

// The pacing rule: every call counts; a show needs an ad ready, DURATION of game time since
// the last close (or creation) and MIN_LEVEL_SHOW_AD calls counted.
TEST_F(AdMgrTest, PacingCountsEveryCallAndShowsOnlyWhenAllThreeConditionsHold) {
    struct Case {
        const char* name;
        int calls;    // ShowInterstitial calls made, the last one is the one looked at
        bool ready;   // an interstitial is ready at the last call
        int seconds;  // game seconds before the last call
        int shows;    // interstitials asked for by the last call
    };
    const Case cases[] = {
        {"first call never shows", 1, true, 40, 0},
        {"second call with everything in place", 2, true, 40, 1},
        {"timer short", 2, true, 29, 0},
        {"timer exactly at the duration", 2, true, 30, 1},
        {"no ad ready", 2, false, 40, 0},
        {"later calls keep showing", 5, true, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRun();
        BootAndStart();
        const float before = Mgr().AdTimer();
        for (int i = 0; i < c.calls - 1; ++i) Mgr().ShowInterstitial();
        ads->SetReady(AdFormat::Interstitial, kInter, c.ready);
        // The boot frames already ran some game time; top up to the case's seconds.
        eng::Engine::Step(static_cast<float>(c.seconds) - before);
        ASSERT_FLOAT_EQ(Mgr().AdTimer(), static_cast<float>(c.seconds));
        Mgr().ShowInterstitial();
        EXPECT_EQ(Mgr().LevelsSinceAd(), c.calls);
        EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), c.shows);
    }
}

TEST_F(AdMgrTest, ATimerThatHasNotRunOutStillCountsTheLevel) {
    BootAndStart();
    InterstitialReady();
    Seconds(10);
    Mgr().ShowInterstitial();
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 0);
    EXPECT_EQ(Mgr().LevelsSinceAd(), 2);
    Seconds(20);
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 1);
    EXPECT_EQ(Mgr().LevelsSinceAd(), 3);
}

TEST_F(AdMgrTest, ClosingAnInterstitialRestartsTheTimerButNotTheLevelCount) {
    BootAndStart();
    InterstitialReady();
    Seconds(31);
    Mgr().ShowInterstitial();
    Mgr().ShowInterstitial();
    ASSERT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 1);

    ads->Hide(AdFormat::Interstitial, kInter);
    eng::Engine::Step();
    EXPECT_LT(Mgr().AdTimer(), 0.1f);
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 2) << "the next one is asked for at once";
    EXPECT_EQ(Mgr().LevelsSinceAd(), 2);

    InterstitialReady();
    Seconds(20);
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 1) << "30 s since the close are needed again";
    Seconds(10);
    Mgr().ShowInterstitial();  // one call is enough now: the level count is not restarted
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 2);
}

TEST_F(AdMgrTest, TheTimerRunsOnScaledGameTime) {
    BootAndStart();
    const float start = Mgr().AdTimer();
    eng::Time::timeScale = 0.25f;
    eng::Engine::Step(4.f);
    EXPECT_FLOAT_EQ(Mgr().AdTimer() - start, 1.f);
    eng::Time::timeScale = 0.f;
    eng::Engine::Step(100.f);
    EXPECT_FLOAT_EQ(Mgr().AdTimer() - start, 1.f);
}

TEST_F(AdMgrTest, BeforeTheNetworkHasStartedACallOnlyCounts) {
    Boot();
    ads->SetReady(AdFormat::Interstitial, kInter, true);
    Seconds(40);
    Mgr().ShowInterstitial();
    Mgr().ShowInterstitial();
    EXPECT_EQ(Mgr().LevelsSinceAd(), 2);
    // With the start values the second call is allowed, so the "ready" answer decides: a
    // network that is not up yet has nothing loaded for us and we asked for nothing.
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 0);
}

TEST_F(AdMgrTest, SceneValuesOfThePacingFieldsAreUsed) {
    eng::SceneManager::RegisterScene("Boot", [](eng::Scene& s) {
        BuildServices(s);
        auto* mgr = s.Find("Ads")->GetComponent<AdMgr>();
        mgr->DURATION = 5.f;
        mgr->MIN_LEVEL_SHOW_AD = 1.f;
    });
    BootAndStart();
    InterstitialReady();
    Seconds(5);
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 1);
}

TEST_F(AdMgrTest, LoadFailuresAreRetriedEveryThreeSecondsOfGameTime) {
    BootAndStart();
    eng::LogCapture log;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ads->FailLoad(AdFormat::Interstitial, kInter, 204);
        ads->FailLoad(AdFormat::Rewarded, kRewarded, 204);
        eng::Engine::Step();
        EXPECT_TRUE(Mgr().IsInvoking("LoadInterstitial"));
        EXPECT_TRUE(Mgr().IsInvoking("LoadRewardedAd"));
        eng::Engine::RunFrames(2, 1.4f);  // 2.8 s: not yet
        EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), attempt);
        EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), attempt);
        eng::Engine::Step(0.2f);
        EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), attempt + 1);
        EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), attempt + 1);
    }
    // Interstitial failures are silent; each rewarded one is logged with its code.
    EXPECT_EQ(log.Entries().size(), 3u);
    for (const auto& e : log.Entries()) {
        EXPECT_EQ(e.level, LogLevel::Info);
        EXPECT_EQ(e.message, "Rewarded ad failed to load with error code: 204");
    }
}

TEST_F(AdMgrTest, TheRetryWaitStretchesInSlowMotion) {
    BootAndStart();
    ads->FailLoad(AdFormat::Interstitial, kInter);
    eng::Engine::Step();
    eng::Time::timeScale = 0.25f;
    eng::Engine::RunFrames(11, 1.f);  // 2.75 s of game time
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 1);
    eng::Engine::Step(1.f);
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 2);
}

TEST_F(AdMgrTest, DisplayFailuresReloadAtOnceOncePerFailure) {
    BootAndStart();
    eng::LogCapture log;
    ads->FailDisplay(AdFormat::Interstitial, kInter, -23);
    ads->FailDisplay(AdFormat::Rewarded, kRewarded, -23);
    eng::Engine::Step();
    EXPECT_EQ(ads->loadRequests(AdFormat::Interstitial, kInter), 2);
    EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), 2);
    EXPECT_FALSE(Mgr().IsInvoking("LoadInterstitial"));
    EXPECT_FALSE(Mgr().IsInvoking("LoadRewardedAd"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Rewarded ad failed to display with error code: -23");
}

TEST_F(AdMgrTest, RewardedNotificationsWriteTheirLogLines) {
    BootAndStart();
    eng::LogCapture log;
    ads->CompleteLoad(AdFormat::Rewarded, kRewarded);
    ads->CompleteLoad(AdFormat::Interstitial, kInter);
    ads->Display(AdFormat::Rewarded, kRewarded);
    ads->Click(AdFormat::Rewarded, kRewarded);
    ads->Hide(AdFormat::Rewarded, kRewarded);
    eng::Engine::Step();
    std::vector<std::string> lines;
    for (const auto& e : log.Entries()) lines.push_back(e.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"Rewarded ad loaded", "Interstitial loaded", "Rewarded ad displayed",
                                               "Rewarded ad clicked", "Rewarded ad dismissed"}));
    EXPECT_EQ(ads->loadRequests(AdFormat::Rewarded, kRewarded), 2) << "dismissed asks for the next one";
}

TEST_F(AdMgrTest, ARewardedRequestWithoutAnAdLogsAndKeepsItsListenersUntilTheNextReward) {
    BootAndStart();
    game::AccountMgr::AccountData.Level = 7;
    int first = 0, second = 0;
    Mgr().OnRewardReceived.AddListener([&] { ++first; });

    eng::LogCapture log;
    Mgr().ShowRewardedAd(Rewards::Upgrade);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Showing Rewarded Ad"));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(ads->showRequests(AdFormat::Rewarded, kRewarded), 0);
    ASSERT_NE(LastEvent(), nullptr);
    EXPECT_EQ(LastEvent()->name, "RV Started ");
    const eng::sdk::EventParameters started{{"Placement", std::string("Upgrade")}, {"Level", int32_t{7}}};
    EXPECT_EQ(LastEvent()->parameters, started);
    EXPECT_EQ(Mgr().OnRewardReceived.ListenerCount(), 1u);
    EXPECT_EQ(first, 0);

    // The player asks again; this time an ad is there.
    Mgr().OnRewardReceived.AddListener([&] { ++second; });
    ads->CompleteLoad(AdFormat::Rewarded, kRewarded);
    eng::Engine::Step();
    Mgr().ShowRewardedAd(Rewards::Upgrade);
    EXPECT_EQ(ads->showRequests(AdFormat::Rewarded, kRewarded), 1);

    // At the reward, the analytics event and the log line come before the listeners.
    game::AccountMgr::AccountData.Level = 8;
    log.Clear();
    bool orderSeen = false;
    Mgr().OnRewardReceived.AddListener([&] {
        orderSeen = LastEvent() != nullptr && LastEvent()->name == "RV Complete" &&
                    log.Contains(LogLevel::Info, "Rewarded ad received reward");
    });
    ads->Reward(kRewarded, {"coins", 50});
    eng::Engine::Step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(orderSeen);
    ASSERT_NE(LastEvent(), nullptr);
    EXPECT_EQ(LastEvent()->name, "RV Complete");
    const eng::sdk::EventParameters complete{{"Placement", std::string("Upgrade")}, {"Level", int32_t{8}}};
    EXPECT_EQ(LastEvent()->parameters, complete);
    EXPECT_EQ(Mgr().OnRewardReceived.ListenerCount(), 0u);

    // A second reward finds nobody left to pay.
    ads->Reward(kRewarded);
    eng::Engine::Step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(AdMgrTest, SceneListenersStayAndListenersOfDestroyedObjectsAreSkipped) {
    BootAndStart();
    int scene = 0, gone = 0;
    Mgr().OnRewardReceived.AddPersistentListener([&] { ++scene; });
    // A button of a level scene that ended before the reward arrived.
    auto& level = eng::SceneManager::PersistentScene().CreateGameObject("Button");
    Mgr().OnRewardReceived.AddListener([&] { ++gone; }, &level);
    eng::Destroy(&level);
    eng::Engine::Step();
    EXPECT_EQ(Mgr().OnRewardReceived.ListenerCount(), 0u);
    for (int i = 0; i < 2; ++i) {
        ads->Reward(kRewarded);
        eng::Engine::Step();
    }
    EXPECT_EQ(scene, 2);
    EXPECT_EQ(gone, 0);
}

TEST_F(AdMgrTest, RewardedRequestsRememberWhatTheyWereFor) {
    BootAndStart();
    Mgr().ShowRewardedAd(Rewards::Upgrade);
    EXPECT_EQ(Mgr().LastRewardRequested(), Rewards::Upgrade);
}

// The counters run for the whole application: the AdMgr of the start-up scene survives the
// level loads, and a copy that a level scene brings removes itself.
TEST_F(AdMgrTest, CountsFromTheStartOfTheApplicationAcrossLevelLoads) {
    eng::SceneManager::RegisterScene("Level", [](eng::Scene& s) {
        s.CreateGameObject("Ground");
        BuildServices(s);  // content that carries the services too
    });
    BootAndStart();
    AdMgr* kept = &Mgr();
    EXPECT_EQ(&kept->gameObject().scene(), &eng::SceneManager::PersistentScene());

    eng::LogCapture log;
    for (int level = 1; level <= 3; ++level) {
        eng::SceneManager::LoadSceneAsync("Level");
        eng::Engine::Step();
        // Before the copy is gone (it goes at the end of this frame) the registry still
        // answers with the running one and sees no duplicate.
        EXPECT_EQ(AdMgr::Instance(), kept);
        eng::Engine::Step();
        EXPECT_EQ(eng::FindObjectsOfType<AdMgr>().size(), 1u);
        EXPECT_EQ(eng::FindObjectsOfType<game::MaxABConfig>().size(), 1u);
        kept->ShowInterstitial();  // the end screen's button
    }
    EXPECT_EQ(kept->LevelsSinceAd(), 3);
    EXPECT_GT(kept->AdTimer(), 0.05f);
    EXPECT_EQ(ads->initializeCalls(), 1) << "the network is started once";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The surviving AdMgr still hears the network.
    ads->CompleteLoad(AdFormat::Interstitial, kInter);
    eng::Engine::Step();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Interstitial loaded"));
}

TEST_F(AdMgrTest, ASecondStartOfTheNetworkDoesNotDoubleTheHandlers) {
    BootAndStart();
    ads->CompleteInitialization();
    eng::Engine::Step();
    eng::LogCapture log;
    ads->CompleteLoad(AdFormat::Rewarded, kRewarded);
    eng::Engine::Step();
    EXPECT_EQ(log.Entries().size(), 1u);
}

}  // namespace
