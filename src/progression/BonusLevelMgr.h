#pragma once
// Every seventh level from the fifth: no enemy, bottles pay per break, three reloads, and the
// fourth magazine's end is a win.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/math/Math.h"
#include "platform/object/Event.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"

namespace game {

class BonusLevelMgr final : public Singleton<BonusLevelMgr> {
public:
    // True while a bonus level is played; outlives the scene reload.
    static inline bool BonusLevel = false;
    // Reloads a bonus level offers: its fourth magazine is its last.
    static constexpr int32_t kReloads = 3;

    // Scene content.
    eng::Ref<eng::Canvas> BonusView;
    // Reloads made in this bonus level.
    int32_t Reloaded = 0;
    eng::Ref<eng::GameObject> BonusLevelContainer;
    // Child i stands for reload i + 1, each with an image.
    eng::Ref<eng::Transform> ReloadContainer;
    eng::Ref<eng::GameObject> BonusLevelText;
    eng::Sprite ReloadInactive;
    // Coins collected from bottles in this scene.
    int32_t BonusEarnings = 0;

    // Prices the bottles, shows the bonus level's interface and bottles; the enemy leaves the
    // stage through `Activated`.
    void ActivateBonusLevel();
    // Raised by ActivateBonusLevel between showing its interface and its bottles: the game
    // manager, which holds the enemy, hides him and his health display.
    static inline eng::Event<> Activated;
    // A bottle broke at screen point `pos` (x, y in pixels, depth).
    void IncreaseEarnings(eng::Vec3 pos);
    // One reload of the bonus level is used up.
    void UpdateReloadContainer();

    int32_t EarningsPerBottle() const { return EarningsIncrease; }

private:
    int32_t EarningsIncrease = 0;
};

}  // namespace game
