// The bot plays thirty levels of the real game headless from a new account: the tutorial, a
// bonus level, a skin offer, upgrades and interstitials. What it reported must be what the save
// file holds afterwards.
#include <gtest/gtest.h>

#include <unistd.h>
#include "support/BotRecord.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "content/Bot.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/DesktopSocial.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "rewards/EndView.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;

int Count(const std::vector<std::string>& lines, const std::regex& pattern) {
    int n = 0;
    for (const std::string& l : lines) n += std::regex_match(l, pattern) ? 1 : 0;
    return n;
}

struct BotScenario : bot_test::BotRunTest {
    BotScenario() : BotRunTest("bot") {}
    std::string Events() const {
        std::ifstream in(dir / eng::sdk::DesktopSocial::kEventsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(BotScenario, ThirtyLevelsFromANewAccountEndInTheSaveFile) {
    eng::Random::InitState(5);
    content::RegisterScenes();
    content::Bot::Options options;
    options.levels = 30;
    options.seed = 5;
    options.output = [](const std::string&) {};
    content::Bot bot(options);
    eng::SceneManager::LoadScene(content::kStartupScene);
    // Far more frames than thirty levels need; a bot that hangs fails instead of spinning.
    ASSERT_TRUE(bot.Run(60ull * 60ull * 60ull)) << "the bot did not finish";
    const std::vector<std::string>& lines = bot.lines();
    std::ostringstream all;
    for (const auto& l : lines) all << l << "\n";
    SCOPED_TRACE(all.str());
    ASSERT_FALSE(bot.Stuck());

    const content::Bot::Tally& t = bot.tally();
    EXPECT_EQ(t.levels, 30);
    EXPECT_EQ(t.wins + t.losses, 30);
    EXPECT_GE(t.wins, 10) << "the bot should win most duels";
    EXPECT_GT(t.shots, 30);

    // The tutorial: the first menu starts the duel, the second asks for an upgrade, which the
    // bot buys, and that completes it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "level 1 start");
    EXPECT_EQ(Count(lines, std::regex(R"(^level 2 purchase \w+ level 1 cost 100 balance \d+$)")), 1);
    const std::string events = Events();
    EXPECT_NE(events.find("\"Tutorail Complete\""), std::string::npos);
    EXPECT_FALSE(game::TutorialMgr::TutorialActive);

    // Account level 4 is the fifth duel, a bonus level, which the fourth magazine wins.
    EXPECT_EQ(Count(lines, std::regex(R"(^level 5 bonus$)")), 1);
    EXPECT_GE(t.bonusLevels, 1);
    EXPECT_NE(events.find("\"Completed Bonus Level\""), std::string::npos);
    // The fourth win opens the skin offer, which the bot answers.
    EXPECT_GE(t.skinOffers, 1);
    EXPECT_EQ(Count(lines, std::regex(R"(^level \d+ skin offer [0-7] (claimed|closed)$)")), t.skinOffers);
    EXPECT_GE(t.purchases, 2);
    // The end screen's button counts finished levels for the interstitials.
    EXPECT_GE(t.adsClosed, 1);

    const bot_test::BotRecord r = bot_test::ReadBotLines(lines);
    EXPECT_EQ(r.wins, t.wins);
    EXPECT_EQ(r.losses, t.losses);
    ASSERT_GE(r.balance, 0);

    // The file, read back as the next launch would.
    const game::AccountData a = bot_test::ExpectSaveHolds(dir / "SaveData.nak", r);
    // Every fourth win moved the reward track on.
    EXPECT_EQ(a.RewardLevel, (a.Level - 1) / 4 * 4 + 4);
    EXPECT_EQ(a, game::AccountMgr::AccountData);
}

// The bot's button presses are taps at the button's centre, through the same input as a finger:
// a button with something over it is not pressed until the cover goes.
TEST_F(BotScenario, AButtonUnderACoverIsNotPressedUntilTheCoverGoes) {
    eng::Random::InitState(5);
    content::RegisterScenes();
    content::Bot::Options options;
    options.levels = 3;
    options.seed = 5;
    options.output = [](const std::string&) {};
    content::Bot bot(options);
    eng::SceneManager::LoadScene(content::kStartupScene);
    const auto started = [&bot](int level) {
        const std::string want = "level " + std::to_string(level) + " start";
        for (const std::string& l : bot.lines()) {
            if (l == want) return true;
        }
        return false;
    };
    // Up to the first end screen with its next button showing.
    game::EndView* view = nullptr;
    eng::Button* next = nullptr;
    for (int i = 0; i < 60 * 60 && next == nullptr; ++i) {
        bot.Tick();
        game::UIMgr* ui = eng::FindObjectOfType<game::UIMgr>();
        view = ui != nullptr ? ui->EndCanvas.get() : nullptr;
        if (bot.tally().levels == 1 && view != nullptr && view->NextButton && view->NextButton->gameObject().activeInHierarchy())
            next = view->NextButton.get();
    }
    ASSERT_TRUE(next != nullptr) << "no end screen";
    ASSERT_FALSE(started(2));

    // A sheet over the whole end screen, drawn after its button.
    eng::Transform& root = view->ScreenCanvas()->transform();
    eng::GameObject& cover = next->gameObject().scene().CreateGameObject("Cover", &root);
    cover.transform().SetLocalPosition(eng::Vec3(0.f));
    cover.AddComponent<eng::RectTransform>(eng::Vec2(4000, 4000));
    cover.AddComponent<eng::Image>();
    eng::LogCapture log;
    for (int i = 0; i < 5 * 60; ++i) bot.Tick();
    EXPECT_FALSE(started(2)) << "the covered button was pressed";
    EXPECT_TRUE(log.ContainsSubstring("does not take a tap at its centre"));

    cover.SetActive(false);
    for (int i = 0; i < 5 * 60 && !started(2); ++i) bot.Tick();
    EXPECT_TRUE(started(2)) << "the button was not pressed once it showed";
}

}  // namespace
