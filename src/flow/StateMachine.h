#pragma once
// The game's flow, on top of everything else: owns the menu, duel and end states and moves
// between them. The old state's exit sequence runs to its end, then the new state's enter
// sequence. Requests made during a change are dropped. The states and the player's fighter
// only raise their events (the duel is to start, the duel ended, the player died); this is the
// one place that turns them into changes of state.
#include <memory>

#include "base/Singleton.h"
#include "base/State.h"
#include "duel/GameState.h"
#include "rewards/EndState.h"
#include "ui/MenuState.h"

namespace game {

class StateMachine final : public Singleton<StateMachine> {
public:
    StateMachine();
    ~StateMachine() override;

    void SetState(State* state);

    // Listens to the states' requests and to the player's death.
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
