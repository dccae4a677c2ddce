/*
 * Checks how remote values reach AdMgr's pacing fields and the stored settings. At start-up each
 * value is taken from the server if there is a usable one, otherwise from the store, otherwise the
 * field keeps what it has; only an accepted server value is stored. The trace in debugLogString
 * names the source of each mapping. NewRun plays a restart on the same device: the fields and the
 * trace go back to their start, a fresh network knows no remote values, and the settings are read
 * again from the disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AdsFixture.h"
#include "platform/app/Application.h"
#include "platform/log/Log.h"

using namespace adtest;
using eng::LogLevel;
using eng::Settings;
using game::MaxABConfig;

namespace game {
// Calls Mapvalue with an int32_t target, so the argument's type selects the integer version and a
// test can map a key of its own choice.
struct MaxABConfigTestAccess {
    static void MapInt(MaxABConfig& c, std::string_view key, int32_t& target) { c.Mapvalue(key, target); }
};
}  // namespace game

namespace {

struct MaxABConfigTest : AdsFixture {
    // Looks at the disk itself, where HasKey answers from the settings in memory.
    bool SettingsFileExists() const { return std::filesystem::exists(dir / Settings::kFileName); }
};

TEST_F(MaxABConfigTest, FirstRunWithoutRemoteValuesKeepsTheStartValuesAndStoresNothing) {
    BootAndStart();
    EXPECT_EQ(Mgr().DURATION, 30.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.f);
    // The stored key is the remote key with "max" in front. A start value is not stored, so the
    // field's own default stays in force on later starts.
    EXPECT_FALSE(Settings::HasKey("maxad_frequency"));
    EXPECT_FALSE(Settings::HasKey("maxad_start"));
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_EQ(MaxABConfig::debugLogString, "\nfromCache :  ad_frequency : 30\nfromCache :  ad_start : 2");
}

TEST_F(MaxABConfigTest, AServerValueIsAppliedStoredAndUsedAgainAtTheNextStartWithoutOne) {
    ads->SetRemoteValue("ad_frequency", "45");
    BootAndStart();
    EXPECT_EQ(Mgr().DURATION, 45.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.f);
    EXPECT_EQ(MaxABConfig::debugLogString, "\nfromServer :  ad_frequency : 45\nfromCache :  ad_start : 2");
    EXPECT_TRUE(SettingsFileExists()) << "stored on the disk, not only in memory";

    // The new network has no remote values, so 45 can only come from the settings file.
    NewRun();  // no server answer this time
    BootAndStart();
    EXPECT_EQ(Mgr().DURATION, 45.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.f);
    EXPECT_EQ(MaxABConfig::debugLogString, "\nfromCache :  ad_frequency : 45\nfromCache :  ad_start : 2");

    // A newer server value wins over the stored one, and replaces it.
    NewRun();
    // Set after NewRun, which installs a new network and points ads at it; a value set before
    // would be lost.
    ads->SetRemoteValue("ad_frequency", "60");
    ads->SetRemoteValue("ad_start", "2.5");
    BootAndStart();
    EXPECT_EQ(Mgr().DURATION, 60.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.5f);
    NewRun();
    BootAndStart();
    EXPECT_EQ(Mgr().DURATION, 60.f);
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.5f);
}

TEST_F(MaxABConfigTest, TheAppliedValueDrivesThePacing) {
    ads->SetRemoteValue("ad_frequency", "45");
    ads->SetRemoteValue("ad_start", "1");
    BootAndStart();
    // The ad is ready from the beginning, so only the pacing can hold it back below.
    InterstitialReady();
    Seconds(44);
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 0);
    // 44 and 1 make the 45 seconds. The short frames of the start-up must add less than a second,
    // or the first attempt would already pass.
    Seconds(1);
    Mgr().ShowInterstitial();
    EXPECT_EQ(ads->showRequests(AdFormat::Interstitial, kInter), 1);
}

// A value that is not a plain non-negative decimal is refused: taken as 0 it would show an
// interstitial at every opportunity.
TEST_F(MaxABConfigTest, AValueThatIsNotAUsableNumberKeepsTheFieldAndIsNotStored) {
    // Most are not plain decimals; the negative ones are, but a pacing value cannot be below zero.
    // The last is 10 to the power of 60, past the float limit of about 3.4e38.
    const std::string bad[] = {"abc",
                               "45s",
                               "4 5",
                               "3,5",
                               "1.2.3",
                               "0x10",
                               "1e3",
                               "nan",
                               "NaN",
                               "inf",
                               "-inf",
                               "-5",
                               "-0.5",
                               "+",
                               ".",
                               " ",
                               "1" + std::string(60, '0')};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        NewRun();
        ads->SetRemoteValue("ad_frequency", text);
        // Opened after NewRun, so it counts only the warnings of this start.
        eng::LogCapture log;
        BootAndStart();
        EXPECT_EQ(Mgr().DURATION, 30.f);
        EXPECT_FALSE(Settings::HasKey("maxad_frequency"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.ContainsSubstring("ad_frequency"));
        // The trace shows the value the field keeps, 30, and not the refused text.
        EXPECT_EQ(MaxABConfig::debugLogString, "\nrefused :  ad_frequency : 30\nfromCache :  ad_start : 2");
    }
}

// The page's store address: an https one is taken, anything else refused with a warning and
// the one before kept; the trace and the pacing are not touched.
TEST_F(MaxABConfigTest, TheStoreAddressIsTakenOnlyAsHttps) {
    ads->SetRemoteValue("store_url", "https://games.example/duel");
    BootAndStart();
    EXPECT_EQ(eng::Application::storePageAddress(), "https://games.example/duel");
    EXPECT_EQ(MaxABConfig::debugLogString, "\nfromCache :  ad_frequency : 30\nfromCache :  ad_start : 2");
    // The address is not kept in the settings, unlike the pacing values.
    EXPECT_FALSE(Settings::HasKey("maxstore_url"));

    for (const char* bad : {"market://details?id=com.example", "http://games.example/", "games.example"}) {
        SCOPED_TRACE(bad);
        // A new run does not clear the address, so the one accepted first must still be there
        // after each refusal.
        NewRun();
        ads->SetRemoteValue("store_url", bad);
        eng::LogCapture log;
        BootAndStart();
        EXPECT_EQ(eng::Application::storePageAddress(), "https://games.example/duel");
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.ContainsSubstring("store_url"));
        EXPECT_EQ(Mgr().DURATION, 30.f);
    }
}

TEST_F(MaxABConfigTest, ARefusedValueLeavesAnEarlierStoredValueInTheStore) {
    ads->SetRemoteValue("ad_start", "3");
    BootAndStart();
    NewRun();
    ads->SetRemoteValue("ad_start", "three");
    BootAndStart();
    // A refused answer does not fall back to the stored 3: the field stays at its start value of 2
    // for this run. Only a start with no answer reads the store, as the last step shows.
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 2.f) << "the field keeps its own value";
    EXPECT_EQ(Settings::GetFloat("maxad_start", 0.f), 3.f);
    NewRun();
    BootAndStart();
    EXPECT_EQ(Mgr().MIN_LEVEL_SHOW_AD, 3.f);
}

// The stored settings are a file a user can edit: what it holds under the cache's keys passes
// the same check as a fresh answer of the server, and a value refused there is refused here.
TEST_F(MaxABConfigTest, StoredValuesPassTheSameCheckAsAFreshAnswer) {
    struct Case {
        const char* stored;  // the JSON of "maxad_frequency" in the file
        float used;
        const char* says;  // a warning holds this; empty: no warning
    };
    // Zero is a usable value. 1e39 and the quoted "45" are reported under the settings' own name
    // for the entry, while the negative numbers load as floats and are refused later, by the
    // config's check.
    const Case cases[] = {
        {"45", 45.f, ""},
        {"0", 0.f, ""},
        {"1e39", 30.f, "floats.maxad_frequency"},  // past the float range: no float at all
        {"-5", 30.f, "Stored remote value \"maxad_frequency\""},
        {"-1e30", 30.f, "is not a usable number (-1e+30); keeping 30"},
        {"\"45\"", 30.f, "floats.maxad_frequency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        NewRun();
        std::ofstream(dir / Settings::kFileName) << R"({"floats": {"maxad_frequency": )" << c.stored << R"(}, "ints": {}})";
        // NewRun has already read the settings, so the file written since needs a second reading.
        Settings::Reload();
        eng::LogCapture log;
        BootAndStart();
        EXPECT_EQ(Mgr().DURATION, c.used);
        if (*c.says == '\0') {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        } else {
            EXPECT_EQ(log.Count(LogLevel::Warning), 1);
            EXPECT_TRUE(log.ContainsSubstring(c.says));
        }
    }
}

TEST_F(MaxABConfigTest, PlainDecimalsInTheirUsualSpellingsAreRead) {
    struct Case {
        const char* text;
        float value;
    };
    // Spaces around a number are dropped, while one inside it, as in "4 5", is refused.
    const Case cases[] = {{"30", 30.f},   {"2.5", 2.5f}, {"0", 0.f},  {"-0", 0.f},  {"+4", 4.f},
                          {" 45 ", 45.f}, {".5", 0.5f},  {"5.", 5.f}, {"007", 7.f}, {"0.1", 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<float> v = MaxABConfig::ParseFloatValue(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
        // Needed for "-0": negative zero equals 0, so the comparison above would let it through.
        EXPECT_FALSE(std::signbit(*v));
    }
}

TEST_F(MaxABConfigTest, TheIntegerTwinParsesStoresAndRefusesTheSameWay) {
    BootAndStart();
    auto* config = MaxABConfig::Instance();
    ASSERT_NE(config, nullptr);
    MaxABConfig::debugLogString.clear();

    int32_t target = 4;
    // Neither a server value nor a stored one exists, so the target keeps 4 and nothing is
    // written.
    game::MaxABConfigTestAccess::MapInt(*config, "levels", target);
    EXPECT_EQ(target, 4);
    EXPECT_FALSE(Settings::HasKey("maxlevels"));

    ads->SetRemoteValue("levels", "12");
    game::MaxABConfigTestAccess::MapInt(*config, "levels", target);
    EXPECT_EQ(target, 12);
    EXPECT_EQ(Settings::GetInt("maxlevels", 0), 12);

    // The last is above the int32_t limit of 2147483647 and must be refused, not wrapped round or
    // cut down.
    for (const char* text : {"2.5", "-1", "x", "99999999999"}) {
        SCOPED_TRACE(text);
        ads->SetRemoteValue("levels", text);
        eng::LogCapture log;
        game::MaxABConfigTestAccess::MapInt(*config, "levels", target);
        EXPECT_EQ(target, 12);
        EXPECT_EQ(Settings::GetInt("maxlevels", 0), 12);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }

    ads->ClearRemoteValues();
    // Set to 0 so that the 12 below can only have come from the store.
    target = 0;
    game::MaxABConfigTestAccess::MapInt(*config, "levels", target);
    EXPECT_EQ(target, 12) << "from the cache";
    // Seven mappings, seven lines: one with no value, one accepted, four refused and one from the
    // store.
    EXPECT_EQ(MaxABConfig::debugLogString,
              "\nfromCache :  levels : 4\nfromServer :  levels : 12\nrefused :  levels : 12\nrefused :  levels : 12"
              "\nrefused :  levels : 12\nrefused :  levels : 12\nfromCache :  levels : 12");
}

TEST_F(MaxABConfigTest, TheTraceGrowsByOneLinePerMappingAcrossStarts) {
    BootAndStart();
    MaxABConfig::Instance()->ApplyABValues();
    EXPECT_EQ(MaxABConfig::debugLogString,
              "\nfromCache :  ad_frequency : 30\nfromCache :  ad_start : 2"
              "\nfromCache :  ad_frequency : 30\nfromCache :  ad_start : 2");
    // One refresh for the start-up and one for the direct call.
    EXPECT_EQ(ads->remoteRefreshes(), 2);
}

}  // namespace
