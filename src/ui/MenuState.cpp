/*
 * Runs the menu before a duel. Entry reads the account level to switch on a bonus level, begin or
 * continue the tutorial and show the level's scene pieces; Update then waits for a press outside
 * the interface, and exit fades the menu out before disabling its canvas.
 */
#include "ui/MenuState.h"

#include <cmath>

#include "account/AccountMgr.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UITween.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace game {

bool MenuState::IsBonusLevel(int32_t level) {
    // Computed in single precision, as the game always has: L == 7 * floor((L + 1 + 1) / 7) + 4.
    const float quotient = (static_cast<float>(level + 1) + 1.f) / 7.f;
    // Level 11 gives 13 / 7 = 1.86, floored to 1, and 7 * 1 + 4 = 11, a match. Level 5 gives 7 / 7
    // = 1 and so 11 again, no match.
    const int32_t floored = static_cast<int32_t>(std::floor(quotient));
    return level == 7 * floored + 4;
}

eng::Sequence MenuState::EnterState() {
    const int32_t level = AccountMgr::AccountData.Level;
    if (IsBonusLevel(level)) {
        BonusLevelMgr::BonusLevel = true;
        BonusLevelMgr::Instance()->ActivateBonusLevel();
    }
    if (level == 0) {
        if (eng::Canvas* menu = UIMgr::Instance()->MenuCanvas.get()) menu->SetEnabled(false);
        // Asked inside the menu's own entry, so the state machine drops it: the first duel too
        // starts with the player's tap.
        StartDuel.Raise();
        TutorialMgr::Instance()->ActivateTutorial();
    } else {
        // A running tutorial takes precedence; the lone upgrade hint is considered only when none
        // is active.
        if (TutorialMgr::TutorialActive) {
            TutorialMgr::Instance()->ChangeStep(3);
        } else if (TutorialMgr::AskForUpgradeAgain(level, AccountMgr::AccountData)) {
            TutorialMgr::Instance()->ShowUpgradeHint();
        }
    }
    // SetVariety returns at once while BonusLevel is set, so the flag has to be set before this
    // call for a bonus level to show no armour or barrels.
    GameMgr::Instance()->SetVariety(LevelMgr::Instance()->GetLevel().Variety);
    co_await eng::NextFrame();
}

eng::Sequence MenuState::ExitState() {
    UIMgr* ui = UIMgr::Instance();
    if (SettingsUI* settings = ui->gameObject().GetComponent<SettingsUI>()) {
        if (eng::Button* button = settings->SettingsButton.get()) button->gameObject().SetActive(false);
    }
    if (TutorialMgr* tutorial = TutorialMgr::Instance()) tutorial->LeaveMenu();
    eng::Canvas* menu = ui->MenuCanvas.get();
    if (menu != nullptr) {
        if (eng::CanvasGroup* group = menu->gameObject().GetComponent<eng::CanvasGroup>()) eng::TweenFade(*group, 0.f, 0.15f);
    }
    co_await eng::Wait(0.15f);
    // The canvas is looked up again instead of reusing the raw pointer taken before the wait.
    if (eng::Canvas* m = UIMgr::Instance()->MenuCanvas.get()) m->SetEnabled(false);
}

void MenuState::Update() {
    if (eng::Input::GetMouseButtonDown(0) && !UIMgr::IsPointerOverUIObject()) {
        StartDuel.Raise();
    }
}

}  // namespace game
