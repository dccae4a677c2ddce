#pragma once
#include "core/State.h"

namespace game {

// The menu before a duel; a tap outside the interface starts the duel.
class MenuState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;
};

}  // namespace game
