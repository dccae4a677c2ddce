// The pieces of the loop around a duel: the bonus rule, the tutorial's steps, the scene loader,
// the skin offer and the reward track's arithmetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "rewards/EndState.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "services/SdkMgr.h"
#include "ui/LevelLoader.h"
#include "ui/MenuState.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

using namespace eng;
using namespace game;

namespace {

namespace fs = std::filesystem;

// The ground for the tests below: each starts with a reset engine, an empty data folder and fresh
// fake services. The process id in the folder's name keeps test processes that run side by side
// out of each other's files.
struct FlowTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        dir = fs::temp_directory_path() / ("duel-flow-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        DataDir::SetPath(dir.string());
        fakes = sdk::FakeServices::Install();
        fakes.social->completeAtOnce = true;
        TutorialMgr::TutorialActive = false;
        AccountMgr::AccountData = AccountData{};
        // A fixed seed, so that random draws come out the same in every run.
        Random::InitState(3);
    }
    void TearDown() override {
        Engine::Reset();
        sdk::Services::Reset();
        fs::remove_all(dir);
    }
    // Counts the events the fake social service recorded under exactly this name, so a test can
    // tell one report from two.
    int EventCount(const std::string& name) const {
        int n = 0;
        for (const auto& e : fakes.social->events) n += e.name == name ? 1 : 0;
        return n;
    }
    fs::path dir;
    sdk::FakeServices fakes;
};

// Levels count from 0, so the fifth level is number 4, and the rule comes to level % 7 == 4: 4,
// 11, 18, 25.
TEST(BonusRuleTest, EverySeventhLevelFromTheFifth) {
    for (int level : {4, 11, 18, 25}) EXPECT_TRUE(MenuState::IsBonusLevel(level)) << level;
    // 3 and 5 lie on either side of 4, and 10 and 12 on either side of 11, which catches a rule
    // that is off by one.
    for (int level : {0, 3, 5, 10, 12}) EXPECT_FALSE(MenuState::IsBonusLevel(level)) << level;
    // ASSERT here, so that a wrong rule reports its first bad level and not hundreds of them.
    for (int level = 0; level < 2000; ++level) ASSERT_EQ(MenuState::IsBonusLevel(level), level % 7 == 4) << level;
}

// The tutorial on a scene of its own: the view, the tip and the two objects it switches.
struct TutorialTest : FlowTest {
    void SetUp() override {
        FlowTest::SetUp();
        // The builder runs inside LoadScene below and leaves the tutorial's pointer in the
        // fixture; the pointer is good only as long as that scene is.
        SceneManager::RegisterScene("T", [this](Scene& s) {
            s.CreateGameObject("Sdk").AddComponent<SdkMgr>();
            auto& view = s.CreateGameObject("TutorialView");
            auto& canvas = view.AddComponent<Canvas>();
            // The view and, below, the upgrade block start switched off, so that a test can see
            // the tutorial switch them on.
            canvas.SetEnabled(false);
            auto& tip = s.CreateGameObject("Tip", &view.transform()).AddComponent<Text>();
            auto& block = s.CreateGameObject("UpgradeBlock");
            block.SetActive(false);
            auto& tap = s.CreateGameObject("TapToStart");
            tutorial = &s.CreateGameObject("Tutorial").AddComponent<TutorialMgr>();
            tutorial->TutorialView = &canvas;
            tutorial->TipText = &tip;
            tutorial->UpgradeBlock = &block;
            tutorial->TapToStartText = &tap;
        });
        SceneManager::LoadScene("T");
    }
    // Folds visibility and text into one string, so that a comparison cannot pass on text left in
    // a tip that is switched off.
    std::string Tip() const { return tutorial->TipText->gameObject().activeSelf() ? tutorial->TipText->text : "(hidden)"; }
    TutorialMgr* tutorial = nullptr;
};

// A step is taken only while the tutorial is active and only if it is above the current one: 1 is
// ignored before activation, 2 is taken from 0, and 1 is then refused.
TEST_F(TutorialTest, StepsMoveOnlyForwardWhileActive) {
    tutorial->ChangeStep(1);
    EXPECT_EQ(tutorial->Step, 0) << "inactive: ignored";
    tutorial->ActivateTutorial();
    EXPECT_TRUE(TutorialMgr::TutorialActive);
    EXPECT_TRUE(tutorial->TutorialView->enabled());
    tutorial->ChangeStep(2);  // before step 1: step 1 is now behind for good
    tutorial->ChangeStep(1);
    EXPECT_EQ(tutorial->Step, 2);
    // Ten frames of 1/60 s make 0.167 s, one frame more than step 2's wait of 0.15 s needs.
    Engine::RunFrames(10);  // 0.15 s
    EXPECT_EQ(Tip(), "TAP QUICKLY FOR RAPID FIRE");
}

