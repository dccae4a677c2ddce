#pragma once
#include "core/State.h"

namespace game {

// The result and reward screen; its button reloads the scene.
class EndState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;
};

}  // namespace game
