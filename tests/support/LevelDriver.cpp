/*
 * Plays the level scene from a test by scripting taps and stepping frames until the state machine,
 * a canvas or a flag reads as wanted. LoadLevel comes first and ends in the menu, then one of the
 * tap-to-start helpers brings the duel in which PinOn, Fire, Reload and WinWithAHeadshot work.
 * They share no state of their own and reach the scene through the managers' instances. An ASSERT
 * ends only the helper it stands in, so a test that must stop there has to check
 * HasFatalFailure().
 */
#include "support/LevelDriver.h"

#include <gtest/gtest.h>

#include <vector>

#include "account/AccountMgr.h"
#include "account/ShootSpots.h"
#include "content/Scenes.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "ui/LevelLoader.h"
#include "world/GameMgr.h"

namespace level_test {

using eng::Engine;
using eng::Vec3;

// Depth first, a parent before its children, so of several objects with the same name the first in
// child order wins. The root itself can match, and nullptr means that no object has the name.
eng::Transform* FindDeep(eng::Transform& root, const std::string& name) {
    if (root.gameObject().name() == name) return &root;
    for (eng::Transform* child : root.children()) {
        if (eng::Transform* t = FindDeep(*child, name)) return t;
    }
    return nullptr;
}

game::StateMachine& Machine() { return *game::StateMachine::Instance(); }

bool In(game::State* state) { return Machine().CurrentState == state && !Machine().InTransition; }

bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Checked before the step, so a condition that already holds costs no frame.
        if (done()) return true;
        Engine::Step();
    }
    // The last step may have brought the condition about, so it is looked at once more.
    return done();
}

void SaveAccount(int level, int currency, int rewardLevel, int healthLevel, int damageLevel) {
    auto& a = game::AccountMgr::AccountData;
    // Starts from a blank record, so that fields not named below keep nothing of an earlier
    // account.
    a = game::AccountData{};
    a.Upgrades[game::UpgradeType::Health] = healthLevel;
    a.Upgrades[game::UpgradeType::Damage] = damageLevel;
    a.Level = level;
    a.Currency = currency;
    a.RewardLevel = rewardLevel;
    a.Sound = true;
    game::AccountMgr::Save();
}

void WaitForCover() {
    ASSERT_TRUE(RunUntil([] { return !game::LevelLoader::Instance()->LoadingCanvas->enabled(); }, 120));
}

void LoadLevel() {
    eng::SceneManager::LoadScene(content::kLevelScene);
    ASSERT_TRUE(RunUntil([] { return In(Machine().MenuState.get()); }, 120));
    // The menu can be current while the cover is still up, and a tap made then would land on the
    // cover.
    WaitForCover();
}

void TapToStart() {
    // A fixed point, good only where the screen's size leaves it free of interface;
    // TapToStartOnOpenStreet searches for one instead.
    eng::Input::ScriptTap(270.f, 650.f);
    ASSERT_TRUE(RunUntil([] { return In(Machine().GameState.get()) && Machine().GameState->AllowShoot; }, 600));
}

void TapToStartOnOpenStreet() {
    eng::EventSystem* events = eng::EventSystem::current();
    ASSERT_NE(events, nullptr);
    eng::PointerEventData data(events);
    std::vector<eng::RaycastResult> hits;
    // Shares of the screen's height: at 1000 pixels the tries are 550, 600, 500, 650 and 450. A
    // point with anything under it is passed over, and the failure below is reached only when all
    // five are covered.
    for (float fy : {0.55f, 0.6f, 0.5f, 0.65f, 0.45f}) {
        data.position = eng::Vec2(eng::Screen::width * 0.5f, eng::Screen::height * fy);
        events->RaycastAll(data, hits);
        if (!hits.empty()) continue;
        eng::Input::ScriptTap(data.position.x, data.position.y);
        ASSERT_TRUE(RunUntil([] { return In(Machine().GameState.get()) && Machine().GameState->AllowShoot; }, 600));
        return;
    }
    FAIL() << "no open street to tap on";
}

void WinWithAHeadshot() {
    game::GameMgr& gm = *game::GameMgr::Instance();
    Engine::RunFrames(75);
    gm.Enemy->Health = 1;
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    // Pins before the tap, because the tap goes wherever the crosshair stands at that moment.
    PinOn(*head);
    TapAt(gm.Crosshair->position());
    ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
}

void TapAt(Vec3 p) {
    eng::Input::ScriptTap(p.x, p.y);
    Engine::RunFrames(2);
}

eng::Rect RectOf(const eng::GameObject& element) {
    const eng::Graphic* g = element.GetComponent<eng::Graphic>();
    return g != nullptr ? g->screenRect() : eng::Rect{};
}

void Press(eng::Button& button) {
    const eng::Rect r = RectOf(button.gameObject());
    // An element without a graphic gives an empty rectangle; without this check the tap would miss
    // the button and the test would fail later, far from the cause.
    ASSERT_GT(r.width, 0.f) << button.gameObject().name() << " has no place on screen";
    TapAt(Vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.f));
}

void PinOn(eng::Transform& target, float lift) {
    game::GameMgr* gm = game::GameMgr::Instance();
    eng::Scene& scene = *eng::SceneManager::ActiveScene();
    const eng::Collider* collider = target.gameObject().GetComponent<eng::Collider>();
    // In the target's own space; without a collider the target's origin stands in.
    Vec3 middle = collider != nullptr ? collider->center() : Vec3(0.f);
    // The lift is along the world's up axis, so the point goes to world space, is raised there and
    // comes back. Added to the local point directly, it would turn and scale with the bone.
    if (lift != 0.f) middle = target.InverseTransformPoint(target.TransformPoint(middle) + Vec3(0.f, lift, 0.f));
    // As many rows as a duel has, so that the crosshair's rising floor finds the point.
    game::ShootSpots spots;
    for (int r = 0; r < 6; ++r) {
        // A child of the target, so the point travels with it as it moves.
        eng::GameObject& row = scene.CreateGameObject("PinnedRow", &target);
        scene.CreateGameObject("PinnedPoint", &row.transform()).transform().SetLocalPosition(middle);
        spots.ShootRows.push_back(&row.transform());
    }
    gm->Crosshair->SetShootSpots(spots);
    const Vec3 screen = gm->MainCamera->WorldToScreenPoint(target.TransformPoint(middle));
    gm->Crosshair->NewPosition = screen;
    // Sets the drawn crosshair to the same point as NewPosition, so that it need not travel there
    // from its old place.
    gm->Crosshair->CrosshairImage->transform().SetPosition(screen);
    Engine::RunFrames(3);
}

void Fire() {
    TapAt(game::GameMgr::Instance()->Crosshair->position());
    Engine::RunFrames(8);
}

void Reload() {
    game::GameMgr* gm = game::GameMgr::Instance();
    ASSERT_TRUE(RunUntil([gm] { return gm->ReloadButton->gameObject().activeInHierarchy(); }, 120));
    Engine::RunFrames(30);
    Press(*gm->ReloadButton);
    // Both are awaited, so that a following Fire meets a full magazine and a duel that takes
    // shots.
    ASSERT_TRUE(RunUntil([] { return Machine().GameState->ShotsFired == 0 && Machine().GameState->AllowShoot; }, 300));
}

}  // namespace level_test
