// data/generator.json: the built-in copy holds exactly the numbers the catalogue is written
// with (so moving them into the file changed no level), and a file with a fault is refused
// with the file and the field named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content/Scenes.h"
#include "progression/LevelGenerator.h"

namespace {

TEST(GeneratorFile, TheBuiltInCopyHoldsTheCatalogueNumbers) {
    const game::LevelGenerator built = content::BuiltInGenerator();
    const game::LevelGenerator code;
    // Field by field, bit for bit: a float read from the file must be the same float.
    EXPECT_EQ(std::memcmp(&built, &code, sizeof code), 0);
    EXPECT_EQ(built.HealthFactorMin, 4.f);
    EXPECT_EQ(built.ChestArmorChance, 0.45f);
    EXPECT_EQ(built.MiddleBarrelChance, 0.01f);
    EXPECT_EQ(built.DamageGrowthLevels, 250.f);
}

TEST(GeneratorFile, FieldsLeftOutKeepTheirValuesAndAFaultIsNamed) {
    std::string error;
    const auto some = game::ReadGenerator(R"({"HealthFactorMax": 9.5, "SkinDraw": 3})", "g.json", error);
    ASSERT_TRUE(some) << error;
    EXPECT_EQ(some->HealthFactorMax, 9.5f);
    EXPECT_EQ(some->SkinDraw, 3);
    EXPECT_EQ(some->HealthFactorMin, 4.f);

    struct Case {
        const char* json;
        const char* named;
    };
    const Case cases[] = {
        {"[1]", "g.json: expected a JSON object"},
        {"{\"HealthFactorMin\": 8}", "\"HealthFactorMin\" is above \"HealthFactorMax\""},
        {"{\"DamageDivisorMin\": 6}", "\"DamageDivisorMin\" must be below"},
        {"{\"ChestArmorChance\": 1.5}", "g.json \"ChestArmorChance\": expected a number from 0"},
        {"{\"BossSkin\": 9}", "g.json \"BossSkin\": expected a whole number from 0 to 7"},
        {"{\"DamageDivisorMax\": 2.5}", "\"DamageDivisorMax\": expected a whole number"},
        {"{\"HealthGrowthLevels\": 0}", "\"HealthGrowthLevels\": expected a number from 1"},
        {"{\"Speed\": 1}", "g.json: unknown field \"Speed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        error.clear();
        EXPECT_FALSE(game::ReadGenerator(c.json, "g.json", error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

}  // namespace
