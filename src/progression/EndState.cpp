/*
 * Entering waits one frame; leaving and updating do nothing.
 */
#include "progression/EndState.h"

namespace game {

eng::Sequence EndState::EnterState() { co_await eng::NextFrame(); }

eng::Sequence EndState::ExitState() { co_return; }

void EndState::Update() {}

}  // namespace game
