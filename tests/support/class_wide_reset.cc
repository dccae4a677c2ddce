// Compiled into every test executable: before each test the game's class-wide values are put
// back as a fresh process has them, so that a test executable passes when run whole and in any
// order, not only one test per process. Values that outlive a scene reload on purpose (the
// account, the outcome, the bonus, tutorial and barrel flags, the managers' lookups) would
// otherwise carry from one test into the next.
#include <gtest/gtest.h>

#include "account/AccountMgr.h"
#include "duel/GameState.h"
#include "fighters/AudioMgr.h"
#include "flow/StateMachine.h"
#include "platform/app/Application.h"
#include "platform/screen/Quality.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "rewards/RewardMgr.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace duel_test {

void ResetClassWideState() {
    eng::Graphics::quality = eng::Quality::High;
    game::AccountMgr::AccountData = game::AccountData{};
    game::AccountMgr::ResetForTests();
    game::GameState::Win = false;
    game::BonusLevelMgr::BonusLevel = false;
    game::TutorialMgr::TutorialActive = false;
    game::LevelMgr::BarrelBonusChance = 0.f;
    game::MaxABConfig::debugLogString.clear();
    eng::Application::SetStorePageAddress("");
    game::AdMgr::ResetForTests();
    game::AudioMgr::ResetForTests();
    game::BonusLevelMgr::ResetForTests();
    game::GameMgr::ResetForTests();
    game::LevelLoader::ResetForTests();
    game::LevelMgr::ResetForTests();
    game::MaxABConfig::ResetForTests();
    game::ObjectPooler::ResetForTests();
    game::RateMgr::ResetForTests();
    game::RewardMgr::ResetForTests();
    game::StateMachine::ResetForTests();
    game::TutorialMgr::ResetForTests();
    game::UIMgr::ResetForTests();
    game::UpgradeMgr::ResetForTests();
}

namespace {

struct FreshClassWideState : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetClassWideState(); }
};

// Registered before main runs the tests; gtest owns the listener.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshClassWideState);
    return true;
}();

}  // namespace
}  // namespace duel_test
