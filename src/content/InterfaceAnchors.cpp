// Where each element of the level scene's interface holds on when the window is not the
// reference 540 x 960: its edge, corner or the middle of the canvas, or stretched over it.
// Elements not named here keep the default, the middle of their parent; children of an
// element go with it.
#include <string>

#include "content/Interface.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"

namespace content::ui {

namespace {

using eng::AnchorPreset;

struct AnchorEntry {
    const char* canvas;
    const char* path;
    AnchorPreset preset;
};

constexpr AnchorEntry kAnchors[] = {
    // The menu: the top bar across the top, the upgrades at the bottom, the settings panel a
    // full cover with its window in the middle.
    {"MenuCanvas", "TopBar", AnchorPreset::StretchTop},
    {"MenuCanvas", "LevelText", AnchorPreset::Top},
    {"MenuCanvas", "CoinIcon", AnchorPreset::TopRight},
    {"MenuCanvas", "CurrencyAmount", AnchorPreset::TopRight},
    {"MenuCanvas", "SettingsButton", AnchorPreset::TopLeft},
    {"MenuCanvas", "HealthUpgradeButton", AnchorPreset::Bottom},
    {"MenuCanvas", "DamageUpgradeButton", AnchorPreset::Bottom},
    {"MenuCanvas", "SettingsPanel", AnchorPreset::Stretch},
    // The tutorial's frame points at the upgrades.
    {"TutorialView", "UpgradeBlock", AnchorPreset::Bottom},
    // The duel: the bullet counter and the reload button at the bottom.
    {"GameCanvas", "BulletContainer", AnchorPreset::Bottom},
    {"GameCanvas", "Back", AnchorPreset::Bottom},
    {"GameCanvas", "ReloadButton", AnchorPreset::Bottom},
    // The health displays: the player's by his fighter, which the camera keeps about the
    // middle; the enemy's follows the enemy.
    {"AvatarCanvas", "PlayerAvatar", AnchorPreset::Bottom},
    {"AvatarCanvas", "Popups", AnchorPreset::BottomLeft},
    {"BonusView", "BonusLevelText", AnchorPreset::Top},
    {"BonusView", "Hint", AnchorPreset::Top},
    {"BonusView", "ReloadContainer", AnchorPreset::BottomRight},
    {"BonusView", "Popups", AnchorPreset::BottomLeft},
    // The end screen: the title at the top, the body in the middle, over a dimmed window.
    {"EndCanvas", "Dim", AnchorPreset::Stretch},
    {"EndCanvas", "Glow", AnchorPreset::Top},
    {"EndCanvas", "ResultsText", AnchorPreset::Top},
    {"RewardView", "Dim", AnchorPreset::Stretch},
    {"RewardView", "Title", AnchorPreset::Top},
    {"RateCanvas", "RatePanel", AnchorPreset::Stretch},
    {"LoadingCanvas", "Cover", AnchorPreset::Stretch},
};

}  // namespace

void AnchorLevelInterface(eng::Scene& s) {
    for (const AnchorEntry& a : kAnchors) {
        if (eng::GameObject* canvas = s.Find(a.canvas)) Anchor(canvas->transform(), a.path, a.preset);
        else eng::Log::Error(std::string("Interface: no canvas ") + a.canvas + " to anchor " + a.path + " on");
    }
}

}  // namespace content::ui
