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

#include "account/Level.h"
#include "account/Variety.h"
#include "base/Singleton.h"
#include "platform/nrbf/Result.h"
#include "progression/LevelGenerator.h"

namespace game {

class LevelMgr final : public Singleton<LevelMgr> {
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

// Authored levels from JSON: a non-empty array of {"SkinId", "Health", "Damage"} with an
// optional "Variety" object of the six flags (missing flags are false; a missing or null
// "Variety" is none). Every value must be playable: Health and Damage from 1 to kMaxLevelStat
// (no sum of the duel can pass 32 bits, and every level can be won and lost), SkinId a skin of
// the fighters (0 to skinCount - 1; not checked when skinCount is 0), no field twice.
// Anything else refuses the whole list with one message that names `source`, the level
// (counted from 0) and the field: "levels.json: level 3: "Health" is 0, out of range (it must
// be from 1 to 1000000)".
inline constexpr int32_t kMaxLevelStat = 1'000'000;
eng::Result<std::vector<game::Level>> ReadLevels(std::string_view json, std::string_view source, int32_t skinCount);
// The same from a file; `source` is its path. A file that cannot be read is refused too.
eng::Result<std::vector<game::Level>> ReadLevelsFile(const std::string& path, int32_t skinCount);

// As above, logging the refusal as an error ("Could not read the levels: " and the message).
std::optional<std::vector<game::Level>> ParseLevels(std::string_view json, std::string_view source = "levels",
                                                    int32_t skinCount = 0);
std::optional<std::vector<game::Level>> LoadLevels(const std::string& path, int32_t skinCount = 0);

}  // namespace game
