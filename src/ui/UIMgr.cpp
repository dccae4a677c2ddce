#include "ui/UIMgr.h"

#include <algorithm>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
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
    // Level counts from 0, so an account at Level 0 reads "DUEL 1".
    LevelText->text = "DUEL " + std::to_string(AccountMgr::AccountData.Level + 1);
}

void UIMgr::ShowHeadshot() { ShowPopUp(kHeadshotStart, "HEADSHOT!"); }

void UIMgr::ShowDisarmed() { ShowPopUp(kDisarmedStart, "DISARMED!"); }

// Drops the pop-ups that are gone, or whose copy the pool has handed out for something else.
void UIMgr::Forget() {
    std::erase_if(popUps_, [](const PopUp& p) {
        const eng::GameObject* go = p.copy.get();
        const eng::Text* label = go != nullptr ? go->GetComponent<eng::Text>() : nullptr;
        return go == nullptr || !go->activeSelf() || label == nullptr || label->text != p.text;
    });
}

std::vector<eng::GameObject*> UIMgr::ShownPopUps() const {
    std::vector<eng::GameObject*> out;
    for (const PopUp& p : popUps_)
        if (eng::GameObject* go = p.copy.get(); go != nullptr && go->activeSelf()) out.push_back(go);
    return out;
}

// A repeat of the newest pop-up while it still reads: it counts up, swells for a moment and
// starts its rise and fade again from where it is.
bool UIMgr::CountUp(const char* text) {
    Forget();
    if (popUps_.empty() || popUps_.back().base != text) return false;
    PopUp& p = popUps_.back();
    eng::GameObject* go = p.copy.get();
    eng::Text* label = go->GetComponent<eng::Text>();
    if (label->color.a < 0.5f) return false;  // fading out: a new one reads better
    p.count += 1;
    p.text = p.base + " x" + std::to_string(p.count);
    label->text = p.text;
    eng::Transform& t = go->transform();
    eng::Tween::KillAll(&t);
    eng::Tween::KillAll(label);
    label->color.a = 1.f;
    t.SetLocalScale(eng::Vec3(1.25f));
    eng::TweenScale(t, 1.f, 0.18f);
    eng::TweenLocalMoveY(t, std::max(kRiseToY, t.localPosition().y), kRiseSeconds);
    eng::Ref<eng::GameObject> shown(go);
    eng::TweenFade(*label, 0.f, kFadeSeconds).SetDelay(kFadeDelay).OnComplete([shown] {
        if (eng::GameObject* g = shown.get()) g->SetActive(false);
    });
    return true;
}

void UIMgr::ShowPopUp(eng::Vec3 start, const char* text) {
    if (CountUp(text)) return;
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
    t.SetLocalScale(eng::Vec3(1.f));
    popUps_.push_back(PopUp{eng::Ref<eng::GameObject>(copy), text, text, 1});
    eng::Ref<eng::GameObject> shown(copy);
    eng::TweenFade(*label, 0.f, kFadeSeconds).SetDelay(kFadeDelay).OnComplete([shown] {
        if (eng::GameObject* go = shown.get()) go->SetActive(false);
    });
}

// Each pop-up stays a step above the next newer one: both rise, and the older never sinks
// into the newer.
void UIMgr::LateUpdate() {
    if (popUps_.empty()) return;
    Forget();
    const std::size_t n = popUps_.size();
    // The step that keeps the oldest at or under the top: each pop-up pushes the ones older
    // than it a step each above itself.
    float step = kStackStep;
    if (StackTop > 0.f) {
        for (std::size_t k = 1; k < n; ++k) {
            const float y = popUps_[k].copy->transform().localPosition().y;
            step = std::min(step, (StackTop - y) / static_cast<float>(k));
        }
        step = std::max(step, kStackStepMin);
    }
    for (std::size_t i = n; i-- > 1;) {
        eng::Transform& newer = popUps_[i].copy->transform();
        eng::Transform& older = popUps_[i - 1].copy->transform();
        eng::Vec3 p = older.localPosition();
        // A pop-up that swells for a count takes more room.
        const float floor = newer.localPosition().y + step * 0.5f * (newer.localScale().y + older.localScale().y);
        if (p.y < floor) {
            p.y = floor;
            older.SetLocalPosition(p);
        }
    }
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
