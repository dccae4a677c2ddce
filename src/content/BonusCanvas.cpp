// The bonus level's layer: its banner and hint at the top, the three reload icons (child i
// stands for reload i + 1, child::ReloadIcon) and the parent of the bottles' coin pop-ups.
#include <string>

#include "content/LevelParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"

namespace content {

void BuildBonusCanvas(eng::Scene& s, game::BonusLevelMgr& bonus, PopupParents& popups) {
    eng::Canvas& canvas = MakeCanvas(s, "BonusView", lay::kBonusOrder, false, false);
    bonus.BonusView = &canvas;
    Transform* v = &canvas.transform();
    GameObject& banner = Element(s, "BonusLevelText", v, Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f));
    Box(s, "Ribbon", &banner.transform(), Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f), pal::kGold, false, "rounded");
    Label(s, "Text", &banner.transform(), Vec2(270.f, lay::kBonusBannerY), Vec2(420.f, 72.f), "BONUS LEVEL", 44,
          Color(0.3f, 0.15f, 0.05f, 1.f));
    banner.SetActive(false);
    bonus.BonusLevelText = &banner;
    Label(s, "Hint", v, Vec2(270.f, lay::kBonusHintY), Vec2(460.f, 40.f), "BREAK THE BOTTLES!", 26, pal::kText);
    GameObject& icons = Element(s, "ReloadContainer", v, lay::kReloadIconsAt, Vec2(150.f, 48.f));
    for (int i = 0; i < 3; ++i) {
        Box(s, "Reload" + std::to_string(i + 1), &icons.transform(),
            lay::kReloadIconsAt + Vec2(44.f * static_cast<float>(i - 1), 0.f), Vec2(38.f, 38.f), pal::kWhite, false, "reload");
    }
    bonus.ReloadContainer = &icons.transform();
    bonus.ReloadInactive = eng::Sprite("reload_used");
    popups.bonus = &Element(s, "Popups", v, Vec2(0.f, 0.f), Vec2(0.f, 0.f)).transform();

    Anchor(*v, "BonusLevelText", AnchorPreset::Top);
    Anchor(*v, "Hint", AnchorPreset::Top);
    // Under the top bar, held to the top: the banner's push of the bottom rows must not lift it
    // over the coin counter.
    Anchor(*v, "ReloadContainer", AnchorPreset::TopRight);
    Anchor(*v, "Popups", AnchorPreset::BottomLeft);
}

}  // namespace content
