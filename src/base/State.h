#pragma once
#include "platform/sequence/Sequence.h"

namespace game {

// One of the three game states. States are plain objects: their sequences run on the state
// machine (enter, exit) or on managers.
class State {
public:
    virtual ~State() = default;
    virtual eng::Sequence EnterState() = 0;
    virtual eng::Sequence ExitState() = 0;
    virtual void Update() = 0;

protected:
    State() = default;
};

}  // namespace game
