#include "ui/TutorialMgr.h"

namespace game {

void TutorialMgr::ChangeStep(int32_t) {}

}  // namespace game
