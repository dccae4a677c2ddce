/*
 * Runs the scoring side of a bonus level. Activation fixes the price of a bottle, each broken
 * bottle adds that price to a running sum and shows a popup, and each reload swaps one icon's
 * sprite. The sum stays apart from the account's balance; Coins::DuelPay reads it.
 */
#include "progression/BonusLevelMgr.h"

#include "account/AccountMgr.h"
#include "base/SceneChildren.h"
#include "base/SceneNames.h"
#include "platform/log/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITween.h"
#include "pool/ObjectPooler.h"
#include "progression/Coins.h"

namespace game {

void BonusLevelMgr::ActivateBonusLevel() {
    // A won duel of this level, as the game manager's GetEarnings(true) pays it.
    EarningsIncrease = eng::R(static_cast<float>(Coins::DuelPay(AccountMgr::AccountData.Level, true)) * 0.25f);
    if (BonusView) BonusView->SetEnabled(true);
    if (BonusLevelText) BonusLevelText->SetActive(true);
    Activated.Raise();
    if (BonusLevelContainer) BonusLevelContainer->SetActive(true);
}

void BonusLevelMgr::IncreaseEarnings(eng::Vec3 pos) {
    // Counted before the popup is fetched, so a missing pooler or an empty pool costs no coins.
    BonusEarnings += EarningsIncrease;
    ObjectPooler* pooler = ObjectPooler::Instance();
    eng::GameObject* popup =
        pooler != nullptr ? pooler->SpawnFromPool(Tag(PoolTag::BottleBreakText), pos, eng::Quat(1.f, 0.f, 0.f, 0.f)) : nullptr;
    if (popup == nullptr) return;
    eng::CanvasGroup* group = popup->GetComponent<eng::CanvasGroup>();
    if (eng::Transform* amount = child::PopupAmount(&popup->transform())) {
        if (eng::Text* label = amount->gameObject().GetComponent<eng::Text>())
            label->text = "+" + std::to_string(EarningsIncrease);
    }
    eng::Transform& t = popup->transform();
    eng::TweenLocalMoveY(t, t.localPosition().y + 35.f, 1.f);
    if (group != nullptr) {
        // The tween may outlive the popup, so the callback holds a Ref and checks it.
        eng::Ref<eng::GameObject> ref(popup);
        eng::TweenFade(*group, 0.f, 0.1f).SetDelay(0.5f).OnComplete([ref] {
            if (eng::GameObject* go = ref.get()) go->SetActive(false);
        });
    }
}

void BonusLevelMgr::UpdateReloadContainer() {
    // Reloaded is the icon's index until it is raised below: the first reload changes child 0.
    if (eng::Transform* icon = child::ReloadIcon(ReloadContainer.get(), Reloaded)) {
        if (eng::Image* image = icon->gameObject().GetComponent<eng::Image>()) image->sprite = ReloadInactive;
    }
    Reloaded += 1;
}

}  // namespace game
