#pragma once
#include <cstdint>

namespace game {

// The two numbers a fighter fights with; the level catalogue makes new enemies from the player's.
struct FighterStats {
    int32_t Health = 0;
    int32_t Damage = 0;
    bool operator==(const FighterStats&) const = default;
};

}  // namespace game
