#pragma once
#include "core/State.h"

namespace game {

// The duel.
class GameState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;

    // Outcome of the most recent duel; outlives the scene reload.
    static inline bool Win = false;
};

}  // namespace game