// Steps 1 and 2 each run their own waits but write to the same tip, so whichever changed it last
// is what shows.
TEST_F(TutorialTest, StepOneTipsFollowTheirTimingsAndOutlastStepTwo) {
    tutorial->ActivateTutorial();
    tutorial->ChangeStep(1);
    EXPECT_EQ(Tip(), "(hidden)");
    Engine::RunFrames(24);  // 0.4 s
    EXPECT_EQ(Tip(), "WAIT FOR A GOOD SHOT");
    tutorial->ChangeStep(2);  // the player fires early
    Engine::RunFrames(9);     // 0.15 s
    EXPECT_EQ(Tip(), "TAP QUICKLY FOR RAPID FIRE");
    // 24 + 9 + 42 = 75 frames, or 1.25 s since step 1 began. Its first tip ends at 0.4 + 0.75 =
    // 1.15 s, and 0.1 s later its second tip replaces the one of step 2.
    Engine::RunFrames(36 + 6);  // the rest of step 1: 0.75 s after its first tip, then 0.1 s
    EXPECT_EQ(Tip(), "TAP TO SHOOT!") << "step 1 is not stopped by step 2";
}

// What the tip shows over time, as (moment it began, in seconds after the call; text).
std::vector<std::pair<double, std::string>> TipTimeline(TutorialTest& t, int step, int frames) {
    const double start = Time::unscaledTime;
    t.tutorial->ChangeStep(step);
    // The first entry is what shows right after the call, before any frame has run.
    std::vector<std::pair<double, std::string>> seen{{0.0, t.Tip()}};
    for (int i = 0; i < frames; ++i) {
        Engine::Step();
        // Only changes are recorded, each with the time of the first frame that shows it; two
        // changes within one frame would appear as one.
        if (t.Tip() != seen.back().second) seen.emplace_back(Time::unscaledTime - start, t.Tip());
    }
    return seen;
}

void ExpectTimeline(const std::vector<std::pair<double, std::string>>& got,
                    const std::vector<std::pair<double, std::string>>& want) {
    // Fatal, because the loop below indexes `got` by the size of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].second, want[i].second) << i;
        // A wait ends in the first frame at or past it.
        EXPECT_GE(got[i].first, want[i].first - 1e-4) << want[i].second;
        // At most one frame late, with a little room for rounding: a tip wanted at 0.4 s passes
        // from 0.3999 to about 0.4168 s. The waits tested here are whole numbers of frames (0.4 s
        // is 24, 0.75 s is 45), so no lateness adds up from one wait to the next.
        EXPECT_LE(got[i].first, want[i].first + 1.0 / 60.0 + 1e-4) << want[i].second;
    }
}

// The first timeline runs for 120 frames, or 2 s, well past step 1's last change at 1.25 s. Were
// it cut short, the rest of step 1 would show up in step 2's timeline.
TEST_F(TutorialTest, EachStepsTipsComeAndGoOnTheirWaits) {
    tutorial->ActivateTutorial();
    // Step 1: 0.4 s hidden, the first tip for 0.75 s, 0.1 s hidden, then the second tip.
    ExpectTimeline(TipTimeline(*this, 1, 120),
                   {{0.0, "(hidden)"}, {0.4, "WAIT FOR A GOOD SHOT"}, {1.15, "(hidden)"}, {1.25, "TAP TO SHOOT!"}});
    // Step 2: 0.15 s hidden, then its tip.
    ExpectTimeline(TipTimeline(*this, 2, 60), {{0.0, "(hidden)"}, {0.15, "TAP QUICKLY FOR RAPID FIRE"}});
}

