#include "progression/LevelMgr.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/random/Random.h"
#include "platform/storage/AtomicFile.h"
#include "progression/account/AccountMgr.h"

namespace game {

namespace {

// Growth can outrun 32 bits far past any played level; stop at the largest value instead.
int32_t SaturatingMultiply(int32_t a, int32_t b) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

game::Level LevelMgr::GetLevel() {
    const int32_t n = AccountMgr::AccountData.Level;
    if (n >= 0 && static_cast<size_t>(n) < Levels.size()) return Levels[static_cast<size_t>(n)];
    return CreateNewLevel();
}

void LevelMgr::SetPlayerStats(int32_t health, int32_t damage) { playerStats_ = std::pair{health, damage}; }

int32_t LevelMgr::HealthMultiplier(int32_t d, float every) { return eng::R(static_cast<float>(d) / every + 1.f); }
int32_t LevelMgr::DamageMultiplier(int32_t d, float every) { return eng::R(static_cast<float>(d) / every + 1.f); }

game::Level LevelMgr::CreateNewLevel() {
    auto& account = AccountMgr::AccountData;
    if (account.SavedLevel) return *account.SavedLevel;

    if (!playerStats_) eng::Log::Error("[LevelMgr] No player's fighter has told its stats; the level is made from none");
    const auto [playerHealth, playerDamage] = playerStats_.value_or(std::pair<int32_t, int32_t>{0, 0});
    game::Level level;
    level.SkinId = GetSkin();
    const LevelGenerator& g = Generator;
    level.Health = eng::R(eng::Random::Range(g.HealthFactorMin, g.HealthFactorMax) * static_cast<float>(playerDamage));
    const int32_t divisor = eng::Random::Range(g.DamageDivisorMin, g.DamageDivisorMax);
    level.Damage = eng::R(static_cast<float>(playerHealth / divisor));
    level.Variety = RandomVariety();

    const int32_t d = account.Level - static_cast<int32_t>(Levels.size());
    level.Health = SaturatingMultiply(level.Health, HealthMultiplier(d, g.HealthGrowthLevels));
    level.Damage = SaturatingMultiply(level.Damage, DamageMultiplier(d, g.DamageGrowthLevels));

    account.SavedLevel = level;
    AccountMgr::Save();
    return level;
}

int32_t LevelMgr::GetSkin() {
    const int32_t n = AccountMgr::AccountData.Level;
    const LevelGenerator& g = Generator;
    SetSkin = (n >= g.BossFrom && n % g.BossEvery == 0) ? g.BossSkin : eng::Random::Range(0, g.SkinDraw);
    return SetSkin;
}

bool LevelMgr::VarietyRoll(float chance) { return eng::Random::Range(0.f, 1.f) <= chance; }

game::Variety LevelMgr::RandomVariety() {
    const float b = BarrelBonusChance;
    const LevelGenerator& g = Generator;
    game::Variety v;
    v.ChestArmor = VarietyRoll(g.ChestArmorChance);
    v.HeadArmor = VarietyRoll(g.HeadArmorChance);
    v.LegArmor = VarietyRoll(g.LegArmorChance);
    v.RightBarrel = VarietyRoll(b + g.RightBarrelChance);
    v.MiddleBarrel = VarietyRoll(b + g.MiddleBarrelChance);
    v.LeftBarrel = VarietyRoll(b + g.LeftBarrelChance);
    if (v.RightBarrel || v.MiddleBarrel || v.LeftBarrel) {
        BarrelBonusChance = 0.f;
    } else {
        BarrelBonusChance += g.BarrelBonusStep;
    }
    return v;
}

// ---- Authored levels from JSON ----

namespace {

struct ParseError {
    std::string message;
};

int32_t ReadInt(const nlohmann::json& entry, const char* key, const std::string& where) {
    auto it = entry.find(key);
    if (it == entry.end()) throw ParseError{where + ": \"" + key + "\" is missing"};
    if (!it->is_number_integer()) throw ParseError{where + ": \"" + key + "\" must be an integer"};
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const bool inRange = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                  : (it->get<int64_t>() >= lo && it->get<int64_t>() <= hi);
    if (!inRange) throw ParseError{where + ": \"" + key + "\" is out of range"};
    return static_cast<int32_t>(it->get<int64_t>());
}

game::Variety ReadVariety(const nlohmann::json& obj, const std::string& where) {
    if (!obj.is_object()) throw ParseError{where + ": \"Variety\" must be an object or null"};
    game::Variety v;
    const std::pair<const char*, bool*> flags[] = {
        {"LegArmor", &v.LegArmor},     {"ChestArmor", &v.ChestArmor},     {"HeadArmor", &v.HeadArmor},
        {"LeftBarrel", &v.LeftBarrel}, {"MiddleBarrel", &v.MiddleBarrel}, {"RightBarrel", &v.RightBarrel},
    };
    for (const auto& [key, value] : obj.items()) {
        bool* target = nullptr;
        for (const auto& [name, field] : flags)
            if (key == name) target = field;
        if (target == nullptr) throw ParseError{where + ": unknown Variety flag \"" + key + "\""};
        if (!value.is_boolean()) throw ParseError{where + ": Variety flag \"" + key + "\" must be true or false"};
        *target = value.get<bool>();
    }
    return v;
}

}  // namespace

std::optional<std::vector<game::Level>> ParseLevels(std::string_view json, std::string_view source) {
    const std::string src(source);
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        eng::Log::Error("Could not read the levels from " + src + ": not valid JSON");
        return std::nullopt;
    }
    if (!doc.is_array()) {
        eng::Log::Error("Could not read the levels from " + src + ": expected an array of levels");
        return std::nullopt;
    }
    std::vector<game::Level> levels;
    levels.reserve(doc.size());
    try {
        for (size_t i = 0; i < doc.size(); ++i) {
            const nlohmann::json& entry = doc[i];
            const std::string where = "level " + std::to_string(i);
            if (!entry.is_object()) throw ParseError{where + ": expected an object"};
            for (const auto& [key, value] : entry.items()) {
                if (key != "SkinId" && key != "Health" && key != "Damage" && key != "Variety")
                    throw ParseError{where + ": unknown field \"" + key + "\""};
            }
            game::Level level;
            level.SkinId = ReadInt(entry, "SkinId", where);
            level.Health = ReadInt(entry, "Health", where);
            level.Damage = ReadInt(entry, "Damage", where);
            if (auto it = entry.find("Variety"); it != entry.end() && !it->is_null()) level.Variety = ReadVariety(*it, where);
            levels.push_back(level);
        }
    } catch (const ParseError& e) {
        eng::Log::Error("Could not read the levels from " + src + ": " + e.message);
        return std::nullopt;
    }
    return levels;
}

std::optional<std::vector<game::Level>> LoadLevels(const std::string& path) {
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, 4u << 20);
    if (!bytes) {
        eng::Log::Error("Could not read the levels from " + path + ": " + bytes.error());
        return std::nullopt;
    }
    const auto& b = *bytes;
    return ParseLevels(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), path);
}

}  // namespace game
