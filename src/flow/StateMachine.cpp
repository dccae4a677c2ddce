/*
 * Keeps one state current and changes it in sequence: the old state's exit finishes before the new
 * state's enter begins, and no state is updated meanwhile. Events from the menu, the duel and the
 * player's fighter drive it.
 */
#include "flow/StateMachine.h"

#include "fighters/Player.h"

namespace game {

StateMachine::StateMachine()
    : MenuState(std::make_unique<game::MenuState>()),
      GameState(std::make_unique<game::GameState>()),
      EndState(std::make_unique<game::EndState>()) {}

StateMachine::~StateMachine() = default;

void StateMachine::Awake() {
    // Read at each raise: a test may swap a state for its own after the machine is made.
    game::MenuState::StartDuel.Subscribe(*this, [this] { SetState(GameState.get()); });
    game::GameState::Ended.Subscribe(*this, [this](DuelOutcome outcome) {
        // Stored before the change is requested, so the end state has the outcome when it is
        // entered.
        EndState->Outcome = outcome;
        SetState(EndState.get());
    });
    game::Player::Died.Subscribe(*this, [this] { GameState->PlayerDied(); });
}

void StateMachine::Start() { SetState(MenuState.get()); }

void StateMachine::SetState(State* state) {
    // A request made during a change is dropped, not queued.
    if (InTransition) return;
    StartSequence(TransitiontoState(state));
}

eng::Sequence StateMachine::TransitiontoState(State* state) {
    InTransition = true;
    // The first change has no state to leave.
    if (CurrentState != nullptr) co_await StartSequence(CurrentState->ExitState());
    CurrentState = state;
    co_await StartSequence(state->EnterState());
    InTransition = false;
}

void StateMachine::Update() {
    if (!InTransition && CurrentState != nullptr) CurrentState->Update();
}

}  // namespace game