TEST_F(TutorialTest, StepThreeAsksForAnUpgradeAndStepFourEndsItOnce) {
    tutorial->ActivateTutorial();
    // Goes straight from 0 to 3: steps may be skipped, just not taken back.
    tutorial->ChangeStep(3);
    EXPECT_EQ(tutorial->TipText->text, "USE COINS TO UPGRADE STATS");
    EXPECT_TRUE(tutorial->UpgradeBlock->activeSelf());
    EXPECT_FALSE(tutorial->TapToStartText->activeSelf());
    tutorial->ChangeStep(4);
    // The repeat must do nothing: step 4 is no longer ahead and the tutorial is already inactive.
    // Otherwise the event below would be counted twice.
    tutorial->ChangeStep(4);
    EXPECT_EQ(EventCount("Tutorail Complete"), 1);
    EXPECT_FALSE(fakes.social->events.back().parameters.has_value()) << "a parameterless event passes no map";
    EXPECT_FALSE(TutorialMgr::TutorialActive);
    EXPECT_FALSE(tutorial->TutorialView->enabled());
    EXPECT_TRUE(tutorial->TapToStartText->activeSelf());
}

TEST_F(FlowTest, TheLoaderStartsOneLoadAndFadesItsCoverOut) {
    int builds = 0;
    SceneManager::RegisterScene("Level", [&](Scene& s) {
        // Counts how often the scene is built: 1 for the load below, 2 after the double press and
        // 3 after the last request.
        ++builds;
        auto& cover = s.CreateGameObject("Loading");
        cover.AddComponent<Canvas>();
        cover.AddComponent<CanvasGroup>(1.f);
        s.CreateGameObject("Loader").AddComponent<LevelLoader>().LoadingCanvas = cover.GetComponent<Canvas>();
    });
    SceneManager::LoadScene("Level");
    // Capturing starts after the first load, so only the reload's own line can be counted below.
    LogCapture log;
    LevelLoader::Instance()->ReloadLevel();
    LevelLoader::Instance()->ReloadLevel();  // a quick second press
    EXPECT_TRUE(LevelLoader::Instance()->IsLoading());
    Engine::RunFrames(30);
    EXPECT_EQ(builds, 2) << "one load for two presses";
    int lines = 0;
    for (const auto& e : log.Entries()) lines += e.message == "OnSceneLoaded: Level" ? 1 : 0;
    EXPECT_EQ(lines, 1);
    // The new scene's loader received the notification: idle again, its cover fading out.
    LevelLoader* fresh = LevelLoader::Instance();
    // The instance is asked for anew after the reload, since the one that took the presses
    // belonged to the old scene.
    EXPECT_FALSE(fresh->IsLoading());
    Engine::RunFrames(20);
    EXPECT_FALSE(fresh->LoadingCanvas->enabled());
    fresh->ReloadLevel();
    Engine::RunFrames(30);
    EXPECT_EQ(builds, 3) << "a new request is accepted after the notification";
}

// The skin offer on a small scene with the end screen's canvas.
struct RewardTest : FlowTest {
    void SetUp() override {
        FlowTest::SetUp();
        // As in the tutorial's fixture, the builder runs inside LoadScene and leaves its pointers
        // in the fixture.
        SceneManager::RegisterScene("R", [this](Scene& s) {
            s.CreateGameObject("Sdk").AddComponent<SdkMgr>();
            auto& end = s.CreateGameObject("End");
            end.AddComponent<Canvas>();
            auto& view = end.AddComponent<EndView>();
            auto& ui = s.CreateGameObject("UI").AddComponent<UIMgr>();
            ui.EndCanvas = &view;
            auto& rewardView = s.CreateGameObject("RewardView");
            rewardView.AddComponent<Canvas>().SetEnabled(false);
            auto& skins = s.CreateGameObject("Skins");
            // Eight skins, numbered 0 to 7 by their place under the parent, which is how the tests
            // look up the offered one. All start switched off, so an active one was switched on by
            // the offer.
            for (int i = 0; i < 8; ++i) s.CreateGameObject("Skin" + std::to_string(i), &skins.transform()).SetActive(false);
            rewards = &s.CreateGameObject("Rewards").AddComponent<RewardMgr>();
            rewards->RewardView = rewardView.GetComponent<Canvas>();
            rewards->SkinRewardsParent = &skins.transform();
            rewards->ClaimButton = &s.CreateGameObject("Claim").AddComponent<Button>();
            rewards->CloseButton = &s.CreateGameObject("Close").AddComponent<Button>();
            rewards->RewardCamera = &s.CreateGameObject("RewardCamera");
            rewards->RewardCamera->SetActive(false);
            endCanvas = end.GetComponent<Canvas>();
        });
        SceneManager::LoadScene("R");
    }
    RewardMgr* rewards = nullptr;
    Canvas* endCanvas = nullptr;
};

