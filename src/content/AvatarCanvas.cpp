// The fighters' health bars, over the street: the player's at the bottom left, the enemy's over
// his head; and the parent of the damage numbers that rise from them.
#include <algorithm>
#include <string>

#include "content/LevelParts.h"
#include "fighters/AvatarUI.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WorldPointPlacement.h"

namespace content {

namespace {

game::AvatarUI& BuildAvatar(eng::Scene& s, const std::string& name, Transform* parent, Vec2 at) {
    GameObject& go = Element(s, name, parent, at, Vec2(150.f, 26.f));
    auto& avatar = go.AddComponent<game::AvatarUI>();
    Box(s, "Back", &go.transform(), at, Vec2(154.f, 30.f), pal::kShadow);
    auto& red = Box(s, "RedHealthFill", &go.transform(), at, Vec2(146.f, 22.f), pal::kRed);
    auto& fill = Box(s, "HealthFill", &go.transform(), at, Vec2(146.f, 22.f), pal::kGreen);
    for (eng::Image* bar : {&red, &fill}) {
        bar->type = eng::Image::Type::Filled;
        bar->fillMethod = eng::Image::FillMethod::Horizontal;
        bar->fillOrigin = 0;
    }
    avatar.RedHealthFill = &red;
    avatar.HealthFill = &fill;
    avatar.HealthText = &Label(s, "HealthText", &go.transform(), at, Vec2(146.f, 26.f), "100", 22, pal::kWhite);
    return avatar;
}

}  // namespace

eng::Canvas& BuildAvatarCanvas(eng::Scene& s, const eng::Camera& camera, const FighterRig& player, const FighterRig& enemy,
                               PopupParents& popups) {
    eng::Canvas& avatars = MakeCanvas(s, "AvatarCanvas", lay::kAvatarOrder, false, true);
    const Vec3 overEnemy = camera.WorldToScreenPoint(kOverEnemyHead);
    enemy.controller->AvatarUI = &BuildAvatar(
        s, "EnemyAvatar", &avatars.transform(),
        Vec2(ui::kWidth * 0.5f, overEnemy.y > 0.f ? std::min(overEnemy.y, lay::kEnemyAvatarMaxY) : lay::kEnemyAvatarFallbackY));
    player.controller->AvatarUI = &BuildAvatar(s, "PlayerAvatar", &avatars.transform(), lay::kPlayerAvatarAt);
    popups.avatars = &Element(s, "Popups", &avatars.transform(), Vec2(0.f), Vec2(0.f)).transform();

    // The player's bar by his fighter, which the camera keeps about the middle; the enemy's
    // follows the enemy (PlaceOverEnemy).
    Anchor(avatars.transform(), "PlayerAvatar", AnchorPreset::Bottom);
    Anchor(avatars.transform(), "Popups", AnchorPreset::BottomLeft);
    return avatars;
}

// The enemy's health display stays over his head whatever the screen's shape.
void PlaceOverEnemy(const FighterRig& enemy, eng::Camera& camera) {
    auto& overHead = enemy.controller->AvatarUI->gameObject().AddComponent<eng::WorldPointPlacement>();
    overHead.camera = &camera;
    overHead.worldPoint = kOverEnemyHead;
    overHead.topMargin = ui::kHeight - lay::kEnemyAvatarMaxY;
    overHead.fallbackY = lay::kEnemyAvatarFallbackY;
}

}  // namespace content
