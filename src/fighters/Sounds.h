#pragma once
#include <cstdint>

namespace game {

// The game's short sounds, played by name through AudioMgr.
enum class Sounds : int32_t {
    GunShot = 0,
    MetalHit = 1,
    Headshot = 2,
    Explode = 3,
    Reload = 4,
    Spin = 5,
    GlassBreak = 6,
    // A dull knock: a press the game refuses (an upgrade the player cannot pay for).
    Refused = 7,
};

}  // namespace game
