#pragma once
// The player's own fighter: stats from the bought upgrades (and again after every purchase),
// a flash and a pulse on every hit, and a lost duel at death.
#include "account/AccountData.h"
#include "fighters/FighterStats.h"
#include "fighters/PlayerController.h"
#include "platform/object/Event.h"

namespace game {

class Player : public PlayerController {
public:
    // Raised after every hit on the player's fighter (the red flash and the shake follow it),
    // and at every death, once it fell (the duel is lost). The game manager listens to the hits,
    // the state machine to the death: the fighter knows nothing of the duel or of the scene
    // around it.
    static inline eng::Event<> Hit;
    static inline eng::Event<> Died;

    // Before the first frame: also listens to upgrade purchases.
    void Start() override;
    // Health 35 + 25 per health level, damage 10 + 15 per damage level; full health.
    void SetStats() override;
    void TakeDamage(int32_t amount, Target target) override;

    // The stats the bought upgrades give: health 35 + 25 per health level, damage 10 + 15 per
    // damage level.
    static FighterStats StatsFor(const UpgradeMap& upgrades);

protected:
    void Death() override;
};

}  // namespace game
