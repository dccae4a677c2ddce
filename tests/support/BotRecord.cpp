/*
 * Runs a bot in an isolated temporary directory, turns its event lines into a BotRecord, and
 * compares that record with the decoded save file. SetUp clears engine and account state that
 * outlives a single test, and TearDown undoes it. ReadBotLines folds the lines in order, so later
 * balances, skins and upgrade levels replace earlier ones, and ExpectSaveHolds takes the result as
 * its expectation.
 */
#include "support/BotRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include <unistd.h>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "account/UpgradeType.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "ui/TutorialMgr.h"

namespace bot_test {

void BotRunTest::SetUp() {
    eng::Engine::Reset();
    dir = std::filesystem::temp_directory_path() / ("duel-" + name_ + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::DataDir::SetPath(dir.string());
    // Both are static, so values left by an earlier test in the same process would otherwise leak
    // into this run.
    game::TutorialMgr::TutorialActive = false;
    game::AccountMgr::AccountData = game::AccountData{};
}

void BotRunTest::TearDown() {
    eng::Engine::Quit();
    eng::Engine::Reset();
    eng::sdk::Ads::Reset();
    eng::sdk::Services::Reset();
    eng::DataDir::SetPath("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BotRecord ReadBotLines(const std::vector<std::string>& lines) {
    static const std::regex kStart(R"(^level (\d+) start$)");
    // For "level 3 won coins +50 balance 120", group 1 is "won", group 2 is 50 and group 3 is 120;
    // only groups 1 and 3 are used.
    static const std::regex kCoins(R"(^level \d+ (won|lost) coins \+(\d+) balance (\d+)$)");
    static const std::regex kPurchase(R"(^level \d+ purchase (\w+) level (\d+) cost (\d+) balance (\d+)$)");
    static const std::regex kClaim(R"(^level \d+ skin offer (\d+) claimed$)");
    BotRecord r;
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

game::AccountData ExpectSaveHolds(const std::filesystem::path& saveFile, const BotRecord& r) {
    std::ifstream in(saveFile, std::ios::binary);
    EXPECT_TRUE(in.good()) << saveFile;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto saved = game::DecodeAccount(bytes);
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error());
    if (!saved.ok()) return game::AccountData{};
    const game::AccountData& a = saved.value();
    // Level is compared with the number of wins, which fits only a run that began on a new
    // account.
    EXPECT_EQ(a.Level, r.wins);
    EXPECT_EQ(a.Currency, r.balance);
    EXPECT_EQ(a.Skin, r.skin);
    for (game::UpgradeType type : {game::UpgradeType::Health, game::UpgradeType::Damage}) {
        const auto it = r.upgrades.find(game::ToString(type));
        // An upgrade without a purchase line is expected at 0, whether the save omits it or stores
        // 0.
        const int32_t expected = it == r.upgrades.end() ? 0 : it->second;
        EXPECT_EQ(a.Upgrades.contains(type) ? a.Upgrades.at(type) : 0, expected) << game::ToString(type);
    }
    return a;
}

}  // namespace bot_test
