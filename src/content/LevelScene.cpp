// The level scene, part by part: what a scene editor would hold. Built again for every level,
// so everything heavy (meshes, clips, sounds, levels) is shared from static storage. Objects
// wake and update in the order they are made here.
#include <vector>

#include "content/Effects.h"
#include "content/Fighter.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "content/Scenes.h"
#include "content/ViewModel.h"
#include "fighters/AvatarUI.h"
#include "fighters/PPSEffects.h"
#include "fighters/Player.h"
#include "flow/StateMachine.h"
#include "platform/anim/IKChain.h"
#include "platform/camera/Camera.h"
#include "platform/fx/LineRenderer.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeMgr.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "services/SdkMgr.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace content {

void BuildLevelScene(eng::Scene& s) {
    // Managers first: the game manager loads the account before the fighters take their stats.
    eng::GameObject& managers = s.CreateGameObject("Managers");
    auto& gm = managers.AddComponent<game::GameMgr>();
    auto& catalogue = managers.AddComponent<game::LevelMgr>();
    catalogue.Levels = AuthoredLevels();
    catalogue.Generator = Generator();
    auto& upgrades = managers.AddComponent<game::UpgradeMgr>();
    auto& tutorial = managers.AddComponent<game::TutorialMgr>();
    auto& bonus = managers.AddComponent<game::BonusLevelMgr>();
    auto& rewards = managers.AddComponent<game::RewardMgr>();
    auto& rate = managers.AddComponent<game::RateMgr>();
    auto& loader = managers.AddComponent<game::LevelLoader>();
    // The menu finds the settings panel on the HUD manager's object.
    eng::GameObject& uiGo = s.CreateGameObject("UI");
    auto& uiMgr = uiGo.AddComponent<game::UIMgr>();
    auto& settings = uiGo.AddComponent<game::SettingsUI>();
    s.CreateGameObject("EventSystem").AddComponent<eng::EventSystem>();
    // Every load starts the outside services again; this copy removes itself when the start-up
    // scene's one is alive.
    s.CreateGameObject("SdkMgr").AddComponent<game::SdkMgr>();

    // The world.
    BuildAudio(s);
    game::PPSEffects& pps = BuildPostProcessing(s);
    eng::Camera& camera = BuildCamera(s);
    BuildWorld(s);

    // The fighters: the player's first, so he takes his stats (and updates) before the enemy.
    FighterRig player = BuildFighter(s, "Player", true, kPlayerAt, 0.f);
    FighterRig enemy = BuildFighter(s, "Enemy", false, kEnemyAt, 180.f);

    // The props.
    AimingArm arm = BuildAimingArm(s, player);
    BuildUpgradeEffects(s, upgrades);
    std::vector<eng::Ref<eng::GameObject>> armor = BuildArmor(s, enemy);
    std::vector<eng::Ref<eng::GameObject>> barrels = BuildBarrels(s);
    eng::GameObject& rows = s.CreateGameObject("AimRows");
    game::ShootSpots duelRows = BuildDuelRows(s, enemy, rows.transform());
    game::ShootSpots bonusRows = BuildBonusLevel(s, bonus, rows.transform());

    // The interface, one canvas after the other.
    PopupParents popups;
    eng::Canvas& avatars = BuildAvatarCanvas(s, camera, player, enemy, popups);
    eng::Canvas& menu = BuildMenuCanvas(s, uiMgr, tutorial);
    BuildSettingsPanel(s, menu, settings);
    BuildDuelCanvas(s, uiMgr, gm, popups);
    BuildTutorialCanvas(s, tutorial);
    BuildBonusCanvas(s, bonus, popups);
    BuildEndCanvas(s, uiMgr);
    BuildSkinOfferCanvas(s, rewards);
    BuildRateCanvas(s, rate);
    BuildLoadingCanvas(s, loader);
    // The end screen and the skin offer stand for the whole screen: the duel's layers go.
    for (eng::GameObject* cover : {&uiMgr.EndCanvas->gameObject(), &rewards.RewardView->gameObject()}) {
        cover->AddComponent<HidesLayersBelow>().Layers = {&avatars, tutorial.TutorialView, bonus.BonusView};
    }
    PlaceOverEnemy(enemy, camera);
    if (fx::Shown()) {
        // Only a viewer sees them: the floating texts fade before they reach what stands over
        // them, the pop-ups stay near the enemy, the tip goes up out of the damage numbers' way
        // while the top bar is away, the bonus coins stand apart.
        eng::Graphic* tip = tutorial.TipText.get();
        eng::Transform* enemyBar = enemy.controller->AvatarUI->transform().Find("Back");
        popups.game->gameObject().AddComponent<FadeUnder>().Over = {
            enemyBar != nullptr ? enemyBar->gameObject().GetComponent<eng::Graphic>() : nullptr, tip};
        popups.avatars->gameObject().AddComponent<FadeUnder>().Over = {tip};
        auto& hold = popups.game->gameObject().AddComponent<HoldUnder>();
        hold.Bar = &enemy.controller->AvatarUI->transform();
        hold.Under = lay::kPopupsUnderEnemyBar;
        hold.Ceiling = enemyBar != nullptr ? enemyBar->gameObject().GetComponent<eng::Graphic>() : nullptr;
        hold.Head = lay::kPopupFontSize * 0.4f + FadeUnder::kGap + FadeUnder::kBand;
        auto& place = tutorial.TipText->gameObject().AddComponent<TipPlace>();
        place.Menu = &menu;
        if (eng::Transform* bar = menu.transform().Find("TopBar")) place.TopBar = &bar->gameObject();
        place.Lift = lay::kTipHighY - lay::kTipY;
        popups.bonus->gameObject().AddComponent<KeepApart>();
        // The coins that the ones under them push up fade before they reach the prompt.
        std::vector<eng::Ref<eng::Graphic>> overCoins;
        eng::Transform& bonusView = bonus.BonusView->transform();
        for (const char* name : {"Hint", "BonusLevelText/Ribbon"})
            if (eng::Transform* t = bonusView.Find(name)) overCoins.emplace_back(t->gameObject().GetComponent<eng::Graphic>());
        popups.bonus->gameObject().AddComponent<FadeUnder>().Over = overCoins;
    }

    BuildPools(s, popups);
    BuildEffects(s);
    {
        // The arm keeps clear of the magazine and the reload button, and is put away for the
        // menu, the end screen and the skin offer.
        std::vector<eng::Graphic*> keepClear;
        if (eng::Transform* plate = uiMgr.GameCanvas->transform().Find("Back"))
            keepClear.push_back(plate->gameObject().GetComponent<eng::Graphic>());
        if (eng::Button* b = gm.ReloadButton.get()) keepClear.push_back(b->gameObject().GetComponent<eng::Graphic>());
        const std::vector<eng::Canvas*> hiddenWith = {&menu, uiMgr.EndCanvas->gameObject().GetComponent<eng::Canvas>(),
                                                      rewards.RewardView.get()};
        if (ViewModelRig* rig =
                BuildViewModel(s, camera, player, *arm.elbowRotate, arm.elbow, arm.laser, hiddenWith, keepClear)) {
            auto& prompt = popups.game->gameObject().AddComponent<PromptAtDrawnGun>();
            prompt.Rig = rig;
            prompt.Gun = player.gun;
        }
    }

    gm.MainCamera = &camera;
    gm.Player = static_cast<game::Player*>(player.controller);
    gm.PPSEffects = &pps;
    gm.Enemy = enemy.controller;
    gm.Elbow = arm.elbow;
    gm.ElbowRotate = arm.elbowRotate;
    gm.LaserSight = arm.laser;
    gm.ShootSpots = {duelRows, bonusRows};
    gm.Armor = armor;
    gm.ExplodingBarrels = barrels;

    // The state machine last: it enters the menu before the first frame.
    s.CreateGameObject("StateMachine").AddComponent<game::StateMachine>();
}

}  // namespace content
