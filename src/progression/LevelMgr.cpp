/*
 * Supplies the level for the account's current number, either from the authored list or drawn at
 * random once that list runs out. A drawn level depends on the player's stats, so SetPlayerStats
 * has to run before the first draw; the result is stored in the account and handed back until
 * SavedLevel is emptied. The second half reads authored levels from JSON: a parser callback looks
 * for repeated keys, then each entry is checked field by field, and the first problem ends the
 * whole read with a message that names the source.
 */
#include "progression/LevelMgr.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "account/AccountMgr.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/random/Random.h"
#include "platform/storage/AtomicFile.h"

namespace game {

namespace {

// Growth can outrun 32 bits far past any played level; stop at the largest value instead.
int32_t SaturatingMultiply(int32_t a, int32_t b) {
    // Two 32-bit factors cannot overflow a 64-bit product. 2,000,000,000 x 2 comes back as
    // 2,147,483,647.
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

game::Level LevelMgr::GetLevel() {
    const int32_t n = AccountMgr::AccountData.Level;
    // The account level is a zero-based index: with ten authored levels, 9 is the last of them and
    // 10 the first drawn one. The test for a negative number must come before the cast to size_t.
    if (n >= 0 && static_cast<size_t>(n) < Levels.size()) return Levels[static_cast<size_t>(n)];
    return CreateNewLevel();
}

void LevelMgr::SetPlayerStats(int32_t health, int32_t damage) { playerStats_ = std::pair{health, damage}; }

// `d` counts levels past the authored list. With `every` at 500 the multiplier is 1 at d = 0 and 2
// at d = 500.
int32_t LevelMgr::HealthMultiplier(int32_t d, float every) { return eng::R(static_cast<float>(d) / every + 1.f); }
int32_t LevelMgr::DamageMultiplier(int32_t d, float every) { return eng::R(static_cast<float>(d) / every + 1.f); }

game::Level LevelMgr::CreateNewLevel() {
    auto& account = AccountMgr::AccountData;
    // Asking again gives the same enemy and makes no new draws, so a restart cannot reroll the
    // level. The player's stats are not looked at on this path.
    if (account.SavedLevel) return *account.SavedLevel;

    if (!playerStats_) eng::Log::Error("[LevelMgr] No player's fighter has told its stats; the level is made from none");
    const auto [playerHealth, playerDamage] = playerStats_.value_or(std::pair<int32_t, int32_t>{0, 0});
    game::Level level;
    level.SkinId = GetSkin();
    const LevelGenerator& g = Generator;
    // A player damage of 20 with factors 4 to 7 gives a health between 80 and 140, before growth.
    level.Health = eng::R(eng::Random::Range(g.HealthFactorMin, g.HealthFactorMax) * static_cast<float>(playerDamage));
    const int32_t divisor = eng::Random::Range(g.DamageDivisorMin, g.DamageDivisorMax);
    // The division is between integers and drops the fraction before the cast: 100 / 3 gives 33.
    level.Damage = eng::R(static_cast<float>(playerHealth / divisor));
    level.Variety = RandomVariety();

    // The first level past the list has d = 0, where both multipliers are 1.
    const int32_t d = account.Level - static_cast<int32_t>(Levels.size());
    level.Health = SaturatingMultiply(level.Health, HealthMultiplier(d, g.HealthGrowthLevels));
    level.Damage = SaturatingMultiply(level.Damage, DamageMultiplier(d, g.DamageGrowthLevels));

    // Stored before the save so that the file holds the level being returned.
    account.SavedLevel = level;
    AccountMgr::Save();
    return level;
}

int32_t LevelMgr::GetSkin() {
    const int32_t n = AccountMgr::AccountData.Level;
    const LevelGenerator& g = Generator;
    // With the defaults (from 11, every 10) the boss skin first shows at level 20, then at 30;
    // level 10 is too early. A boss level takes no random draw here.
    SetSkin = (n >= g.BossFrom && n % g.BossEvery == 0) ? g.BossSkin : eng::Random::Range(0, g.SkinDraw);
    return SetSkin;
}

bool LevelMgr::VarietyRoll(float chance) { return eng::Random::Range(0.f, 1.f) <= chance; }

game::Variety LevelMgr::RandomVariety() {
    // One bonus serves all three barrel rolls. Starting from 0, two draws without a barrel raise
    // it to 0.10, so the right barrel's default chance becomes 0.125.
    const float b = BarrelBonusChance;
    const LevelGenerator& g = Generator;
    game::Variety v;
    v.ChestArmor = VarietyRoll(g.ChestArmorChance);
    v.HeadArmor = VarietyRoll(g.HeadArmorChance);
    v.LegArmor = VarietyRoll(g.LegArmorChance);
    v.RightBarrel = VarietyRoll(b + g.RightBarrelChance);
    v.MiddleBarrel = VarietyRoll(b + g.MiddleBarrelChance);
    v.LeftBarrel = VarietyRoll(b + g.LeftBarrelChance);
    // Any barrel resets the bonus, so the chance climbs only through an unbroken run of levels
    // without one. Armour has no part in this.
    if (v.RightBarrel || v.MiddleBarrel || v.LeftBarrel) {
        BarrelBonusChance = 0.f;
    } else {
        BarrelBonusChance += g.BarrelBonusStep;
    }
    return v;
}

// ---- Authored levels from JSON ----

namespace {

// Thrown by the field readers below and caught in ReadLevels, which puts the source name in front.
struct ParseError {
    std::string message;
};

std::string Range(int32_t lo, int32_t hi) { return "from " + std::to_string(lo) + " to " + std::to_string(hi); }

// An integer member within [lo, hi]: anything else would break a rule of the duel (a fighter
// who cannot die or cannot hurt, a sum past 32 bits, a skin the fighter does not have).
int32_t ReadInt(const nlohmann::json& entry, const char* key, const std::string& where, int32_t lo, int32_t hi) {
    auto it = entry.find(key);
    if (it == entry.end()) throw ParseError{where + ": \"" + key + "\" is missing"};
    if (!it->is_number_integer()) throw ParseError{where + ": \"" + key + "\" must be an integer"};
    // The parser keeps a number 0 or more as unsigned, one below 0 as signed.
    const bool inRange = it->is_number_unsigned()
                             ? it->get<uint64_t>() <= static_cast<uint64_t>(hi) && static_cast<int64_t>(it->get<uint64_t>()) >= lo
                             : (it->get<int64_t>() >= lo && it->get<int64_t>() <= hi);
    // For an unsigned number the upper bound is tested first, in 64 unsigned bits:
    // 18446744073709551615 read as signed would look like -1. This needs `hi` to be 0 or more.
    if (!inRange)
        throw ParseError{where + ": \"" + key + "\" is " + it->dump() + ", out of range (it must be " + Range(lo, hi) + ")"};
    return static_cast<int32_t>(it->get<int64_t>());
}

game::Variety ReadVariety(const nlohmann::json& obj, const std::string& where) {
    if (!obj.is_object()) throw ParseError{where + ": \"Variety\" must be an object or null"};
    // Flags the object leaves out keep the value a fresh Variety gives them.
    game::Variety v;
    const std::pair<const char*, bool*> flags[] = {
        {"LegArmor", &v.LegArmor},     {"ChestArmor", &v.ChestArmor},     {"HeadArmor", &v.HeadArmor},
        {"LeftBarrel", &v.LeftBarrel}, {"MiddleBarrel", &v.MiddleBarrel}, {"RightBarrel", &v.RightBarrel},
    };
    for (const auto& [key, value] : obj.items()) {
        bool* target = nullptr;
        for (const auto& [name, field] : flags)
            if (key == name) target = field;
        // An unknown name is refused, so a misspelt flag cannot pass as one left out.
        if (target == nullptr) throw ParseError{where + ": unknown Variety flag \"" + key + "\""};
        if (!value.is_boolean()) throw ParseError{where + ": Variety flag \"" + key + "\" must be true or false"};
        *target = value.get<bool>();
    }
    return v;
}

// The parser keeps the last of two equal keys without a word; an edited file with a field
// twice is refused instead, naming the first key found twice.
struct DuplicateKeys {
    // A stack with the innermost object last. Keys are compared within one object only, so
    // "Health" in two different levels is no repeat.
    std::vector<std::vector<std::string>> open;  // the keys of each object being read
    int level = -1;                              // the level entry being read
    std::string found;

    bool operator()(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::object_start) {
            // Depth 1 is an object directly inside the outer array. A Variety object lies deeper
            // and does not advance the count.
            if (depth == 1) ++level;
            open.emplace_back();
        } else if (event == E::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == E::key && !open.empty() && found.empty()) {
            const std::string key = parsed.get<std::string>();
            std::vector<std::string>& keys = open.back();
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                // When the outermost value is itself an object, `level` is still -1 and the
                // message names only the key.
                found = (level >= 0 ? "level " + std::to_string(level) + ": " : std::string()) + "\"" + key + "\" is given twice";
            }
            keys.push_back(key);
        }
        // Returning false would make the parser drop the value; this callback only watches.
        return true;
    }
};

}  // namespace

eng::Result<std::vector<game::Level>> ReadLevels(std::string_view json, std::string_view source, int32_t skinCount) {
    const std::string src(source);
    const auto refused = [&](const std::string& why) { return eng::Error{src + ": " + why}; };
    DuplicateKeys duplicates;
    // Passed by reference because the parser takes its callback by value: a copy would collect the
    // repeat and leave `found` here empty.
    nlohmann::json doc = nlohmann::json::parse(json, std::ref(duplicates), /*allow_exceptions=*/false);
    // Syntax is judged first, as a repeat found in a broken text would hide the larger problem.
    if (doc.is_discarded()) return refused("not valid JSON");
    if (!duplicates.found.empty()) return refused(duplicates.found);
    if (!doc.is_array()) return refused("expected an array of levels");
    if (doc.empty()) return refused("no levels in the list");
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
            constexpr int32_t anyInt = std::numeric_limits<int32_t>::max();
            // A skinCount of 8 allows 0 to 7. A count of 0 or less means the number of skins is
            // not known here, and only the 32-bit limit is left.
            level.SkinId = ReadInt(entry, "SkinId", where, 0, skinCount > 0 ? skinCount - 1 : anyInt);
            level.Health = ReadInt(entry, "Health", where, 1, kMaxLevelStat);
            level.Damage = ReadInt(entry, "Damage", where, 1, kMaxLevelStat);
            // A missing Variety and an explicit null mean the same: the level keeps the default
            // one.
            if (auto it = entry.find("Variety"); it != entry.end() && !it->is_null()) level.Variety = ReadVariety(*it, where);
            levels.push_back(level);
        }
    } catch (const ParseError& e) {
        // One bad entry refuses the whole list; the levels read before it are dropped.
        return refused(e.message);
    }
    return levels;
}

eng::Result<std::vector<game::Level>> ReadLevelsFile(const std::string& path, int32_t skinCount) {
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, 4u << 20);
    if (!bytes) return eng::Error{bytes.error()};
    const auto& b = *bytes;
    // The view borrows the file's bytes, which `bytes` keeps alive until ReadLevels returns. The
    // path doubles as the source name in messages.
    return ReadLevels(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), path, skinCount);
}

// ReadLevels for callers that need no reason: it is logged here and only nullopt goes back.
std::optional<std::vector<game::Level>> ParseLevels(std::string_view json, std::string_view source, int32_t skinCount) {
    eng::Result<std::vector<game::Level>> read = ReadLevels(json, source, skinCount);
    if (!read) {
        eng::Log::Error("Could not read the levels: " + read.error());
        return std::nullopt;
    }
    return std::move(read).value();
}

std::optional<std::vector<game::Level>> LoadLevels(const std::string& path, int32_t skinCount) {
    eng::Result<std::vector<game::Level>> read = ReadLevelsFile(path, skinCount);
    if (!read) {
        eng::Log::Error("Could not read the levels: " + read.error());
        return std::nullopt;
    }
    return std::move(read).value();
}

}  // namespace game
