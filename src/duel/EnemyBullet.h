#pragma once
// The enemy's projectile: its impact on a body part is the enemy's damage to the player.
#include "duel/Bullet.h"

namespace game {

class EnemyBullet : public Bullet {
protected:
    void OnImpact(const eng::Collision& col) override;
};

}  // namespace game
