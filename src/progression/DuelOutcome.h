#pragma once
// How a duel ended, handed by the duel's one end to the end screen, which settles and pays it.
#include <cstdint>

namespace game {

struct DuelOutcome {
    bool Won = false;
    // The account level the duel was fought at (a win advances the account past it).
    int32_t Level = 0;
    bool operator==(const DuelOutcome&) const = default;
};

}  // namespace game
