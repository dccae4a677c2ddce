// The menu between duels: the top bar (level, coins), the tap prompt and the two upgrade cards.
#include <string>

#include "base/SceneNames.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "platform/anim/Animator.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/UpgradeButton.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

namespace content {

// Hands the parts it makes to the classes that drive them: the labels to the UI manager, the tap
// prompt to the tutorial, and each card's parts to the card's own UpgradeButton. Positions are in
// the canvas's units even for nested parts, so a child of a card is placed at the card's centre
// plus an offset, not relative to its parent. BuildLevelScene passes the returned canvas on to the
// settings panel, the tip and the view model.
eng::Canvas& BuildMenuCanvas(eng::Scene& s, game::UIMgr& uiMgr, game::TutorialMgr& tutorial) {
    eng::Canvas& menu = MakeCanvas(s, "MenuCanvas", lay::kMenuOrder, true, true);
    Transform* m = &menu.transform();
    uiMgr.MenuCanvas = &menu;

    // BuildLevelScene looks this bar up by its name, as does the Anchor call at the end, so a new
    // name has to be changed in all three places.
    Box(s, "TopBar", m, Vec2(270.f, lay::kTopBarY), Vec2(540.f, 90.f), pal::kShadow);
    uiMgr.LevelText = &Label(s, "LevelText", m, Vec2(270.f, lay::kTopBarY), Vec2(240.f, 60.f), "DUEL 1", 40, pal::kText);
    Box(s, "CoinIcon", m, Vec2(412.f, lay::kTopBarY), Vec2(36.f, 36.f), pal::kWhite, false, "coin");
    // Left-aligned, so the number starts at the same place however long it grows: its box runs
    // from 433 to 523, just right of the coin, which ends at 430.
    uiMgr.CurrencyAmount = &Label(s, "CurrencyAmount", m, Vec2(478.f, lay::kTopBarY), Vec2(90.f, 44.f), "0", 30, pal::kGold,
                                  eng::TextAnchor::MiddleLeft);

    GameObject& tap = Element(s, "TapToStartText", m, Vec2(270.f, 470.f), Vec2(440.f, 60.f));
    auto& tapText = tap.AddComponent<eng::Text>("TAP TO START");
    tapText.fontSize = 40;
    tapText.bold = true;
    tapText.alignment = eng::TextAnchor::MiddleCenter;
    tapText.raycastTarget = false;
    tap.AddComponent<eng::Animator>().AddState(game::states::kPulse, SharedInterfaceClips().pulse);
    tutorial.TapToStartText = &tap;

    // The two upgrades, side by side at the bottom.
    const struct {
        game::UpgradeType type;
        // Also the key by which the Anchor calls at the end find the card.
        const char* name;
        const char* description;
        Vec2 at;
        Color colour;
    } upgrades[] = {
        {game::UpgradeType::Health, "HealthUpgradeButton", "MORE HEALTH", {lay::kHealthCardX, lay::kUpgradeCardY}, pal::kGreen},
        {game::UpgradeType::Damage, "DamageUpgradeButton", "MORE DAMAGE", {lay::kDamageCardX, lay::kUpgradeCardY}, pal::kRed},
    };
    for (const auto& u : upgrades) {
        GameObject& go = Element(s, u.name, m, u.at, lay::kUpgradeCardSize);
        go.AddComponent<eng::Image>(eng::Sprite("rounded")).color = pal::kPanelLight;
        auto& press = go.AddComponent<eng::Button>();
        // A card it cannot pay for has no press action: a tap on it shakes it and knocks.
        auto& refused = go.AddComponent<RefusedPress>();
        refused.Button = &press;
        // The listener keeps a Ref and tests it first, so a press that finds the component gone
        // does nothing.
        eng::Ref<RefusedPress> refusal(&refused);
        press.onClick.AddPersistentListener([refusal] {
            if (RefusedPress* r = refusal.get()) r->Pressed();
        });
        auto& button = go.AddComponent<game::UpgradeButton>();
        button.Type = u.type;
        button.ActiveSprite = eng::Sprite("rounded");
        button.InactiveSprite = eng::Sprite("rounded_dim");
        // Whatever is not Health takes the bullet here and the tall icon below, so a third upgrade
        // type needs its own case in these choices.
        button.ActiveUpgradeSprite = eng::Sprite(u.type == game::UpgradeType::Health ? "heart" : "bullet");
        button.InactiveUpgradeSprite = eng::Sprite(u.type == game::UpgradeType::Health ? "heart_dim" : "bullet_dim");
        auto& title = Label(s, "TitleText", &go.transform(), u.at + Vec2(0.f, 70.f), Vec2(220.f, 36.f), "", 24, pal::kText);
        button.TitleText = &title;
        // The cartridge is a tall picture; the heart a square one.
        const Vec2 iconSize = u.type == game::UpgradeType::Health ? Vec2(64.f, 64.f) : Vec2(34.f, 68.f);
        // Measured from the card's centre, the 68-tall cartridge reaches from -16 to 52, where the
        // title's box (52 to 88) starts, so a taller icon would run into the title.
        auto& icon = Box(s, "UpgradeIcon", &go.transform(), u.at + Vec2(0.f, 18.f), iconSize, u.colour);
        icon.sprite = button.ActiveUpgradeSprite;
        icon.gameObject().AddComponent<eng::Animator>().AddState(game::states::kPulse, SharedInterfaceClips().pulse);
        button.UpgradeIcon = &icon;
        button.DescriptionText = &Label(s, "DescriptionText", &go.transform(), u.at + Vec2(0.f, -28.f), Vec2(220.f, 26.f),
                                        u.description, 20, pal::kGrey, eng::TextAnchor::MiddleCenter, false);
        GameObject& price = Element(s, "CurrencyPanel", &go.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 44.f));
        button.CurrencyPanel = &price;
        // The coin picture carries its own gold: the button tints it white or fades it.
        auto& coin =
            Box(s, "CoinImage", &price.transform(), u.at + Vec2(-48.f, -68.f), Vec2(30.f, 30.f), pal::kWhite, false, "coin");
        button.CoinImage = &coin;
        button.CostText = &Label(s, "CostText", &price.transform(), u.at + Vec2(24.f, -68.f), Vec2(100.f, 40.f), "100", 28,
                                 pal::kGold, eng::TextAnchor::MiddleLeft);
        // Takes the same place and size as the price panel, so the two would cover each other if
        // both were active; the card starts with the price.
        GameObject& ad = Element(s, "AdPanel", &go.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 44.f));
        Label(s, "AdText", &ad.transform(), u.at + Vec2(0.f, -68.f), Vec2(200.f, 40.f), "FREE (AD)", 24, pal::kText);
        ad.SetActive(false);
        button.AdPanel = &ad;
        GameObject& afford =
            Box(s, "AffordIcon", &go.transform(), u.at + Vec2(96.f, 78.f), Vec2(28.f, 28.f), pal::kGreen, false, "circle")
                .gameObject();
        afford.SetActive(false);
        button.AffordIcon = &afford;
    }

    // The top bar across the top, the upgrades at the bottom.
    Anchor(*m, "TopBar", AnchorPreset::StretchTop);
    Anchor(*m, "LevelText", AnchorPreset::Top);
    // The coin and the number share one corner anchor, so they keep their distance when the canvas
    // changes its shape.
    Anchor(*m, "CoinIcon", AnchorPreset::TopRight);
    Anchor(*m, "CurrencyAmount", AnchorPreset::TopRight);
    Anchor(*m, "HealthUpgradeButton", AnchorPreset::Bottom);
    Anchor(*m, "DamageUpgradeButton", AnchorPreset::Bottom);
    return menu;
}

}  // namespace content
