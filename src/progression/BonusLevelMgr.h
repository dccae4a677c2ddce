#pragma once
// The bonus level's flag and counters. For now only what the duel and the bottles use; the
// bonus level's own set-up comes with the level flow.
#include <cstdint>

#include "core/Singleton.h"
#include "platform/math/Math.h"

namespace game {

class BonusLevelMgr : public Singleton<BonusLevelMgr> {
public:
    // True while a bonus level is played; outlives the scene reload.
    static inline bool BonusLevel = false;

    // Reloads made in this bonus level.
    int32_t Reloaded = 0;
    // Coins collected from bottles in this scene.
    int32_t BonusEarnings = 0;

    // A bottle broke at screen point `pos`.
    void IncreaseEarnings(eng::Vec3 pos);
    // One reload of the bonus level is used up.
    void UpdateReloadContainer();
};

}  // namespace game
