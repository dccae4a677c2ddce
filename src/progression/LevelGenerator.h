#pragma once
// The numbers a generated level is drawn from. data/generator.json holds them beside the
// authored levels, built in like those, so that a designer (and the balance tool's sweeps) can
// move them without a rebuild; the values here are the same, for a catalogue set up in code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct LevelGenerator {
    // The enemy's health: a float draw in [HealthFactorMin, HealthFactorMax] times the player's damage.
    float HealthFactorMin = 4.f;
    float HealthFactorMax = 7.f;
    // The enemy's damage: the player's health divided by an integer draw from DamageDivisorMin
    // up to DamageDivisorMax - 1.
    int32_t DamageDivisorMin = 3;
    int32_t DamageDivisorMax = 6;
    // Growth with the levels past the authored list: the multipliers step up by one every so many.
    float HealthGrowthLevels = 500.f;
    float DamageGrowthLevels = 250.f;
    // The variety rolls; every barrel's chance grows by BarrelBonusStep per level without a barrel.
    float ChestArmorChance = 0.45f;
    float HeadArmorChance = 0.25f;
    float LegArmorChance = 0.5f;
    float RightBarrelChance = 0.025f;
    float MiddleBarrelChance = 0.01f;
    float LeftBarrelChance = 0.025f;
    float BarrelBonusStep = 0.05f;
    // From account level BossFrom on, every BossEvery-th level shows the skin BossSkin; the rest
    // draw a skin from 0 up to SkinDraw - 1.
    int32_t BossFrom = 11;
    int32_t BossEvery = 10;
    int32_t BossSkin = 4;
    int32_t SkinDraw = 8;
};

// Reads a generator from JSON: an object of the fields above, each optional (a field left out
// keeps its value above). An unknown field, a value of the wrong kind or out of range, or a
// minimum above its maximum is refused; `error` then names `source` and the field.
std::optional<LevelGenerator> ReadGenerator(std::string_view json, std::string_view source, std::string& error);

}  // namespace game
