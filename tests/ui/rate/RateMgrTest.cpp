// The rating prompt: stars, the store link, the "Rated" event and the late close button.
#include <gtest/gtest.h>

#include <string>

#include "BuildConfig.h"
#include "platform/app/Application.h"
#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "services/SdkMgr.h"
#include "ui/RateMgr.h"

namespace {

using game::RateMgr;

// Installs fake services and resets the engine and the rating manager. `Load` then builds the
// panel with a chosen number of stars, and `Star` and `Ratings` let a test press one and read back
// what was logged.
struct RateMgrTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        RateMgr::ResetForTests();
        services = eng::sdk::FakeServices::Install();
        services.social->completeAtOnce = true;
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::sdk::Services::Reset();
    }
    void Load(int stars) {
        starCount = stars;
        eng::SceneManager::RegisterScene("End", [this](eng::Scene& s) {
            s.CreateGameObject("Sdk").AddComponent<game::SdkMgr>();
            auto& panel = s.CreateGameObject("RatePanel");
            auto& container = s.CreateGameObject("Stars", &panel.transform());
            for (int i = 0; i < starCount; ++i) {
                // The names count from 1 but are only labels for the reader; the tests reach a
                // star by its position among the children, so the order of creation matters.
                s.CreateGameObject("Star" + std::to_string(i + 1), &container.transform()).AddComponent<eng::Button>();
            }
            auto& close = s.CreateGameObject("Close", &panel.transform());
            close.AddComponent<eng::Button>();
            panel.SetActive(false);
            // The manager sits on an object outside the panel, so it stays active while the panel
            // is hidden.
            auto& mgr = s.CreateGameObject("Rate").AddComponent<RateMgr>();
            mgr.Panel = panel;
            mgr.StarContainer = container.transform();
            mgr.CloseButton = *close.GetComponent<eng::Button>();
        });
        eng::SceneManager::LoadScene("End");
        eng::Engine::Step();
        // Drops whatever was logged while the scene started, leaving only events that the test
        // itself causes.
        services.social->events.clear();
    }
    RateMgr& Mgr() { return *RateMgr::Instance(); }
    // Stars are numbered from 1 and children from 0, so star 4 is child 3.
    eng::Button& Star(int n) { return *Mgr().StarContainer->GetChild(n - 1)->gameObject().GetComponent<eng::Button>(); }
    std::vector<int> Ratings() const {
        std::vector<int> out;
        for (const auto& e : services.social->events) {
            if (e.name != "Rated") continue;
            EXPECT_TRUE(e.parameters.has_value());
            EXPECT_EQ(e.parameters->size(), 1u);
            EXPECT_EQ(e.parameters->front().first, "Rating");
            // `std::get` throws if the rating was sent as another type, so this also holds the
            // event to a 32-bit integer.
            out.push_back(std::get<int32_t>(e.parameters->front().second));
        }
        return out;
    }

    eng::sdk::FakeServices services;
    int starCount = 5;
};

TEST_F(RateMgrTest, EveryStarClosesAndLogsOnlyTopStarsOpenTheStore) {
    const std::string link = std::string("market://details?id=") + buildconfig::kAppIdentifier;
    for (int n = 1; n <= 5; ++n) {
        // A press closes the panel, so each star gets a new scene. The fakes are installed again
        // as well, so `Ratings` holds this round's single entry and not those of earlier rounds.
        eng::Engine::Reset();
        RateMgr::ResetForTests();
        services = eng::sdk::FakeServices::Install();
        services.social->completeAtOnce = true;
        Load(5);
        eng::LinkRecorder opened;
        Mgr().AskForReview();
        EXPECT_TRUE(Mgr().Panel->activeSelf());
        EXPECT_EQ(Mgr().storeLink(), link);
        EXPECT_TRUE(Star(n).Press());
        EXPECT_FALSE(Mgr().Panel->activeSelf()) << n;
        EXPECT_EQ(Ratings(), std::vector<int>{n});
        // Stars 4 and 5 open the store link exactly once; 1 to 3 log their rating and open
        // nothing.
        EXPECT_EQ(opened.links, n > 3 ? std::vector<std::string>{link} : std::vector<std::string>{}) << n;
    }
}

// With seven stars the ratings 6 and 7 are logged as they are, and the store still opens from 4
// upwards. The limit is a fixed number, not a share of the stars present.
TEST_F(RateMgrTest, StarNumbersFollowTheChildrenWhateverTheirCount) {
    for (int n : {1, 3, 4, 6, 7}) {
        eng::Engine::Reset();
        RateMgr::ResetForTests();
        services = eng::sdk::FakeServices::Install();
        services.social->completeAtOnce = true;
        Load(7);
        eng::LinkRecorder opened;
        Mgr().ShowUI();
        EXPECT_TRUE(Star(n).Press());
        EXPECT_EQ(Ratings(), std::vector<int>{n});
        EXPECT_EQ(opened.links.size(), n > 3 ? 1u : 0u) << n;
    }
}

TEST_F(RateMgrTest, CloseButtonShowsAfterThreeSecondsAndClosingLogsNothing) {
    Load(5);
    eng::LinkRecorder opened;
    Mgr().AskForReview();
    eng::GameObject& close = Mgr().CloseButton->gameObject();
    // `Load` switches off only the panel and not the button itself, so it is the manager that has
    // hidden it.
    EXPECT_FALSE(close.activeSelf());
    eng::Engine::RunSeconds(2.9f);
    EXPECT_FALSE(close.activeSelf());
    // The two runs add up to 3.1 s, which together with the check at 2.9 s brackets the
    // three-second delay.
    eng::Engine::RunSeconds(0.2f);
    EXPECT_TRUE(close.activeSelf());

    EXPECT_TRUE(Mgr().CloseButton->Press());
    EXPECT_FALSE(Mgr().Panel->activeSelf());
    EXPECT_TRUE(Ratings().empty());
    EXPECT_TRUE(opened.links.empty());
}

TEST_F(RateMgrTest, TheDelayIsGameTime) {
    Load(5);
    eng::Time::timeScale = 0.5f;
    Mgr().AskForReview();
    // At half speed 5 s are 2.5 s of game time, still short of the delay. The 1.1 s that follow
    // bring it to 3.05 s.
    eng::Engine::RunSeconds(5.f);
    EXPECT_FALSE(Mgr().CloseButton->gameObject().activeSelf());
    eng::Engine::RunSeconds(1.1f);
    EXPECT_TRUE(Mgr().CloseButton->gameObject().activeSelf());
}

}  // namespace
