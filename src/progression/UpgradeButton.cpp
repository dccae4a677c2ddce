/*
 * Keeps one upgrade's menu button in step with the account. Start collects the parts, draws once
 * and subscribes to UpgradeMgr's OnUpgrade, so an upgrade of either kind leads back to
 * RefreshButton. That method rebuilds the look and the press action from the current level, price
 * and balance; affordability is not remembered between draws. A press goes to UpgradeMgr, whose
 * event then redraws the button.
 */
#include "progression/UpgradeButton.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "account/AccountMgr.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/UpgradeMgr.h"
#include "services/AdMgr.h"
#include "services/Rewards.h"

namespace game {

namespace {

void SetActive(const eng::Ref<eng::GameObject>& ref, bool active) {
    if (eng::GameObject* go = ref.get()) go->SetActive(active);
}

void SetColour(const eng::Ref<eng::Text>& ref, eng::Color colour) {
    if (eng::Text* t = ref.get()) t->color = colour;
}

std::string Upper(std::string s) {
    // toupper is undefined for most negative values, so each char is taken as unsigned char first.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

void UpgradeButton::Start() {
    if (eng::Image* icon = UpgradeIcon.get()) Animator = icon->gameObject().GetComponent<eng::Animator>();
    // Must be read before RefreshButton below: an affordable draw paints the title white, and the
    // scene's own colour would be lost.
    if (eng::Text* title = TitleText.get()) OrgColor = title->color;
    Button = gameObject().GetComponent<eng::Button>();
    Image = gameObject().GetComponent<eng::Image>();
    const std::string who = "[UpgradeButton] " + gameObject().name() + ": ";
    if (Button == nullptr) eng::Log::Error(who + "its object has no button");
    if (Image == nullptr) eng::Log::Error(who + "its object has no image");
    if (Animator == nullptr) eng::Log::Error(who + "UpgradeIcon's object has no animator");
    if (TitleText == nullptr || CostText == nullptr) eng::Log::Error(who + "TitleText or CostText is not set");

    // Drawing here gives the button its first look whether UpgradeMgr's Start, which also invokes
    // OnUpgrade, runs before or after the subscription.
    RefreshButton();
    if (UpgradeMgr* mgr = UpgradeMgr::Instance()) mgr->OnUpgrade.AddListener([this] { RefreshButton(); }, this);
}

void UpgradeButton::SetTextColours(eng::Color colour) {
    SetColour(TitleText, colour);
    SetColour(DescriptionText, colour);
    SetColour(CostText, colour);
}

void UpgradeButton::SetAffordableLook() {
    SetActive(AffordIcon, true);
    if (eng::Image* icon = UpgradeIcon.get()) icon->sprite = ActiveUpgradeSprite;
    if (eng::Image* image = Image.get()) image->sprite = ActiveSprite;
    SetTextColours(eng::Color::White());
    if (eng::Image* coin = CoinImage.get()) coin->color = eng::Color::White();
    if (eng::Animator* animator = Animator.get()) animator->SetEnabled(true);
}

void UpgradeButton::RefreshButton() {
    eng::Button* button = Button.get();
    // Only the actions added here go; the scene's own stay.
    if (button != nullptr) button->onClick.RemoveAllListeners();

    auto& account = AccountMgr::AccountData;
    if (eng::Text* title = TitleText.get())
        title->text = Upper(ToString(Type)) + " (" + std::to_string(account.Upgrades[Type]) + ")";
    UpgradeMgr* mgr = UpgradeMgr::Instance();
    if (mgr == nullptr) return;  // quitting
    const int32_t cost = mgr->GetCost(Type);
    if (eng::Text* costText = CostText.get()) costText->text = std::to_string(cost);

    if (cost <= kAdModeCost) {
        ShowAdOffer();
        return;
    }
    SetActive(CurrencyPanel, true);
    SetActive(AdPanel, false);

    // The same comparison as in PurchaseUpgrade: a balance equal to the price is enough. At level
    // 2 the price is 200, so 199 coins take this branch and 200 do not. It returns with no press
    // action added.
    if (account.Currency < cost) {
        SetActive(AffordIcon, false);
        if (eng::Image* icon = UpgradeIcon.get()) icon->sprite = InactiveUpgradeSprite;
        if (eng::Image* image = Image.get()) image->sprite = InactiveSprite;
        SetTextColours(OrgColor);
        if (eng::Image* coin = CoinImage.get()) coin->color = eng::Color(1.f, 1.f, 1.f, 0.25f);
        if (eng::Animator* animator = Animator.get()) animator->SetEnabled(false);
        return;
    }

    const UpgradeType type = Type;
    if (button != nullptr) {
        // Buying invokes OnUpgrade, which runs RefreshButton and replaces this very action while
        // the press is still in progress. The lambda holds only a copy of the type.
        button->onClick.AddListener([type] {
            if (UpgradeMgr* m = UpgradeMgr::Instance()) m->PurchaseUpgrade(type);
        });
    }
    SetAffordableLook();
}

void UpgradeButton::ShowAdOffer() {
    eng::Button* button = Button.get();
    // Cleared here too, since this public method can be called without RefreshButton: a coin
    // purchase left from an earlier draw would run beside the ad.
    if (button != nullptr) button->onClick.RemoveAllListeners();
    SetActive(CurrencyPanel, false);
    SetActive(AdPanel, true);
    SetAffordableLook();
    if (button == nullptr) return;
    const UpgradeType type = Type;
    button->onClick.AddListener([this, type] {
        AdMgr* ads = AdMgr::Instance();
        if (ads == nullptr) return;
        // The flag falls only when a reward arrives. After an ad that pays nothing it stays set,
        // and the next press shows another ad without adding a listener.
        if (!rewardPending_) {
            rewardPending_ = true;
            // Tied to this button: a reward that arrives after the menu is gone gives nothing.
            ads->OnRewardReceived.AddListener(
                [this, type] {
                    rewardPending_ = false;
                    if (UpgradeMgr* m = UpgradeMgr::Instance()) m->GiveUpgrade(type);
                },
                this);
        }
        ads->ShowRewardedAd(Rewards::Upgrade);
    });
}

}  // namespace game
