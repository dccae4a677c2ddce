#include "duel/EnemyBullet.h"

#include "base/SceneNames.h"
#include "fighters/Player.h"
#include "fighters/Target.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collision.h"
#include "world/GameMgr.h"

namespace game {

void EnemyBullet::OnImpact(const eng::Collision& col) {
    // Read before the impact: the base only hides the bullet, but the check must not depend on it.
    const bool bodyPart = col.gameObject && col.gameObject->CompareTag(tags::kBodyPart);
    Bullet::OnImpact(col);
    if (!bodyPart) return;
    // Whoever's body part it is, the hurt goes to the player.
    GameMgr* mgr = GameMgr::Instance();
    if (mgr == nullptr || mgr->Player == nullptr || mgr->Enemy == nullptr) return;
    mgr->Player->TakeDamage(mgr->Enemy->Damage, Target::Body);
}

}  // namespace game
