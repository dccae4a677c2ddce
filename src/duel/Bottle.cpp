/*
 * Turns a struck bottle into flying shards and a payout. The first hit swaps the whole bottle for
 * its broken child, then raises the bonus earnings at the bottle's screen position, then throws
 * the shards; later hits stop at the flag.
 */
#include "duel/Bottle.h"

#include "base/SceneChildren.h"
#include "platform/camera/Camera.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "progression/BonusLevelMgr.h"
#include "world/GameMgr.h"

namespace game {

void Bottle::Hit() {
    // Two bullets can strike in the same physics step, before the collider is gone: a bottle
    // breaks, and pays, once.
    if (broken_) return;
    broken_ = true;

    // Only these two components go off; the object stays active because the shards hang beneath
    // it.
    if (auto* collider = gameObject().GetComponent<eng::Collider>()) collider->SetEnabled(false);
    if (auto* renderer = gameObject().GetComponent<eng::MeshRenderer>()) renderer->SetEnabled(false);
    eng::Transform* broken = child::BrokenBottle(&transform());
    if (broken != nullptr) broken->gameObject().SetActive(true);

    GameMgr* mgr = GameMgr::Instance();
    if (mgr != nullptr && mgr->MainCamera) {
        const eng::Vec3 screen = mgr->MainCamera->WorldToScreenPoint(transform().position());
        if (BonusLevelMgr* bonus = BonusLevelMgr::Instance()) bonus->IncreaseEarnings(screen);
    }

    // Checked after the payout, so a bottle without a broken child still pays.
    if (broken == nullptr) return;
    for (eng::Transform* shard : broken->children()) {
        const float x = eng::Random::Range(-2.f, 2.f);
        const float y = eng::Random::Range(1.f, 2.f);
        const float z = eng::Random::Range(-2.f, 2.f);
        // One vector drives both push and spin: (1, 2, -1) gives impulses of (5, 10, -5) and (100,
        // 200, -100). With y at least 1, a shard is pushed upwards.
        const eng::Vec3 v{x, y, z};
        auto* body = shard->gameObject().GetComponent<eng::Rigidbody>();
        if (body == nullptr) continue;
        body->AddForce(5.f * v, eng::ForceMode::Impulse);
        body->AddTorque(100.f * v, eng::ForceMode::Impulse);
    }
}

}  // namespace game
