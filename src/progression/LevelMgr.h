#pragma once
// The level catalogue: what the enemy of the current level looks like. The first levels are
// authored; past them each level is generated from the player's strength, kept in the account
// and handed out again until it is won.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/Singleton.h"
#include "progression/LevelGenerator.h"
#include "progression/account/Level.h"
#include "progression/account/Variety.h"

namespace game {

class LevelMgr : public Singleton<LevelMgr> {
public:
    // The skin of the last generated level.
    int32_t SetSkin = 0;
    // Extra chance on every barrel roll; grows while generated levels show no barrel. Lives for
    // the run of the application only.
    static inline float BarrelBonusChance = 0.f;
    // The authored levels, set by the scene: entry i is the level of account level i.
    std::vector<game::Level> Levels;
    // What a generated level is drawn from, set by the scene (data/generator.json).
    game::LevelGenerator Generator;

    // The record of the current level (AccountData.Level): authored, saved, or generated now.
    game::Level GetLevel();
    // The player's fighter tells its health and damage whenever it sets them (at its creation,
    // before the enemy's, and after every upgrade): a generated level is computed from them.
    void SetPlayerStats(int32_t health, int32_t damage);

    // The growth multipliers for a level `d` levels past the authored list, one step up every
    // `every` levels.
    static int32_t HealthMultiplier(int32_t d, float every = LevelGenerator{}.HealthGrowthLevels);
    static int32_t DamageMultiplier(int32_t d, float every = LevelGenerator{}.DamageGrowthLevels);

private:
    game::Level CreateNewLevel();

    // As the player's fighter last told them; nothing before it did.
    std::optional<std::pair<int32_t, int32_t>> playerStats_;
    int32_t GetSkin();
    game::Variety RandomVariety();
    static bool VarietyRoll(float chance);
};

// Authored levels from JSON: an array of {"SkinId", "Health", "Damage"} with an optional
// "Variety" object of the six flags (missing flags are false; a missing or null "Variety" is
// none). Anything else is refused with an error naming the entry and field; `source` names the
// text in that message.
std::optional<std::vector<game::Level>> ParseLevels(std::string_view json, std::string_view source = "levels");
// The same from a file.
std::optional<std::vector<game::Level>> LoadLevels(const std::string& path);

}  // namespace game
