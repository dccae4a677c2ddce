/*
 * Runs the tutorial as a step counter that ChangeStep moves forward while TutorialActive or
 * hintOnly_ is set. Steps 1 and 2 start timed tips, step 3 shows the upgrade request, and step 4,
 * reached through a purchase, clears both flags. LeaveMenu and DuelOver take down what a step left
 * on screen.
 */
#include "ui/TutorialMgr.h"

#include "account/AccountData.h"
#include "progression/UpgradeMgr.h"
#include "services/SdkMgr.h"

namespace game {

void TutorialMgr::Awake() {
    UpgradeMgr::Purchased.Subscribe(*this, [this] { ChangeStep(4); });
}

void TutorialMgr::ActivateTutorial() {
    TutorialActive = true;
    if (TutorialView) TutorialView->SetEnabled(true);
    Step = 0;
}

void TutorialMgr::ChangeStep(int32_t step) {
    // At step 3 a call with 2 or 3 is ignored and 4 passes; steps may be skipped, as from 1 to 3.
    // With neither flag set, a purchase changes nothing here.
    if ((!TutorialActive && !hintOnly_) || Step >= step) return;
    Step = step;
    switch (step) {
        case 1: step1_ = StartSequence(Step1()); break;
        case 2: step2_ = StartSequence(Step2()); break;
        case 3:
            if (TapToStartText) TapToStartText->SetActive(false);
            if (TutorialView) TutorialView->SetEnabled(true);
            if (TipText) TipText->text = "USE COINS TO UPGRADE STATS";
            if (UpgradeBlock) UpgradeBlock->SetActive(true);
            break;
        case 4:
            if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->LogEvent(Analytics::TutorialComplete());
            TutorialActive = false;
            hintOnly_ = false;
            if (TutorialView) TutorialView->SetEnabled(false);
            if (TapToStartText) TapToStartText->SetActive(true);
            break;
        default: break;
    }
}

void TutorialMgr::LeaveMenu() {
    // Step and the flags stay as they are, so a later purchase can still move on to step 4.
    if ((!TutorialActive && !hintOnly_) || Step != 3) return;
    if (UpgradeBlock) UpgradeBlock->SetActive(false);
    if (TutorialView) TutorialView->SetEnabled(false);
}

void TutorialMgr::DuelOver() {
    if (!TutorialActive) return;
    // Both sequences are stopped before the tip is hidden; one still waiting could otherwise show
    // its next tip afterwards.
    StopSequence(step1_);
    StopSequence(step2_);
    ShowTip(false);
}

void TutorialMgr::ShowUpgradeHint() {
    hintOnly_ = true;
    // Back to 0 so that ChangeStep(3) passes its forward check even if an earlier run got to 3 or
    // 4.
    Step = 0;
    ChangeStep(3);
}

bool TutorialMgr::AskForUpgradeAgain(int32_t level, const AccountData& account) {
    // An upgrade recorded with a count of 0 is treated as not bought.
    const auto bought = [&](UpgradeType t) { return account.Upgrades.contains(t) && account.Upgrades.at(t) > 0; };
    return level == 1 && !TutorialActive && !bought(UpgradeType::Health) && !bought(UpgradeType::Damage);
}

void TutorialMgr::ShowTip(bool shown, const char* text) {
    eng::Text* tip = TipText.get();
    if (tip == nullptr) return;
    // With no text given, the label keeps its last wording and only its visibility changes.
    if (text != nullptr) tip->text = text;
    tip->gameObject().SetActive(shown);
}

eng::Sequence TutorialMgr::Step1() {
    ShowTip(false);
    co_await eng::Wait(0.4f);
    ShowTip(true, "WAIT FOR A GOOD SHOT");
    co_await eng::Wait(0.75f);
    ShowTip(false);
    // A short gap separates the two tips; the second appears 0.4 + 0.75 + 0.1 = 1.25 s after the
    // step starts.
    co_await eng::Wait(0.1f);
    ShowTip(true, "TAP TO SHOOT!");
}

eng::Sequence TutorialMgr::Step2() {
    ShowTip(false);
    co_await eng::Wait(0.15f);
    ShowTip(true, "TAP QUICKLY FOR RAPID FIRE");
}

}  // namespace game
