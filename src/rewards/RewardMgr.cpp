/*
 * Offers the player a new skin and then returns to the end screen. ShowRewardView hides the end
 * canvas, draws a skin into SkinToUnlock and shows the child that stands for it. The buttons lead
 * to UnlockSkin or CloseView, which both close the offer, bring the end canvas back and log
 * SkinToUnlock.
 */
#include "rewards/RewardMgr.h"

#include "account/AccountMgr.h"
#include "base/SceneChildren.h"
#include "platform/random/Random.h"
#include "rewards/EndView.h"
#include "services/SdkMgr.h"
#include "ui/UIMgr.h"

namespace game {

void RewardMgr::ShowRewardView() {
    if (CloseButton) CloseButton->onClick.AddListener([this] { CloseView(); });
    if (ClaimButton) ClaimButton->onClick.AddListener([this] { UnlockSkin(); });
    if (RewardView) RewardView->SetEnabled(true);
    ShowEndScreen(false);
    if (RewardCamera) RewardCamera->SetActive(true);
    SkinToUnlock = GetSkinUnlock();
    if (eng::Transform* skin = child::Skin(SkinRewardsParent.get(), SkinToUnlock)) skin->gameObject().SetActive(true);
}

// Draws again while the result equals the skin in the account, so the offer is never the one
// already worn.
int32_t RewardMgr::GetSkinUnlock() const {
    int32_t skin;
    do {
        skin = eng::Random::Range(0, 8);
    } while (skin == AccountMgr::AccountData.Skin);
    return skin;
}

void RewardMgr::UnlockSkin() {
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->LogEvent(Analytics::SkinUnlocked(SkinToUnlock));
    if (RewardView) RewardView->SetEnabled(false);
    // Set before Save, so that the stored account holds the new skin.
    AccountMgr::AccountData.Skin = SkinToUnlock;
    AccountMgr::Save();
    ShowEndScreen(true);
}

void RewardMgr::CloseView() {
    if (RewardView) RewardView->SetEnabled(false);
    ShowEndScreen(true);
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->LogEvent(Analytics::SkinSkipped(SkinToUnlock));
}

void RewardMgr::ShowEndScreen(bool shown) {
    UIMgr* ui = UIMgr::Instance();
    if (ui == nullptr) return;
    if (EndView* view = ui->EndCanvas.get()) {
        if (eng::Canvas* canvas = view->ScreenCanvas()) canvas->SetEnabled(shown);
    }
}

}  // namespace game
