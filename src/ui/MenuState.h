#pragma once
#include <cstdint>

#include "base/State.h"
#include "platform/object/Event.h"

namespace game {

// The menu before a duel; a tap outside the interface starts the duel.
class MenuState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;

    // Account levels 4, 11, 18, ... are bonus levels.
    static bool IsBonusLevel(int32_t level);

    // Raised when the duel is to start: the state machine listens and changes to the duel.
    static inline eng::Event<> StartDuel;
};

}  // namespace game
