// The bot plays thirty levels of the real game headless from a new account: the tutorial, a
// bonus level, a skin offer, upgrades and interstitials. What it reported must be what the save
// file holds afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/Bot.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/DesktopSocial.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "progression/AccountCodec.h"
#include "progression/AccountMgr.h"
#include "ui/TutorialMgr.h"

namespace {

namespace fs = std::filesystem;

// What the bot's lines say the account should be.
struct Reported {
    int wins = 0;
    int losses = 0;
    int32_t balance = -1;
    int32_t skin = 0;
    std::map<std::string, int32_t> upgrades;
    std::vector<std::string> started;  // "level N" of every level start
};

Reported Replay(const std::vector<std::string>& lines) {
    static const std::regex kStart(R"(^level (\d+) start$)");
    static const std::regex kCoins(R"(^level \d+ (won|lost) coins \+(\d+) balance (\d+)$)");
    static const std::regex kPurchase(R"(^level \d+ purchase (\w+) level (\d+) cost (\d+) balance (\d+)$)");
    static const std::regex kClaim(R"(^level \d+ skin offer (\d+) claimed$)");
    Reported r;
    std::smatch m;
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, kStart)) r.started.push_back(m[1]);
        if (std::regex_match(line, m, kCoins)) {
            (m[1] == "won" ? r.wins : r.losses) += 1;
            r.balance = std::stoi(m[3]);
        }
        if (std::regex_match(line, m, kPurchase)) {
            r.upgrades[m[1]] = std::stoi(m[2]);
            r.balance = std::stoi(m[4]);
        }
        if (std::regex_match(line, m, kClaim)) r.skin = std::stoi(m[1]);
    }
    return r;
}

int Count(const std::vector<std::string>& lines, const std::regex& pattern) {
    int n = 0;
    for (const std::string& l : lines) n += std::regex_match(l, pattern) ? 1 : 0;
    return n;
}

struct BotScenario : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        dir = fs::temp_directory_path() / ("duel-bot-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        eng::DataDir::SetPath(dir.string());
        game::TutorialMgr::TutorialActive = false;
        game::AccountMgr::AccountData = game::AccountData{};
    }
    void TearDown() override {
        eng::Engine::Quit();
        eng::Engine::Reset();
        eng::sdk::Ads::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        fs::remove_all(dir);
    }
    std::string Events() const {
        std::ifstream in(dir / eng::sdk::DesktopSocial::kEventsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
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

    const Reported r = Replay(lines);
    EXPECT_EQ(r.wins, t.wins);
    EXPECT_EQ(r.losses, t.losses);
    ASSERT_GE(r.balance, 0);

    // The file, read back as the next launch would.
    std::ifstream in(dir / "SaveData.nak", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto saved = game::DecodeAccount(bytes);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const game::AccountData& a = saved.value();
    EXPECT_EQ(a.Level, r.wins);
    EXPECT_EQ(a.Currency, r.balance);
    EXPECT_EQ(a.Skin, r.skin);
    for (game::UpgradeType type : {game::UpgradeType::Health, game::UpgradeType::Damage}) {
        const auto it = r.upgrades.find(game::ToString(type));
        const int32_t expected = it == r.upgrades.end() ? 0 : it->second;
        EXPECT_EQ(a.Upgrades.contains(type) ? a.Upgrades.at(type) : 0, expected) << game::ToString(type);
    }
    // Every fourth win moved the reward track on.
    EXPECT_EQ(a.RewardLevel, (a.Level - 1) / 4 * 4 + 4);
    EXPECT_EQ(a, game::AccountMgr::AccountData);
}

}  // namespace
