// The duel's own layer: the bullet counter, the reload button, the pop-ups' parent and the
// crosshair, drawn over everything of the duel.
#include <string>

#include "base/SceneChildren.h"
#include "base/SceneNames.h"
#include "content/LevelParts.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "platform/anim/Animator.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace content {

void BuildDuelCanvas(eng::Scene& s, game::UIMgr& uiMgr, game::GameMgr& gm, PopupParents& popups) {
    eng::Canvas& canvas = MakeCanvas(s, "GameCanvas", lay::kGameOrder, true, false);
    uiMgr.GameCanvas = &canvas;
    Transform* g = &canvas.transform();

    // Six slots at the bottom, each holding its bullet icon as its first child (child::BulletIcon).
    GameObject& counter = Element(s, "BulletContainer", g, Vec2(270.f, lay::kBulletCounterY), Vec2(300.f, 56.f));
    Box(s, "Back", g, Vec2(270.f, lay::kBulletCounterY), Vec2(300.f, 60.f), pal::kShadow, false, "rounded");
    for (int i = 0; i < game::GameState::kMagazine; ++i) {
        const Vec2 at(270.f + 44.f * (static_cast<float>(i) - 2.5f), lay::kBulletCounterY);
        GameObject& slot = Element(s, "Slot" + std::to_string(i), &counter.transform(), at, Vec2(36.f, 48.f));
        auto& icon = Box(s, "Bullet", &slot.transform(), at, Vec2(20.f, 44.f), pal::kGold, false, "bullet");
        icon.transform().SetLocalScale(Vec3(0.f));
        icon.gameObject().SetActive(false);
    }
    gm.BulletContainer = &counter.transform();

    auto& reload =
        ui::CaptionButton(s, "ReloadButton", g, Vec2(270.f, lay::kReloadButtonY), Vec2(240.f, 90.f), pal::kGold, "RELOAD", 36);
    if (auto* caption = game::child::Caption(&reload.transform())->gameObject().GetComponent<eng::Text>())
        caption->color = Color(0.2f, 0.12f, 0.05f, 1.f);
    auto& animator = reload.gameObject().AddComponent<eng::Animator>();
    animator.AddState(game::states::kShow, SharedInterfaceClips().show);
    animator.AddState(game::states::kHide, SharedInterfaceClips().hide);
    reload.gameObject().SetActive(false);
    gm.ReloadButton = &reload;

    // The pop-ups' parent: "HEADSHOT!" rises from (60, 68) above it. Not of size zero, so that
    // the safe area moves it with the bottom row it is held to.
    popups.game = &Element(s, "Popups", g, lay::kPopupsAt, Vec2(1.f, 1.f)).transform();

    // Drawn last, over everything of the duel.
    GameObject& crosshairGo = Element(s, "Crosshair", g, Vec2(270.f, 480.f), Vec2(64.f, 64.f));
    auto& image = crosshairGo.AddComponent<eng::Image>(eng::Sprite("crosshair"));
    image.raycastTarget = false;
    image.SetEnabled(false);
    gm.Crosshair = &crosshairGo.AddComponent<game::Crosshair>();

    // The bullet counter and the reload button at the bottom; the pop-ups with them, so that
    // they keep their distance to the player's bar (held to the bottom too) on every shape.
    Anchor(*g, "BulletContainer", AnchorPreset::Bottom);
    Anchor(*g, "Back", AnchorPreset::Bottom);
    Anchor(*g, "ReloadButton", AnchorPreset::Bottom);
    Anchor(*g, "Popups", AnchorPreset::Bottom);
}

}  // namespace content
