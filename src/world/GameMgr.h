#pragma once
// Ties the duel to the scene: holds the scene references the duel code uses, loads the account
// when the scene is built, applies every change of the coin balance, computes what a duel pays
// and shows a level's armour pieces and barrels. The duel's timed sequences run on it, so they
// end with the scene.
#include <cstdint>
#include <optional>
#include <vector>

#include "account/ShootSpots.h"
#include "account/Variety.h"
#include "base/Singleton.h"
#include "fighters/FighterStats.h"
#include "platform/object/Ref.h"
#include "progression/DuelOutcome.h"

namespace eng {
class Camera;
class IKChain;
class LineRenderer;
class Button;
class Transform;
class GameObject;
}  // namespace eng

namespace game {

class Player;
class PlayerController;
class PPSEffects;
class Crosshair;

class GameMgr final : public Singleton<GameMgr> {
public:
    // Scene references, set by the scene content; game code never assigns them.
    eng::Ref<eng::Camera> MainCamera;
    eng::Ref<game::Player> Player;
    eng::Ref<game::PPSEffects> PPSEffects;
    eng::Ref<game::PlayerController> Enemy;
    eng::Ref<game::Crosshair> Crosshair;
    eng::Ref<eng::IKChain> Elbow;
    eng::Ref<eng::Transform> ElbowRotate;
    eng::Ref<eng::LineRenderer> LaserSight;
    // 0: the aim rows of a normal duel; 1: those of a bonus level.
    std::vector<game::ShootSpots> ShootSpots;
    // One child per shot of the magazine, each holding its bullet icon as first child.
    eng::Ref<eng::Transform> BulletContainer;
    eng::Ref<eng::Button> ReloadButton;
    // The enemy's armour pieces: 0 chest, 1 head, 2 and 3 legs.
    std::vector<eng::Ref<eng::GameObject>> Armor;
    // 0 right, 1 middle, 2 left.
    std::vector<eng::Ref<eng::GameObject>> ExplodingBarrels;

    // Every scene build starts from the saved account. Listens to the player's fighter for the
    // scene's answer to a hit (flash, shake), and to the bonus level's start, which takes the
    // enemy off the stage; the state machine hears of the fighter's death.
    void Awake() override;

    // Adds `amount` (negative to spend) to the balance, saves, and refreshes the coin display
    // (Coins::Add, raising Coins::Changed). No bounds: a purchase checks the balance first.
    void UpdateCurrency(int32_t amount);
    // The coins a duel pays (Coins::DuelPay), from AccountData.Level as it is at the call.
    int32_t GetEarnings(bool won) const;
    // The coins the duel of `outcome` pays, plus the bonus level's bottles: a win pays by the
    // level it opens, that is the duel's level + 1.
    int32_t GetEarnings(const DuelOutcome& outcome) const;
    // Shows the armour pieces and barrels the level calls for; never hides any.
    void SetVariety(const game::Variety& variety);
    // A level without a variety record shows nothing.
    void SetVariety(const std::optional<game::Variety>& variety);

    // The current health and damage of the player's fighter (`Player`). Without one (an error
    // of the scene set-up) the stats it would take from the bought upgrades.
    FighterStats PlayerStats() const;
};

}  // namespace game
