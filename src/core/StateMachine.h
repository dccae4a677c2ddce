#pragma once
// Owns the menu, duel and end states and moves between them: the old state's exit sequence runs
// to its end, then the new state's enter sequence. Requests made during a change are dropped.
#include <memory>

#include "core/Singleton.h"
#include "core/State.h"
#include "duel/GameState.h"
#include "progression/EndState.h"
#include "ui/MenuState.h"

namespace game {

class StateMachine : public Singleton<StateMachine> {
public:
    StateMachine();
    ~StateMachine() override;

    void SetState(State* state);

    // Listens for the player's death, which ends the duel as lost.
    void Awake() override;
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
