#pragma once
// The player's own fighter: stats from the bought upgrades (and again after every purchase),
// a flash and a pulse on every hit, and a lost duel at death.
#include "fighters/PlayerController.h"
#include "platform/object/Event.h"

namespace game {

class Player : public PlayerController {
public:
    // Raised at every death of the player's fighter, after it fell: the duel is lost. The state
    // machine listens; the fighter knows nothing of the duel.
    static inline eng::Event<> Died;

    // Before the first frame: also listens to upgrade purchases.
    void Start() override;
    // Health 35 + 25 per health level, damage 10 + 15 per damage level; full health.
    void SetStats() override;
    void TakeDamage(int32_t amount, Target target) override;

protected:
    void Death() override;
};

}  // namespace game
