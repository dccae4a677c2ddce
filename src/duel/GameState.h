#pragma once
// The duel: aiming in slow motion, the player's fire and reload, the enemy's fire, disarming,
// barrels and the outcome. A plain object owned by the state machine; its enter and exit run
// on the state machine, everything else that spans frames on the game manager.
#include <cstdint>
#include <string_view>

#include "base/State.h"
#include "duel/ShotFx.h"
#include "fighters/Target.h"
#include "platform/object/Event.h"
#include "platform/physics/Physics.h"
#include "platform/sequence/Sequence.h"
#include "progression/DuelOutcome.h"

namespace eng {
class Collider;
class GameObject;
}  // namespace eng

namespace game {

class GameState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;

    // The zone a hit on the collider named `bodyPart` counts against.
    static Target SetTarget(std::string_view bodyPart);

    // Outcome of the most recent duel; outlives the scene reload.
    static inline bool Win = false;

    // The first death decides the duel: sets `Win` to `won` and returns true, unless this duel's
    // outcome is already decided (the end is asked for), in which case nothing changes. So a
    // bullet still in flight that kills the player after his killing shot cannot turn the win
    // into a loss, and the other way round.
    bool DecideOutcome(bool won);
    // The one end of a duel: the enemy's death by a shot or a barrel, the bonus level's last
    // shot and the player's death all come here. The first call decides the outcome and raises
    // `Ended` with it; later calls change nothing.
    void EndGame(bool won);
    // The player's fighter died: the aiming arm drops, and the duel is lost unless it is won
    // already.
    void PlayerDied();

    // Raised once per duel by its end, with the outcome: the state machine hands it to the end
    // state and changes to it.
    static inline eng::Event<DuelOutcome> Ended;
    // Raised for every shot fired, the player's and the enemy's, for the effects to show it.
    static inline eng::Event<const ShotFx&> Fired;

    static constexpr float kSlowMoScale = 0.25f;
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr int kMagazine = 6;
    // The words that float up from the gun on a tap with the magazine empty.
    static constexpr const char* kReloadPrompt = "RELOAD";
    // The shot, counted from 0, that empties the magazine.
    static constexpr int kLastShot = kMagazine - 1;
    // Every bullet reaches its aim point after 1/20 s of game time, whatever the distance.
    static constexpr float kBulletSpeedFactor = 20.f;

    // The aim ray of this frame and what it hit (empty when nothing).
    eng::Ray rayOrigin{};
    eng::RaycastHit hitInfo{};
    int32_t ShotsFired = 0;
    bool InSlowMo = false;
    bool Disarmed = false;
    bool AllowShoot = false;
    eng::SequenceHandle EnemyShooting{};

private:
    eng::Sequence PrepLevel();
    void EnableSlowMo();
    void DisableSloMo();
    void FillBulletUI(float delay);
    eng::Sequence FillBulletUIDelay(float delay);
    void UpdateBulletUI();

    void ShowReloadPrompt();
    void PlayerShoot();
    // The steps of one shot, in the order PlayerShoot takes them.
    void OfferReloadOnLastShot();
    void SpendBullet();
    eng::GameObject* FireBullet(eng::Vec3& velocity);
    void ShotFeedback(const eng::Vec3& velocity);
    void RaiseFired(const eng::Vec3& velocity) const;
    void HitBodyPart(const eng::Collider& part, eng::GameObject* bullet);
    void EndBonusLevelAfterLastMagazine();
    void ShowReloadButton();
    eng::Sequence Reload();

    eng::Sequence EnemyShots();
    void EnemyShoot();
    void Disarm();
    void ExplodeBarrel(eng::GameObject& barrel);

    // The reload that is running, so that a second press cannot start another.
    eng::SequenceHandle reloading_{};
    // This duel's outcome is decided and the end asked for.
    bool decided_ = false;
};

}  // namespace game
