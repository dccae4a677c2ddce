#pragma once
// What a shot looks like to the viewer: where it left the muzzle, which way it flew and what it
// struck. The duel raises it for every shot, the player's and the enemy's; the effects listen.
// Nothing in the game reads it back.
#include <cstdint>

#include "platform/math/Math.h"

namespace game {

enum class ShotStrike : uint8_t { Nothing, Scenery, Body, Head, Armor, Barrel, Bottle };

struct ShotFx {
    bool player = false;
    eng::Vec3 muzzle{0.f};
    eng::Vec3 velocity{0.f};
    // Where the shot ends: the aim ray's hit for the player, a point well past the aim point
    // when nothing was struck (and for the enemy, whose bullet physics decides).
    eng::Vec3 end{0.f};
    ShotStrike strike = ShotStrike::Nothing;
};

}  // namespace game
