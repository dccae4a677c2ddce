/*
 * Turns a JSON object into a LevelGenerator, or into one error message. ReadGenerator starts from
 * the struct's defaults and overwrites the fields the JSON names, through tables that tie each
 * name to its bounds and its target. The readers throw a Fault at the first bad value, and
 * ReadGenerator catches it, so no exception of that kind reaches the caller and no half-filled
 * generator is returned.
 */
#include "progression/LevelGenerator.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace game {

namespace {

struct Fault {
    std::string message;
};

void ReadFloat(const nlohmann::json& v, float lo, float hi, float& out, const std::string& where) {
    if (!v.is_number()) throw Fault{where + ": expected a number"};
    const double d = v.get<double>();
    // NaN compares false with both bounds, so it has to be caught by the finite test.
    if (!std::isfinite(d) || d < lo || d > hi) {
        throw Fault{where + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi)};
    }
    out = static_cast<float>(d);
}

void ReadInt(const nlohmann::json& v, int32_t lo, int32_t hi, int32_t& out, const std::string& where) {
    // Compared in 64 bits before narrowing, since 4294967297 cut to 32 bits would pass as 1. A
    // number written 5.0 is a float to the parser and is refused.
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi) {
        throw Fault{where + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)};
    }
    out = static_cast<int32_t>(v.get<int64_t>());
}

}  // namespace

std::optional<LevelGenerator> ReadGenerator(std::string_view json, std::string_view source, std::string& error) {
    const std::string src(source);
    // With exceptions off, bad syntax gives a discarded value, which is tested next.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = src + ": expected a JSON object of the generator's fields";
        return std::nullopt;
    }
    LevelGenerator g;
    // Bounds that keep every level playable and every sum the game makes inside 32 bits.
    struct FloatField {
        const char* name;
        float lo, hi;
        float* value;
    };
    struct IntField {
        const char* name;
        int32_t lo, hi;
        int32_t* value;
    };
    // The pointers lead into the local `g`, so a successful read writes straight to the result.
    // The lower bound of 1 on the growth fields keeps LevelMgr from dividing by zero.
    const FloatField floats[] = {
        {"HealthFactorMin", 0.1f, 1000.f, &g.HealthFactorMin},    {"HealthFactorMax", 0.1f, 1000.f, &g.HealthFactorMax},
        {"HealthGrowthLevels", 1.f, 1e6f, &g.HealthGrowthLevels}, {"DamageGrowthLevels", 1.f, 1e6f, &g.DamageGrowthLevels},
        {"ChestArmorChance", 0.f, 1.f, &g.ChestArmorChance},      {"HeadArmorChance", 0.f, 1.f, &g.HeadArmorChance},
        {"LegArmorChance", 0.f, 1.f, &g.LegArmorChance},          {"RightBarrelChance", 0.f, 1.f, &g.RightBarrelChance},
        {"MiddleBarrelChance", 0.f, 1.f, &g.MiddleBarrelChance},  {"LeftBarrelChance", 0.f, 1.f, &g.LeftBarrelChance},
        {"BarrelBonusStep", 0.f, 1.f, &g.BarrelBonusStep},
    };
    // BossEvery is a divisor in a remainder, hence at least 1. SkinDraw stops before its maximum,
    // so 8 gives skins 0 to 7, the same span BossSkin may take.
    const IntField ints[] = {
        {"DamageDivisorMin", 1, 1000, &g.DamageDivisorMin},
        {"DamageDivisorMax", 2, 1001, &g.DamageDivisorMax},
        {"BossFrom", 0, 1000000, &g.BossFrom},
        {"BossEvery", 1, 1000000, &g.BossEvery},
        {"BossSkin", 0, 7, &g.BossSkin},
        {"SkinDraw", 1, 8, &g.SkinDraw},
    };
    try {
        for (const auto& [key, v] : doc.items()) {
            const std::string where = src + " \"" + key + "\"";
            bool known = false;
            for (const FloatField& f : floats) {
                if (key == f.name) {
                    ReadFloat(v, f.lo, f.hi, *f.value, where);
                    known = true;
                }
            }
            for (const IntField& f : ints) {
                if (key == f.name) {
                    ReadInt(v, f.lo, f.hi, *f.value, where);
                    known = true;
                }
            }
            if (!known) throw Fault{src + ": unknown field \"" + key + "\""};
        }
        // Checked after the loop because the fields may come in any order and one may be left at
        // its default: a file with only HealthFactorMin 8 is refused, as the default maximum is 7.
        if (g.HealthFactorMin > g.HealthFactorMax) throw Fault{src + ": \"HealthFactorMin\" is above \"HealthFactorMax\""};
        if (g.DamageDivisorMin >= g.DamageDivisorMax)
            throw Fault{src + ": \"DamageDivisorMin\" must be below \"DamageDivisorMax\" (the draw stops before the maximum)"};
    } catch (const Fault& f) {
        error = f.message;
        return std::nullopt;
    }
    return g;
}

}  // namespace game
