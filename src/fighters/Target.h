#pragma once
#include <cstdint>

namespace game {

// The zone a hit counts against; the fighter scales the damage by it.
enum class Target : int32_t {
    Head = 0,
    Body = 1,
    Limbs = 2,   // arms, legs and anything without a zone of its own
    Weapon = 3,  // the enemy's gun arm: disarms him
};

}  // namespace game
