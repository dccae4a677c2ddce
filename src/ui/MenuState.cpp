#include "ui/MenuState.h"

namespace game {

eng::Sequence MenuState::EnterState() { co_await eng::NextFrame(); }

eng::Sequence MenuState::ExitState() { co_await eng::Wait(0.15f); }

void MenuState::Update() {}

}  // namespace game
