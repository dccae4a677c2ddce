#pragma once
// A pooled projectile. What it strikes decides the effect (metal, glass, blood); the player's
// damage is dealt along the aim ray when the shot is fired, so a player's bullet carries none.
// Whoever fires a copy switches its collider on again before launching it.
#include "platform/object/Component.h"

namespace eng {
struct Collision;
}

namespace game {

class Bullet : public eng::Component {
public:
    void OnCollisionEnter(const eng::Collision& col) final { OnImpact(col); }

protected:
    virtual void OnImpact(const eng::Collision& col);

    // Spent: collider off, hidden; it stays in its pool until handed out again.
    void Land();
};

}  // namespace game
