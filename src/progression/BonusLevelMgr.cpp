#include "progression/BonusLevelMgr.h"

namespace game {

void BonusLevelMgr::IncreaseEarnings(eng::Vec3) {}

void BonusLevelMgr::UpdateReloadContainer() { Reloaded += 1; }

}  // namespace game
