#pragma once
// A bottle of a bonus level: shatters at its first hit and pays the bonus earnings. Its first
// child is the broken bottle (hidden in the scene); that child's children are the shards.
#include "platform/object/Component.h"

namespace game {

class Bottle : public eng::Component {
public:
    // Called by bullets.
    void Hit();

    bool IsBroken() const { return broken_; }

private:
    bool broken_ = false;
};

}  // namespace game