TEST_F(RewardTest, TheOfferIsNeverTheSkinWornAndClaimingSavesIt) {
    // The draw is random, so one opening would prove little. The fresh account wears skin 0; if 0
    // could be drawn as one of eight, 200 openings would miss it with a chance of (7/8)^200, which
    // is next to nothing.
    for (int i = 0; i < 200; ++i) {
        // Each opening wires the buttons again; only the last opening's wiring is kept.
        rewards->ClaimButton->onClick.RemoveAllListeners();
        rewards->CloseButton->onClick.RemoveAllListeners();
        rewards->ShowRewardView();
        ASSERT_NE(rewards->SkinToUnlock, 0);
        ASSERT_GE(rewards->SkinToUnlock, 1);
        ASSERT_LE(rewards->SkinToUnlock, 7);
    }
    EXPECT_FALSE(endCanvas->enabled()) << "the end screen hides while the offer is open";
    EXPECT_TRUE(rewards->RewardCamera->activeSelf());
    EXPECT_TRUE(rewards->SkinRewardsParent->GetChild(rewards->SkinToUnlock)->gameObject().activeSelf());
    const int offered = rewards->SkinToUnlock;
    rewards->ClaimButton->Press();
    EXPECT_EQ(AccountMgr::AccountData.Skin, offered);
    EXPECT_TRUE(endCanvas->enabled());
    EXPECT_FALSE(rewards->RewardView->enabled());
    // Reads the account back from its file, since the value in memory would be right even if the
    // claim had saved nothing.
    auto saved = game::DecodeAccount([&] {
        std::vector<uint8_t> bytes;
        std::FILE* f = std::fopen(AccountMgr::FilePath().c_str(), "rb");
        // EXPECT and an early return, because ASSERT cannot be used in a lambda that returns a
        // value. The empty bytes then go to the decoder.
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return bytes;
        uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        return bytes;
    }());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Skin, offered);
    // One press, one event: had the wiring of all 200 openings stayed, this press would have run
    // every one of them.
    ASSERT_EQ(EventCount("Skin Unlocked"), 1);
}

TEST_F(RewardTest, ClosingLogsTheOfferedSkinAndSavesNothing) {
    AccountMgr::AccountData.Skin = 42;  // out of range: never blocks the draw
    rewards->ShowRewardView();
    const int offered = rewards->SkinToUnlock;
    EXPECT_GE(offered, 0);
    // Skin 0 is allowed here, unlike in the test above: with 42 worn, none of 0 to 7 is the skin
    // worn.
    EXPECT_LE(offered, 7);
    rewards->CloseButton->Press();
    EXPECT_EQ(AccountMgr::AccountData.Skin, 42);
    // SetUp emptied the data folder, so a file found here could only have been written during this
    // test.
    EXPECT_FALSE(fs::exists(AccountMgr::FilePath())) << "a close writes nothing";
    ASSERT_EQ(EventCount("Skin Skipped"), 1);
    const auto& params = *fakes.social->events.back().parameters;
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].first, "Skin");
    EXPECT_TRUE(endCanvas->enabled());
}

TEST(RewardTrackTest, ProgressAndFillsByTheWinsOfAGroup) {
    struct Case {
        int levelAfterWin;
        int p;
        float start, end;
    };
    // The progress is the level after the win modulo 4: 4 and 12 give 0, the last stretch of a
    // group from 0.8 to 1, and 5 gives 1 and starts again from 0. Within a group each fill begins
    // where the one before it ended.
    for (const Case& c : {Case{1, 1, 0.f, 0.2f}, Case{2, 2, 0.2f, 0.5f}, Case{3, 3, 0.5f, 0.8f}, Case{4, 0, 0.8f, 1.f},
                          Case{5, 1, 0.f, 0.2f}, Case{12, 0, 0.8f, 1.f}}) {
        // GetCurrentProgress takes no argument and reads the level from the account, so each case
        // has to set it first.
        AccountMgr::AccountData.Level = c.levelAfterWin;
        EXPECT_EQ(EndState::GetCurrentProgress(), c.p) << c.levelAfterWin;
        // The fills are asked for the expected progress, not the computed one, so a wrong progress
        // does not also fail these two lines.
        EXPECT_FLOAT_EQ(EndState::FillStart(c.p), c.start);
        EXPECT_FLOAT_EQ(EndState::FillEnd(c.p), c.end);
    }
}

}  // namespace
