#pragma once
// An armour piece worn by the enemy: takes MaxHits bullets, then falls off as a loose body.
#include <cstdint>

#include "platform/object/Component.h"

namespace game {

class Armor : public eng::Component {
public:
    Armor() = default;
    explicit Armor(int32_t maxHits) : MaxHits(maxHits) {}

    int32_t MaxHits = 1;  // set by the scene
    int32_t Hits = 0;

    // Called by bullets. Every hit from the MaxHits-th on knocks the (loose) piece about again.
    void Hit();
};

}  // namespace game
