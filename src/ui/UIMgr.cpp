#include "ui/UIMgr.h"

#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITween.h"
#include "pool/ObjectPooler.h"
#include "progression/Coins.h"

namespace game {

void UIMgr::Awake() {
    Coins::Changed.Subscribe(*this, [this] { UpateCurrency(); });
}

void UIMgr::Start() {
    UpateCurrency();
    UpdateCurrentLevel();
}

void UIMgr::UpateCurrency() {
    if (CurrencyAmount == nullptr) {
        eng::Log::Error("UIMgr: CurrencyAmount is not set in the scene");
        return;
    }
    CurrencyAmount->text = std::to_string(AccountMgr::AccountData.Currency);
}

void UIMgr::UpdateCurrentLevel() {
    if (LevelText == nullptr) {
        eng::Log::Error("UIMgr: LevelText is not set in the scene");
        return;
    }
    LevelText->text = "DUEL " + std::to_string(AccountMgr::AccountData.Level + 1);
}

void UIMgr::ShowHeadshot() { ShowPopUp(kHeadshotStart, "HEADSHOT!"); }

void UIMgr::ShowDisarmed() { ShowPopUp(kDisarmedStart, "DISARMED!"); }

void UIMgr::ShowPopUp(eng::Vec3 start, const char* text) {
    const eng::Vec3 origin(0.f);
    const eng::Quat none(1.f, 0.f, 0.f, 0.f);
    ObjectPooler* pool = ObjectPooler::Instance();
    eng::GameObject* copy = pool != nullptr ? pool->SpawnFromPool(Tag(PoolTag::HeadshotText), origin, none) : nullptr;
    if (copy == nullptr) return;  // the pool has no such tag; nothing to show
    eng::Transform& t = copy->transform();
    t.SetLocalPosition(start);
    eng::TweenLocalMoveY(t, kRiseToY, kRiseSeconds);
    eng::Text* label = copy->GetComponent<eng::Text>();
    if (label == nullptr) {
        eng::Log::Error("UIMgr: the \"HeadshotText\" copy has no text label");
        return;
    }
    label->text = text;
    eng::Ref<eng::GameObject> shown(copy);
    eng::TweenFade(*label, 0.f, kFadeSeconds).SetDelay(kFadeDelay).OnComplete([shown] {
        if (eng::GameObject* go = shown.get()) go->SetActive(false);
    });
}

bool UIMgr::IsPointerOverUIObject() {
    eng::EventSystem* system = eng::EventSystem::current();
    if (system == nullptr) {
        eng::Log::Error("UIMgr: no event system in the scene");
        return false;
    }
    eng::PointerEventData eventDataCurrentPosition(system);
    const eng::Vec3 p = eng::Input::mousePosition();
    eventDataCurrentPosition.position = eng::Vec2(p.x, p.y);
    // Kept between calls: asked on every tap of a duel.
    static std::vector<eng::RaycastResult> results;
    system->RaycastAll(eventDataCurrentPosition, results);
    // A click that went down and up in this frame has already pressed its button, which may
    // have hidden the panel it sat on: the press still landed on the interface.
    return !results.empty() || system->PressLandedOnInterface();
}

}  // namespace game
