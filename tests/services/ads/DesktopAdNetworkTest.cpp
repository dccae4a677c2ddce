/*
 * Drives the desktop ad network by hand, with Pump standing in for the passing of time, and reads
 * back what its listeners hear as short texts. The usual path is a load, a pump past the delay, a
 * show, a pump for the countdown, and a press on the close button. News is queued by the calls and
 * handed out by a later Pump, so a test pumps, even by zero seconds, before it looks at the
 * recorder. The last test lets the game's own services run on the same network.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/AdsDesktop.h"

using namespace adtest;
namespace AdError = eng::sdk::AdError;
using eng::sdk::AdFormat;
using eng::sdk::AdReward;
using eng::sdk::DesktopAdNetwork;
using eng::sdk::DesktopAdOptions;

namespace {

// The pumps in the tests are worked out from these times, so a change here means new numbers
// there: 1.5 seconds for a load, 5 for an interstitial, 15 for a rewarded ad.
DesktopAdOptions Options() {
    DesktopAdOptions o;
    o.loadDelay = 1.5f;
    o.interstitialSeconds = 5.f;
    o.rewardedSeconds = 15.f;
    return o;
}

// Records what the network tells its listeners, as text.
struct Recorder {
    // Kept in order of arrival, so one comparison checks both what was said and in which order.
    std::vector<std::string> heard;

    // Each handler keeps a pointer to this recorder, so it must not be moved or copied once it
    // listens. A failed load or a click of a rewarded ad is not recorded, so a test cannot look
    // for those here.
    void Listen(DesktopAdNetwork& n) {
        n.OnSdkInitialized.Add(nullptr, [this](const auto&) { heard.push_back("started"); });
        n.OnInterstitialLoaded.Add(nullptr, [this](const std::string&) { heard.push_back("i loaded"); });
        n.OnInterstitialLoadFailed.Add(
            nullptr, [this](const std::string&, int32_t c) { heard.push_back("i load failed " + std::to_string(c)); });
        n.OnInterstitialDisplayed.Add(nullptr, [this](const std::string&) { heard.push_back("i displayed"); });
        n.OnInterstitialDisplayFailed.Add(
            nullptr, [this](const std::string&, int32_t c) { heard.push_back("i display failed " + std::to_string(c)); });
        n.OnInterstitialClicked.Add(nullptr, [this](const std::string&) { heard.push_back("i clicked"); });
        n.OnInterstitialHidden.Add(nullptr, [this](const std::string&) { heard.push_back("i hidden"); });
        n.OnRewardedAdLoaded.Add(nullptr, [this](const std::string&) { heard.push_back("r loaded"); });
        n.OnRewardedAdDisplayFailed.Add(
            nullptr, [this](const std::string&, int32_t c) { heard.push_back("r display failed " + std::to_string(c)); });
        n.OnRewardedAdDisplayed.Add(nullptr, [this](const std::string&) { heard.push_back("r displayed"); });
        n.OnRewardedAdHidden.Add(nullptr, [this](const std::string&) { heard.push_back("r hidden"); });
        n.OnRewardedAdReceivedReward.Add(nullptr, [this](const std::string&, const AdReward&) { heard.push_back("r reward"); });
    }
    // Empties the list as it returns it, so each check covers only the news since the one before.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
};

// Swaps the scripted network of the base fixture for the desktop one, with the recorder attached
// before a test starts.
struct DesktopAdNetworkTest : AdsFixture {
    DesktopAdNetwork* net = nullptr;
    Recorder rec;

    void SetUp() override {
        AdsFixture::SetUp();
        // Must follow the base set-up, which installs the scripted network. From here on the tests
        // talk to net; the base helpers that go through ads, such as BootAndStart and
        // InterstitialReady, belong to the scripted one.
        net = &eng::sdk::Ads::Install<DesktopAdNetwork>(Options());
        rec.Listen(*net);
    }

    // Replaces the whole file. The stream is a temporary, so the text is flushed and closed by the
    // end of the statement and the next read finds all of it.
    void WriteRemote(const std::string& text) const { std::ofstream(dir / DesktopAdNetwork::kRemoteConfigFile) << text; }

    // An ad of the kind, loaded and ready.
    void Loaded(AdFormat format) {
        // Interstitials use the unit "i"; every other format goes down the rewarded road with "r".
        if (format == AdFormat::Interstitial)
            net->LoadInterstitial("i");
        else
            net->LoadRewardedAd("r");
        // Exactly the load delay from Options. The "loaded" news this brings is thrown away, so a
        // test starts with an empty recorder.
        net->Pump(1.5f);
        rec.Take();
    }

    // A press here lies inside the button whatever its size: x 10 and width 40 give 30.
    static eng::Vec2 CloseCentre(const eng::sdk::AdOverlayView& v) {
        return {v.closeButton.x + v.closeButton.width / 2, v.closeButton.y + v.closeButton.height / 2};
    }
};

TEST_F(DesktopAdNetworkTest, AdsBecomeReadyAfterTheDelayAndTheNewsWaitsForDelivery) {
    net->SetSdkKey("key");
    net->InitializeSdk();
    EXPECT_TRUE(rec.heard.empty()) << "nothing is delivered inside a call";
    net->LoadInterstitial("i");
    net->LoadInterstitial("i");  // a second request for the same unit is the same ad
    net->LoadRewardedAd("r");
    // 1.4 seconds is just short of the 1.5 delay, and the next 0.1 completes it. The "started"
    // news does not wait for that delay; the first pump brings it.
    net->Pump(1.4f);
    EXPECT_FALSE(net->IsInterstitialReady("i"));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"started"}));
    net->Pump(0.1f);
    EXPECT_TRUE(net->IsInterstitialReady("i"));
    EXPECT_TRUE(net->IsRewardedAdReady("r"));
    EXPECT_FALSE(net->IsRewardedAdReady("i")) << "kinds are kept apart";
    // One "i loaded" for two requests: the second neither made another ad nor restarted the delay.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i loaded", "r loaded"}));
}

TEST_F(DesktopAdNetworkTest, FailuresCanBeSwitchedOn) {
    net->SetFailLoads(true);
    net->LoadInterstitial("i");
    // A failed load is reported through the same wait as a good one, so the pump goes past 1.5
    // seconds.
    net->Pump(2.f);
    EXPECT_FALSE(net->IsInterstitialReady("i"));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i load failed " + std::to_string(AdError::NoFill)}));

    net->SetFailLoads(false);
    net->SetFailDisplays(true);
    // Only displays fail now, so the load still succeeds.
    Loaded(AdFormat::Interstitial);
    net->ShowInterstitial("i");
    // Zero seconds moves no clock; it only delivers what is queued.
    net->Pump(0.f);
    EXPECT_FALSE(net->OverlayActive());
    EXPECT_FALSE(net->IsInterstitialReady("i")) << "the failed ad is used up";
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i display failed " + std::to_string(AdError::DisplayFailed)}));

    // The ad before was used up by its failed display, so this show is refused with NotReady, a
    // different code from DisplayFailed.
    net->ShowInterstitial("i");  // nothing loaded
    net->Pump(0.f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i display failed " + std::to_string(AdError::NotReady)}));
}

TEST_F(DesktopAdNetworkTest, AnInterstitialCoversTheScreenUntilItsCountdownEndsAndItIsClosed) {
    Loaded(AdFormat::Interstitial);
    net->ShowInterstitial("i");
    net->Pump(0.f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i displayed"}));
    const auto* view = net->Overlay();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->format, AdFormat::Interstitial);
    EXPECT_EQ(view->countdown, 5);
    EXPECT_FALSE(view->closeVisible);
    // An ad stops being ready as soon as it is shown, not when it is closed.
    EXPECT_FALSE(net->IsInterstitialReady("i"));

    // The close spot does nothing before the countdown ends; a press on the ad is a click.
    const eng::Vec2 close = CloseCentre(*view);
    // The press is taken although no close button is visible yet: the overlay keeps it from the
    // game and counts it as a click.
    EXPECT_TRUE(net->HandlePointerDown(close));
    net->Pump(4.5f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i clicked"}));
    ASSERT_NE(net->Overlay(), nullptr);
    // Half a second is left of 5, and the countdown says 1: it rounds up, so it does not reach 0
    // while the ad still has time to run.
    EXPECT_EQ(net->Overlay()->countdown, 1);

    // 4.5 and 0.5 make the full 5 seconds, the moment the close button appears.
    net->Pump(0.5f);
    ASSERT_NE(net->Overlay(), nullptr);
    EXPECT_TRUE(net->Overlay()->closeVisible);
    const auto& rect = net->Overlay()->closeButton;
    EXPECT_GT(rect.width, 0.f);
    EXPECT_LE(rect.x + rect.width, static_cast<float>(eng::Screen::width));
    EXPECT_LE(rect.y + rect.height, static_cast<float>(eng::Screen::height));
    EXPECT_TRUE(net->HandlePointerDown(close));
    net->Pump(0.f);
    EXPECT_FALSE(net->OverlayActive());
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"i hidden"}));
    EXPECT_FALSE(net->HandlePointerDown(close)) << "with no overlay the game gets its presses";
}

TEST_F(DesktopAdNetworkTest, ARewardedAdPaysOnlyWhenWatchedToItsEnd) {
    Loaded(AdFormat::Rewarded);
    net->ShowRewardedAd("r");
    // One second short of the 15, so the reward is not due yet although the ad can already be
    // closed.
    net->Pump(14.f);
    ASSERT_NE(net->Overlay(), nullptr);
    EXPECT_TRUE(net->Overlay()->closeVisible) << "it may be left early";
    EXPECT_FALSE(net->Overlay()->rewardEarned);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"r displayed"}));
    net->Pump(1.f);
    // Five seconds beyond the end must not pay again; the list below holds a single "r reward".
    net->Pump(5.f);
    EXPECT_TRUE(net->Overlay()->rewardEarned);
    net->HandlePointerDown(CloseCentre(*net->Overlay()));
    net->Pump(0.f);
    // The reward is heard before the hiding, so a listener knows the outcome by the time the ad is
    // gone.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"r reward", "r hidden"}));

    // Left early: no reward.
    Loaded(AdFormat::Rewarded);
    net->ShowRewardedAd("r");
    net->Pump(3.f);
    net->HandlePointerDown(CloseCentre(*net->Overlay()));
    // 3 and 20 seconds would be well past the 15, but the ad was closed at 3, and time after the
    // closing earns nothing.
    net->Pump(20.f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"r displayed", "r hidden"}));
}

TEST_F(DesktopAdNetworkTest, OneFullScreenAdAtATime) {
    Loaded(AdFormat::Interstitial);
    Loaded(AdFormat::Rewarded);
    net->ShowInterstitial("i");
    net->ShowRewardedAd("r");
    net->Pump(0.f);
    // The rewarded ad was loaded, so the refusal is DisplayFailed and not NotReady. Unlike a
    // display switched to fail, it does not use the ad up.
    EXPECT_EQ(rec.Take(),
              (std::vector<std::string>{"i displayed", "r display failed " + std::to_string(AdError::DisplayFailed)}));
    EXPECT_EQ(net->Overlay()->format, AdFormat::Interstitial);
    EXPECT_TRUE(net->IsRewardedAdReady("r")) << "the refused one stays loaded";
}

TEST_F(DesktopAdNetworkTest, TheBannerIsAStripAtTheBottomOnceShown) {
    EXPECT_FALSE(net->Banner().has_value());
    net->CreateBanner("b", eng::sdk::BannerPosition::BottomCenter);
    net->SetBannerBackgroundColor("b", eng::Color::White());
    EXPECT_FALSE(net->Banner().has_value()) << "created hidden";
    net->ShowBanner("b");
    auto banner = net->Banner();
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->background, eng::Color::White());
    // With y 0 at the bottom edge, the screen's origin is its lower left corner.
    EXPECT_EQ(banner->rect.x, 0.f);
    EXPECT_EQ(banner->rect.y, 0.f);
    EXPECT_EQ(banner->rect.width, static_cast<float>(eng::Screen::width));
    EXPECT_GT(banner->rect.height, 0.f);
    // On a screen 960 pixels high the strip must stay below 120.
    EXPECT_LT(banner->rect.height, eng::Screen::height / 8.f);
    net->HideBanner("b");
    EXPECT_FALSE(net->Banner().has_value());
}

// A phone with a notch at the top and a home bar at the bottom (the page's safe-area insets, in
// screen pixels): the close button and the banner stand inside what the display shows whole.
TEST_F(DesktopAdNetworkTest, TheCloseButtonAndTheBannerStayInsideTheSafeArea) {
    struct Case {
        int w, h;
        eng::ScreenInsets cutout;
    };
    const eng::ScreenInsets none{};
    for (const Case& c :
         {Case{780, 1688, {0.f, 0.f, 68.f, 94.f}}, Case{540, 960, none}, Case{1688, 780, {94.f, 94.f, 42.f, 0.f}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        eng::Screen::SetSize(c.w, c.h);
        eng::Screen::cutout = c.cutout;
        float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
        // Fills the four edges for the size and cutout just set, so it has to come after both.
        eng::Screen::SafeArea(x0, y0, x1, y1);
        const auto inside = [&](const eng::sdk::ScreenRect& r) {
            return r.x >= x0 && r.y >= y0 && r.x + r.width <= x1 && r.y + r.height <= y1;
        };

        Loaded(AdFormat::Interstitial);
        net->ShowInterstitial("i");
        // The full interstitial time in one pump, so the close button is visible at once.
        net->Pump(5.f);
        ASSERT_NE(net->Overlay(), nullptr);
        ASSERT_TRUE(net->Overlay()->closeVisible);
        EXPECT_TRUE(inside(net->Overlay()->closeButton));
        EXPECT_TRUE(net->HandlePointerDown(CloseCentre(*net->Overlay())));
        net->Pump(0.f);
        EXPECT_FALSE(net->OverlayActive());

        // The same unit is created again for the top, so the second round checks the safe area's
        // other edge.
        for (const auto position : {eng::sdk::BannerPosition::BottomCenter, eng::sdk::BannerPosition::TopCenter}) {
            net->CreateBanner("b", position);
            net->ShowBanner("b");
            ASSERT_TRUE(net->Banner().has_value());
            EXPECT_TRUE(inside(net->Banner()->rect));
            EXPECT_EQ(net->Banner()->rect.width, x1 - x0) << "across the safe width";
            net->HideBanner("b");
        }
    }
    // Size and cutout are global and the fixture's tear-down does not touch them, so they are put
    // back for the tests that follow.
    eng::Screen::cutout = {};
    eng::Screen::SetSize(540, 960);
}

TEST_F(DesktopAdNetworkTest, RemoteVariablesComeFromTheLocalFile) {
    WriteRemote(R"({"ad_frequency": 45, "ad_start": "2.5", "name": "x", "none": null, "flag": true})");
    // The file is read within this call: the values below are there without a pump.
    net->InitializeSdk();
    // Values come back as text whatever their JSON type: the number 45 and the string "2.5" alike,
    // without quotes. A null counts as missing and gives the caller's default.
    EXPECT_EQ(net->GetRemoteVariable("ad_frequency", ""), "45");
    EXPECT_EQ(net->GetRemoteVariable("ad_start", ""), "2.5");
    EXPECT_EQ(net->GetRemoteVariable("name", ""), "x");
    EXPECT_EQ(net->GetRemoteVariable("flag", ""), "true");
    EXPECT_EQ(net->GetRemoteVariable("none", "d"), "d");
    EXPECT_EQ(net->GetRemoteVariable("missing", "d"), "d");

    // A refresh reads the file again, a little later.
    WriteRemote(R"({"ad_frequency": "60"})");
    net->RefreshRemoteVariables();
    EXPECT_EQ(net->GetRemoteVariable("ad_frequency", ""), "45");
    net->Pump(1.5f);
    EXPECT_EQ(net->GetRemoteVariable("ad_frequency", ""), "60");
    // A refresh replaces the whole set and does not merge: ad_start is not in the new file, so it
    // is gone.
    EXPECT_EQ(net->GetRemoteVariable("ad_start", "d"), "d");

    // A damaged answer changes nothing and says so.
    WriteRemote("{\"ad_frequency\": ");
    eng::LogCapture log;
    net->RefreshRemoteVariables();
    net->Pump(1.5f);
    EXPECT_EQ(net->GetRemoteVariable("ad_frequency", ""), "60");
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

TEST_F(DesktopAdNetworkTest, FailuresCanBeSwitchedOnFromTheEnvironment) {
    ::setenv(DesktopAdNetwork::kFailEnvironment, "load,display", 1);
    DesktopAdOptions both = DesktopAdOptions::FromEnvironment();
    EXPECT_TRUE(both.failLoads);
    EXPECT_TRUE(both.failDisplays);
    ::setenv(DesktopAdNetwork::kFailEnvironment, "display,bogus", 1);
    // The unknown word costs one warning and does not stop the known one beside it from working.
    eng::LogCapture log;
    DesktopAdOptions one = DesktopAdOptions::FromEnvironment();
    EXPECT_FALSE(one.failLoads);
    EXPECT_TRUE(one.failDisplays);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    ::unsetenv(DesktopAdNetwork::kFailEnvironment);
    // With the variable unset nothing fails, and later tests in the same process start from that
    // state.
    EXPECT_FALSE(DesktopAdOptions::FromEnvironment().failLoads);
}

// The whole road on the desktop network: start-up, remote values from the file, loads after
// the delay, the overlay holding the game while a frame's tap closes it.
TEST_F(DesktopAdNetworkTest, TheGameRunsOnTheDesktopNetwork) {
    // Written before Boot, since the network reads the file when it is started.
    WriteRemote(R"({"ad_frequency": 45, "ad_start": 1})");
    eng::LogCapture log;
    // Plain Boot, because BootAndStart would complete the start on the scripted network; the
    // desktop one reports it by itself.
    Boot();
    eng::Engine::Step();  // the started notification
    EXPECT_EQ(Mgr().DURATION, 45.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 1.f);
    EXPECT_TRUE(net->Banner().has_value());
    eng::Engine::RunSeconds(2.f);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "Interstitial loaded"));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "Rewarded ad loaded"));

    // 45 frames of one second reach the 45 taken from the file, so the pacing allows the
    // interstitial.
    eng::Engine::RunFrames(45, 1.f);
    Mgr().ShowInterstitial();
    ASSERT_TRUE(net->OverlayActive());
    // The window loop would stop stepping the game here and pump the network instead.
    net->Pump(5.f);
    const eng::Vec2 close = CloseCentre(*net->Overlay());
    // The tap is only scripted here; the next Step takes it to the overlay and delivers the hiding
    // to AdMgr.
    eng::Input::ScriptTap(close.x, close.y);
    eng::Engine::Step();
    EXPECT_FALSE(net->OverlayActive());
    EXPECT_LT(Mgr().AdTimer(), 0.1f) << "the close restarted the timer";
}

}  // namespace
