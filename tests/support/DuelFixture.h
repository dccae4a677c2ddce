#pragma once
// A small duel scene for tests: the two fighters with ragdoll colliders named after their
// bones, aim rows, a camera, armour, barrels, bottles, pools, the canvases and widgets the duel
// touches, and every manager it calls. Whole duels run headless on it with scripted taps.
//
//   DuelFixture::Load();                  // builds and wakes the scene "DuelFixture"
//   DuelFixture::StartDuel();             // what the menu's tap does
//   DuelFixture::RunUntilCanShoot();
//   DuelFixture::Tap();                   // a tap at the crosshair
#include <functional>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/sdk/Fakes.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game {
class GameState;
}

namespace duel_test {

struct DuelFixtureOptions {
    // The aim point every row of the normal aim set holds: an enemy bone ("Head", "Elbow_R",
    // ...), a barrel ("RightBarrel", "MiddleBarrel", "LeftBarrel") or "Miss" (open air).
    // Empty: the wandering rows (four rows over the enemy's body).
    std::string aimAt;
    // The account's level. Not 0 by default: the first level runs the tutorial, in which the
    // enemy never fires.
    int level = 1;
    // The authored levels up to `level` (the enemy).
    int enemyHealth = 100;
    int enemyDamage = 10;
    // Sound on, so that tests can hear what plays.
    bool sound = true;
    bool vibrate = true;
};

class DuelFixture {
public:
    static constexpr const char* kSceneName = "DuelFixture";
    // The bones whose colliders the enemy's ragdoll carries (the last one has no zone of its own).
    static const std::vector<std::string>& EnemyBones();

    // Engine reset, fake services, a fresh data directory; registers and loads the scene.
    static void Load(const DuelFixtureOptions& options = {});
    // Engine reset and services back (call in TearDown).
    static void Unload();
    static eng::sdk::FakeServices& Services();

    // Asks the state machine for the duel, as the menu's tap does.
    static void StartDuel();
    static game::GameState& Duel();
    // Runs frames until `done` holds; false if it still does not after `maxFrames`.
    static bool RunUntil(const std::function<bool()>& done, int maxFrames = 6000);
    static bool RunUntilCanShoot(int maxFrames = 600);
    // A tap at the crosshair's screen position; runs the frame it goes down in and the one it
    // comes up in.
    static void Tap();
    // A tap at the middle of the reload button.
    static void TapReloadButton();

    // Holds the crosshair on `target` (same names as DuelFixtureOptions::aimAt) from now on.
    static void PinAim(const std::string& target);
    // World centre of an aim target.
    static eng::Vec3 TargetPoint(const std::string& target);

    // Scene lookups.
    static eng::GameObject& Find(const std::string& path);
    // Names of the sounds played since the scene was loaded, in order.
    static std::vector<std::string> PlayedSounds();
    static int CountPlayed(const std::string& clip);
    // Active pooled pop-up texts showing `text`.
    static int ActivePopups(const std::string& text);
};

}  // namespace duel_test
