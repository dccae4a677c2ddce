#pragma once
// One upgrade's button on the menu: the upgrade's name and level, its price, whether the
// player can afford it, and the purchase on a press. Redrawn before its first frame and after
// every upgrade given.
#include <cstdint>

#include "account/UpgradeType.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/ui/Sprite.h"

namespace eng {
class Animator;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace eng

namespace game {

class UpgradeButton : public eng::Component {
public:
    // Set in the scene.
    UpgradeType Type = UpgradeType::Health;
    eng::Ref<eng::Text> TitleText;
    eng::Ref<eng::Text> DescriptionText;
    eng::Ref<eng::Text> CostText;
    eng::Ref<eng::GameObject> AffordIcon;
    eng::Ref<eng::Image> CoinImage;
    // Its object carries the animator that runs while the upgrade is affordable.
    eng::Ref<eng::Image> UpgradeIcon;
    // The rewarded-ad offer's panel, and the coin price's.
    eng::Ref<eng::GameObject> AdPanel;
    eng::Ref<eng::GameObject> CurrencyPanel;
    eng::Sprite ActiveSprite;
    eng::Sprite InactiveSprite;
    eng::Sprite ActiveUpgradeSprite;
    eng::Sprite InactiveUpgradeSprite;

    // Taken by the button itself before its first frame.
    eng::Ref<eng::Animator> Animator;
    eng::Color OrgColor = eng::Color::White();
    eng::Ref<eng::Button> Button;
    eng::Ref<eng::Image> Image;

    // The price at or below which the button would offer the upgrade for a rewarded ad
    // instead of coins. No price comes that low: the button always sells for coins until the
    // game settles when to offer the ad.
    static constexpr int32_t kAdModeCost = -50;

    // Redraws the button and sets its press action from the account.
    void RefreshButton();
    // The rewarded-ad offer: the ad panel instead of the price, the affordable look whatever
    // the balance, and a press that shows a rewarded ad and gives the upgrade when it pays.
    void ShowAdOffer();

    void Start() override;

private:
    void SetAffordableLook();
    void SetTextColours(eng::Color colour);

    // A reward listener of this button is waiting: another press adds none, so one ad never
    // pays twice.
    bool rewardPending_ = false;
};

}  // namespace game
