// The tutorial's layer: the tip line under the top bar, and the frame that points at the
// upgrade cards.
#include "content/LevelParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/TutorialMgr.h"

namespace content {

void BuildTutorialCanvas(eng::Scene& s, game::TutorialMgr& tutorial) {
    eng::Canvas& view = MakeCanvas(s, "TutorialView", lay::kTutorialOrder, false, false);
    tutorial.TutorialView = &view;
    // Cream letters in their own band under the top bar: apart from the duel's gold pop-ups.
    auto& tip =
        Label(s, "TipText", &view.transform(), Vec2(270.f, lay::kTipY), lay::kTipSize, "TAP THE SCREEN TO DRAW", 32, pal::kText);
    tutorial.TipText = &tip;
    // Points at the upgrade buttons; lets taps through, so the duel can always be started.
    GameObject& block = Element(s, "UpgradeBlock", &view.transform(), Vec2(270.f, lay::kUpgradeCardY), Vec2(540.f, 300.f));
    Box(s, "Frame", &block.transform(), Vec2(270.f, lay::kUpgradeCardY), lay::kUpgradeCardSize + Vec2(290.f, 8.f),
        Color(1.f, 0.78f, 0.18f, 0.25f));
    // Gold letters on a dark plate of their own: the sand behind them is about as bright, and a
    // pause's cover over the menu would leave them a ghost of themselves.
    Box(s, "HintPlate", &block.transform(), Vec2(270.f, lay::kUpgradeHintY), Vec2(300.f, 48.f), Color(0.1f, 0.07f, 0.05f, 0.78f),
        false, "rounded");
    Label(s, "Hint", &block.transform(), Vec2(270.f, lay::kUpgradeHintY), Vec2(400.f, 44.f), "TAP TO UPGRADE", 30, pal::kGold);
    block.SetActive(false);
    tutorial.UpgradeBlock = &block;

    // The frame points at the upgrades; the tip keeps its place under the top bar, which is
    // held to the top.
    Anchor(view.transform(), "UpgradeBlock", AnchorPreset::Bottom);
    Anchor(view.transform(), "TipText", AnchorPreset::Top);
}

}  // namespace content
