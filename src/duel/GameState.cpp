#include "duel/GameState.h"

namespace game {

eng::Sequence GameState::EnterState() { co_await eng::Wait(0.15f); }

eng::Sequence GameState::ExitState() {
    co_await eng::Wait(1.f);
    co_await eng::Wait(0.15f);
}

void GameState::Update() {}

}  // namespace game
