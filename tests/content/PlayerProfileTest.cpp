// The player profiles file: the built-in list holds the headless bot as the profile "bot" with
// the values the bot plays by, and a file with a fault is refused whole, with the fault named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/PlayerProfile.h"
#include "platform/log/Log.h"

namespace {

// Holds the profile list to a default-constructed PlayerProfile, the yardstick both for the
// built-in "bot" and for a field the JSON leaves out. ParseProfiles takes the text itself plus a
// name to use in messages, and its result tests false when the text is refused. For the refusals
// this sink copies each message into a string, so a case can count the lines and search them after
// the parse. The log is given the sink's address, so a sink must be removed before it goes out of
// scope.
struct Captured : eng::LogSink {
    std::vector<std::string> lines;
    void Write(eng::LogLevel, std::string_view message) override { lines.emplace_back(message); }
};

TEST(PlayerProfiles, TheBuiltInListHoldsTheHeadlessBotAsBuilt) {
    const std::vector<content::PlayerProfile> all = content::BuiltInProfiles();
    ASSERT_GE(all.size(), 4u);
    const content::PlayerProfile built;
    bool found = false;
    for (const content::PlayerProfile& p : all) {
        // The loop doesn't stop at a match, so a second "bot" would be compared as well.
        if (p.name != "bot") continue;
        found = true;
        EXPECT_EQ(p.aim, built.aim);
        EXPECT_EQ(p.reactionSeconds, built.reactionSeconds);
        EXPECT_EQ(p.reactionSpread, built.reactionSpread);
        EXPECT_EQ(p.earlyShotChance, built.earlyShotChance);
        EXPECT_EQ(p.bonusShotChance, built.bonusShotChance);
        EXPECT_EQ(p.purchase, built.purchase);
        EXPECT_EQ(p.upgradeChance, built.upgradeChance);
        EXPECT_EQ(p.purchasesPerVisit, built.purchasesPerVisit);
        EXPECT_EQ(p.skinChance, built.skinChance);
        EXPECT_EQ(p.rewardedAds, built.rewardedAds);
    }
    // Without this flag a list that lacks "bot" would pass, as no comparison would have run.
    EXPECT_TRUE(found);
}

TEST(PlayerProfiles, FieldsLeftOutKeepTheBotsValues) {
    const auto read = content::ParseProfiles(R"([{"Name": "x", "Aim": "head", "PurchasesPerVisit": 0}])", "test");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].aim, content::PlayerProfile::Aim::Head);
    // A zero that is written out counts as a value and must come back as 0.
    EXPECT_EQ((*read)[0].purchasesPerVisit, 0);
    EXPECT_EQ((*read)[0].upgradeChance, content::PlayerProfile{}.upgradeChance);
}

TEST(PlayerProfiles, AFaultRefusesTheWholeFileAndIsNamed) {
    struct Case {
        const char* json;
        const char* named;
    };
    const Case cases[] = {
        {"[{\"Name\": \"a\"", "not valid JSON"},
        {"{\"Name\": \"a\"}", "expected an array"},
        {"[{\"Aim\": \"head\"}]", "no \"Name\""},
        {"[{\"Name\": \"a\"}, {\"Name\": \"a\"}]", "used twice"},
        {"[{\"Name\": \"a b\"}]", "letters, digits"},
        {"[{\"Name\": \"a\", \"Aim\": \"legs\"}]", "expected one of any, body, vital, head"},
        {"[{\"Name\": \"a\", \"Purchase\": 3}]", "expected one of none"},
        {"[{\"Name\": \"a\", \"UpgradeChance\": 1.5}]", "\"UpgradeChance\": expected a number from 0"},
        {"[{\"Name\": \"a\", \"ReactionSeconds\": -0.1}]", "\"ReactionSeconds\": expected a number"},
        {"[{\"Name\": \"a\", \"PurchasesPerVisit\": 1.5}]", "whole number"},
        {"[{\"Name\": \"a\", \"RewardedAds\": 1}]", "true or false"},
        {"[{\"Name\": \"a\", \"Speed\": 1}]", "unknown field \"Speed\""},
        {"[{\"Name\": \"a\"}, 3]", "profile 1: expected an object"},
        {"[]", "no profiles in test"},
        {"[{\"Name\": \"a\", \"QuitAfterLosses\": -1}]", "\"QuitAfterLosses\": expected a whole number from 0 to 1000"},
        {"[{\"Name\": \"a\", \"QuitChance\": 2}]", "\"QuitChance\": expected a number from 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh sink for each case keeps the count below to this text alone.
        Captured log;
        eng::Log::AddSink(&log);
        EXPECT_FALSE(content::ParseProfiles(c.json, "test"));
        // The sink comes off before the ASSERT, which returns at once on failure and would leave
        // the log pointing at a destroyed object.
        eng::Log::RemoveSink(&log);
        // One fault gives exactly one message; the check also guards the read of lines[0].
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.named), std::string::npos) << log.lines[0];
    }
}

}  // namespace
