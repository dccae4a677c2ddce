#pragma once
// Owns the menu, duel and end states and moves between them: the old state's exit sequence runs
// to its end, then the new state's enter sequence. Requests made during a change are dropped.
#include <memory>

#include "core/base/Singleton.h"
#include "core/base/State.h"
#include "duel/GameState.h"
#include "progression/EndState.h"
#include "ui/MenuState.h"

namespace game {

class StateMachine : public Singleton<StateMachine> {
public:
    StateMachine();
    ~StateMachine() override;

    void SetState(State* state);

    void Start() override;
    void Update() override;

    State* CurrentState = nullptr;
    std::unique_ptr<game::MenuState> MenuState;
    std::unique_ptr<game::GameState> GameState;
    std::unique_ptr<game::EndState> EndState;
    bool InTransition = false;

private:
    eng::Sequence TransitiontoState(State* state);
};

}  // namespace game
