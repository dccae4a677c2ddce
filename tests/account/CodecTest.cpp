/*
 * Checks that account records turn into binary formatter streams and JSON and back without loss,
 * and that damaged or foreign input ends in an error message. EncodeAccount is held against a
 * second route, AccountToGraph followed by nrbf::Write, which must give the same bytes. For
 * refusals, a graph made from a good record is changed in one place, written out by Bytes and
 * given to DecodeAccount. The codec keeps the shape of earlier saves between calls, so the order
 * of EncodeAccount calls matters in some tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "Samples.h"
#include "account/AccountCodec.h"
#include "account/AccountJson.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

using namespace game;
namespace nrbf = eng::nrbf;

namespace {

// Writes a graph the long way, which serves both as the reference for EncodeAccount and as the way
// to make streams that no account record would give.
std::vector<uint8_t> Bytes(const nrbf::Graph& g) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(nrbf::Write(g, out).ok());
    return out;
}

// This sample has a saved level with a variety and an upgrade map with Health first, which the
// graph edits below rely on.
AccountData Rich() { return accounttest::Samples()[1].account; }

}  // namespace

TEST(AccountCodec, EverySampleRoundTrips) {
    for (const auto& [name, account] : accounttest::Samples()) {
        std::vector<uint8_t> bytes = EncodeAccount(account);
        eng::Result<AccountData> back = DecodeAccount(bytes);
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_EQ(*back, account) << name;
        EXPECT_EQ(EncodeAccount(*back), bytes) << name;
    }
}

TEST(AccountCodec, RepeatedSavesOfOneShapeWriteTheirOwnValues) {
    // Encoding reuses the graph of the previous record of the same shape; nothing of the
    // earlier record may leak into the next one.
    auto samples = accounttest::Samples();
    for (const auto& [name, account] : samples) {
        AccountData other = account;
        // Flips fixed bits, so Level always differs and cannot overflow: 0 becomes 23130.
        other.Level ^= 0x5A5A;
        other.Vibrate = !other.Vibrate;
        if (other.SavedLevel) {
            other.SavedLevel->Damage -= 7;
            if (other.SavedLevel->Variety) other.SavedLevel->Variety->LeftBarrel = !other.SavedLevel->Variety->LeftBarrel;
        }
        // Only values change, not the keys, so both records keep one shape and the second encoding
        // can reuse what the first left behind.
        for (const auto& [type, level] : account.Upgrades) other.Upgrades[type] = level + 5;
        std::vector<uint8_t> first = EncodeAccount(account);
        std::vector<uint8_t> second = EncodeAccount(other);
        EXPECT_EQ(second, Bytes(AccountToGraph(other))) << name;
        // Going back to the first record shows that the second left nothing in the shared state
        // either.
        EXPECT_EQ(EncodeAccount(account), first) << name;
        eng::Result<AccountData> back = DecodeAccount(second);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, other) << name;
    }
}

// The fast path of repeated saves (patching values into the bytes of the record's shape) must
// write exactly what the formatter's graph writes, for every shape and any values.
TEST(AccountCodec, PatchedSavesEqualTheGraphWriterForEveryShape) {
    // The fixed seed repeats the same values, so a round that fails can be run again.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 400; ++round) {
        game::AccountData a;
        a.Level = any(rng);
        a.Currency = any(rng);
        a.Lost = any(rng);
        a.Skin = any(rng);
        a.Rank = any(rng);
        a.Vibrate = (rng() & 1) != 0;
        a.Sound = (rng() & 1) != 0;
        a.RewardLevel = any(rng);
        const int shape = round % 4;  // none, level, level with variety; and the key sets below
        if (shape >= 1) {
            game::Level l;
            l.SkinId = any(rng);
            l.Health = any(rng);
            l.Damage = any(rng);
            if (shape >= 2) {
                game::Variety v;
                v.LegArmor = (rng() & 1) != 0;
                v.ChestArmor = (rng() & 1) != 0;
                v.HeadArmor = (rng() & 1) != 0;
                v.LeftBarrel = (rng() & 1) != 0;
                v.MiddleBarrel = (rng() & 1) != 0;
                v.RightBarrel = (rng() & 1) != 0;
                l.Variety = v;
            }
            a.SavedLevel = l;
        }
        // Together with the shape this goes through all 12 pairings every 12 rounds. Round 10, for
        // example, has 10 % 4 = 2, a level with a variety, and (10 / 4) % 3 = 2, one known and one
        // unknown key.
        const int keys = (round / 4) % 3;
        if (keys >= 1) a.Upgrades[(rng() & 1) != 0 ? game::UpgradeType::Damage : game::UpgradeType::Health] = any(rng);
        if (keys >= 2) a.Upgrades[static_cast<game::UpgradeType>(7)] = any(rng);  // an unknown kind, as files may hold
        std::vector<uint8_t> viaGraph;
        ASSERT_TRUE(eng::nrbf::Write(game::AccountToGraph(a), viaGraph));
        // The first call may have to build the shape; the second follows a save of the same shape
        // and patches it.
        EXPECT_EQ(game::EncodeAccount(a), viaGraph) << "round " << round;
        EXPECT_EQ(game::EncodeAccount(a), viaGraph) << "round " << round << ", second save of the shape";
    }
}

TEST(AccountCodec, MapMembersFollowThePlatformDictionary) {
    struct Case {
        int keys;
        int32_t hashSize;
        bool hasPairs;
    };
    // The sizes follow the .NET dictionary, which grows to the first prime of its table at or
    // above twice the old size: 3, then 7, then 17. Eight keys therefore give 17 and not 11, and
    // an empty map has size 0 and no pair array.
    for (Case c : {Case{0, 0, false}, Case{2, 3, true}, Case{3, 3, true}, Case{4, 7, true}, Case{8, 17, true}}) {
        AccountData a;
        for (int k = 0; k < c.keys; ++k) a.Upgrades.insert(static_cast<UpgradeType>(k), k);
        nrbf::Graph g = AccountToGraph(a);
        uint32_t map = g.FindMember(g.root, "Upgrades")->ref;
        EXPECT_EQ(g.FindMember(map, "Version")->AsInt32(), c.keys);
        EXPECT_EQ(g.FindMember(map, "HashSize")->AsInt32(), c.hashSize) << c.keys;
        EXPECT_EQ(g.FindMember(map, "KeyValuePairs") != nullptr, c.hasPairs);
        const nrbf::Value* comparer = g.FindMember(map, "Comparer");
        ASSERT_TRUE(comparer && comparer->IsRef());
        EXPECT_TRUE(
            g.ClassOf(comparer->ref).name.starts_with("System.Collections.Generic.EnumEqualityComparer`1[[UpgradeType, "));
    }
}

TEST(AccountCodec, RefusesWhatIsNotAnAccount) {
    struct Case {
        const char* name;
        nrbf::Graph graph;
        const char* error;
    };
    std::vector<Case> cases;
    {
        nrbf::Graph g = AccountToGraph(Rich());
        g.root = g.FindMember(g.root, "SavedLevel")->ref;  // a Level at the root
        cases.push_back({"root is a Level", std::move(g), "the root object is a Level, not an AccountData"});
    }
    {
        nrbf::Graph g;
        g.root = g.AddArray(nrbf::ArrayShape::SinglePrimitive, nrbf::TypeRef::Prim(nrbf::PrimitiveType::Byte), 0);
        cases.push_back({"root is an array", std::move(g), "the root object is not a class"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        uint32_t level = g.FindMember(g.root, "SavedLevel")->ref;
        // Members are reached by position: SkinId, Health and Damage come before Variety at 3. The
        // class of the object has to be checked before it is followed, or decoding would go round
        // the loop.
        g.At(level, 3) = nrbf::Value::Ref(g.root);  // Level.Variety -> the account: a cycle
        cases.push_back({"cycle through the variety", std::move(g), "Level.Variety is AccountData, not Variety"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        // Position 8 follows the eight plain members, from Level at 0 to RewardLevel at 7.
        g.At(g.root, 8) = nrbf::Value::Ref(g.root);  // SavedLevel -> itself
        cases.push_back({"saved level is the account", std::move(g), "AccountData.SavedLevel is AccountData, not Level"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        // The cast is needed because the graph hands out its members as const. The value is still
        // in place at position 1, so the refusal shows that members are found by name.
        const_cast<nrbf::Member&>(g.MembersOf(g.ClassOf(g.root))[1]).name = "Coins";
        cases.push_back({"member missing", std::move(g), "AccountData.Currency is missing"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        // Type and value change together, so the stream is well formed and only the account's own
        // rules refuse it.
        const_cast<nrbf::Member&>(g.MembersOf(g.ClassOf(g.root))[0]).type = nrbf::TypeRef::Prim(nrbf::PrimitiveType::Int64);
        g.At(g.root, 0) = nrbf::Value::Int64(5);
        cases.push_back({"wrong member type", std::move(g), "AccountData.Level is Int64, not an Int32"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        uint32_t map = g.FindMember(g.root, "Upgrades")->ref;
        uint32_t array = g.FindMember(map, "KeyValuePairs")->ref;
        g.At(array, 1) = g.At(array, 0);  // Health twice
        cases.push_back({"duplicate key", std::move(g), "Upgrades holds Health twice"});
    }
    {
        nrbf::Graph g = AccountToGraph(Rich());
        uint32_t map = g.FindMember(g.root, "Upgrades")->ref;
        uint32_t array = g.FindMember(map, "KeyValuePairs")->ref;
        g.At(array, 0) = nrbf::Value::Ref(g.AddString("Health"));
        cases.push_back({"pair is a string", std::move(g), "an Upgrades pair is a string"});
    }
    for (Case& c : cases) {
        eng::Result<AccountData> a = DecodeAccount(Bytes(c.graph));
        ASSERT_FALSE(a.ok()) << c.name;
        EXPECT_NE(a.error().find(c.error), std::string::npos) << c.name << ": got \"" << a.error() << "\"";
    }
}

TEST(AccountCodec, TruncationAtEveryByteIsAnError) {
    std::vector<uint8_t> bytes = EncodeAccount(Rich());
    ASSERT_GT(bytes.size(), 1000u);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        eng::Result<AccountData> a = DecodeAccount(cut);
        ASSERT_FALSE(a.ok()) << "accepted a save cut to " << n << " bytes";
        ASSERT_FALSE(a.error().empty());
    }
}

TEST(AccountCodec, DamagedBytesNeverCrash) {
    const std::vector<uint8_t> bytes = EncodeAccount(Rich());
    // Every byte set to a few telling values, then random multi-byte damage.
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> d = bytes;
            d[i] = v;
            // Some damage leaves a readable stream, such as a changed byte inside a number, so
            // success is allowed; a refusal has to carry a message.
            eng::Result<AccountData> a = DecodeAccount(d);
            if (!a.ok()) {
                EXPECT_FALSE(a.error().empty());
            }
        }
    }
    std::mt19937 rng(99);
    std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
    // The byte is drawn as int because the standard does not allow uniform_int_distribution over
    // character types.
    std::uniform_int_distribution<int> byte(0, 255), count(1, 8);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> d = bytes;
        for (int k = count(rng); k > 0; --k) d[at(rng)] = static_cast<uint8_t>(byte(rng));
        eng::Result<AccountData> a = DecodeAccount(d);
        if (!a.ok()) {
            EXPECT_FALSE(a.error().empty());
        }
    }
}

TEST(AccountJson, RoundTripsAndRefusesUnknownMembers) {
    for (const auto& [name, account] : accounttest::Samples()) {
        if (account.Upgrades.size() > 2) continue;  // the JSON form names only the two kinds
        nlohmann::ordered_json j = AccountToJson(account);
        // Dumping and parsing puts the text form between the two, so the test covers more than the
        // tree in memory.
        eng::Result<AccountData> back = AccountFromJson(nlohmann::ordered_json::parse(j.dump()));
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_EQ(*back, account) << name;
    }
    nlohmann::ordered_json j = AccountToJson(Rich());
    // ordered_json keeps members in the order they were added, where the plain json type would
    // sort Currency first.
    EXPECT_EQ(j.begin().key(), "Level");
    EXPECT_TRUE(j["SavedLevel"]["Variety"]["HeadArmor"].get<bool>());

    struct Bad {
        const char* json;
        const char* error;
    };
    // Many of these objects also lack members, so the table fixes which error wins: {"Sound": 1}
    // has no Level, yet the wrong value is what gets reported. Only when the members present are
    // in order is the first absent one named. 4294967296 is 2 to the power 32, which would turn
    // into 0 if cut to 32 bits.
    for (
        Bad b :
        {Bad{R"({"Coins": 3})", "unknown member \"Coins\""},
         Bad{R"({"Level": "3"})", "AccountData.Level is not a 32-bit integer"},
         Bad{R"({"Level": 4294967296})", "not a 32-bit integer"},
         Bad{R"({"Sound": 1})", "AccountData.Sound is not true or false"},
         Bad{R"({"Upgrades": {"Speed": 1}})", "unknown kind \"Speed\""},
         Bad{R"({"SavedLevel": {"Variety": 3}})", "Variety is not an object"}, Bad{R"([1])", "not an object"},
         // Every member is required: one left out would silently become 0 or empty.
         Bad{R"({"Level": 3})", "AccountData.Currency is missing"}, Bad{R"({})", "AccountData.Level is missing"},
         Bad{R"({"Level": 3, "Currency": 5, "Lost": 0, "Skin": 1, "Rank": 0, "Vibrate": true, "Sound": false, "RewardLevel": 4, "SavedLevel": null})",
             "AccountData.Upgrades is missing"},
         Bad{R"({"Level": 3, "Currency": 5, "Lost": 0, "Skin": 1, "Rank": 0, "Vibrate": true, "Sound": false, "RewardLevel": 4, "Upgrades": {"Health": 1, "Damage": 2}})",
             "AccountData.SavedLevel is missing"},
         Bad{R"({"Level": 3, "Currency": 5, "Lost": 0, "Skin": 1, "Rank": 0, "Vibrate": true, "Sound": false, "RewardLevel": 4, "SavedLevel": {"SkinId": 1, "Health": 5, "Damage": 1}, "Upgrades": {"Health": 1, "Damage": 0}})",
             "SavedLevel.Variety is missing"},
         Bad{R"({"Level": 3, "Currency": 5, "Lost": 0, "Skin": 1, "Rank": 0, "Vibrate": true, "Sound": false, "RewardLevel": 4, "SavedLevel": {"SkinId": 1, "Health": 5, "Damage": 1, "Variety": {"LegArmor": true}},
                          "Upgrades": {"Health": 1, "Damage": 0}})",
             "Variety.ChestArmor is missing"}}) {
        eng::Result<AccountData> a = AccountFromJson(nlohmann::ordered_json::parse(b.json));
        ASSERT_FALSE(a.ok()) << b.json;
        EXPECT_NE(a.error().find(b.error), std::string::npos) << b.json << ": got \"" << a.error() << "\"";
    }
}
