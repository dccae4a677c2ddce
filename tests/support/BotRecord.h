#pragma once
// What the bot's event lines say about the account, and the check that a save file holds it.
#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "account/AccountData.h"

namespace bot_test {

// A bot run on the real services in a fresh data directory of its own ("duel-NAME-PID"), from
// a new account; everything is put back afterwards.
class BotRunTest : public ::testing::Test {
protected:
    explicit BotRunTest(std::string name) : name_(std::move(name)) {}
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir;

private:
    std::string name_;
};

struct BotRecord {
    int wins = 0;
    int losses = 0;
    int32_t balance = -1;
    int32_t skin = 0;
    std::map<std::string, int32_t> upgrades;
    std::vector<std::string> started;  // "N" of every "level N start"
};

BotRecord ReadBotLines(const std::vector<std::string>& lines);

// Decodes the save file as the next launch would and expects the record's level, coins, skin
// and upgrade levels in it (gtest expectations). Returns the decoded account, or a default one.
game::AccountData ExpectSaveHolds(const std::filesystem::path& saveFile, const BotRecord& record);

}  // namespace bot_test
