/*
 * Counts hits and, from the MaxHits-th on, detaches the piece and hands it to physics with a
 * random push and spin.
 */
#include "duel/Armor.h"

#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"

namespace game {

void Armor::Hit() {
    Hits += 1;
    // With MaxHits 2, the first hit stops here and the second goes on.
    if (Hits < MaxHits) return;

    // Falls off: loose in the world where it was worn, knocked about a little.
    transform().SetParent(nullptr, true);
    auto* body = gameObject().GetComponent<eng::Rigidbody>();
    if (body == nullptr) return;
    // A kinematic body ignores forces, so this must come before AddForce.
    body->SetIsKinematic(false);
    const float y = eng::Random::Range(-2.f, 2.f);
    const float z = eng::Random::Range(-2.f, 2.f);
    body->AddForce({0.f, y, z}, eng::ForceMode::Impulse);
    const int tx = eng::Random::Range(-360, 360);
    const int ty = eng::Random::Range(-360, 360);
    const int tz = eng::Random::Range(-360, 360);
    body->AddTorque({static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tz)}, eng::ForceMode::Impulse);
}

}  // namespace game
