#pragma once
// One of the two duelists: health, damage, skin, health display, ragdoll and gun. The enemy is
// a plain PlayerController; the player's own fighter is a Player.
#include <cstdint>
#include <vector>

#include "fighters/Target.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"

namespace eng {
class GameObject;
class Animator;
class ParticleSystem;
class Rigidbody;
class Transform;
}  // namespace eng

namespace game {

class AvatarUI;

class PlayerController : public eng::Component {
public:
    // Impulse on a hit body part (world axes); it only shows once the ragdoll is loose.
    static constexpr eng::Vec3 kHitImpulse{0.f, 50.f, 125.f};

    // Taken from this object before the first frame.
    eng::Ref<eng::Animator> Animator;
    // Set by the scene.
    eng::Ref<game::AvatarUI> AvatarUI;
    int32_t MaxHealth = 0;
    // May go below 0.
    int32_t Health = 0;
    int32_t Damage = 0;
    // The gun: a rigid body (kinematic while held) and a collider (a trigger while held).
    eng::Ref<eng::Transform> Weapon;
    eng::Ref<eng::Transform> RightHand;
    // Child i is skin i; all hidden in the scene.
    eng::Ref<eng::Transform> SkinParent;
    // The muzzle point; its first child carries the muzzle flash.
    eng::Ref<eng::Transform> ShootSpot;
    // Taken from the first child of ShootSpot before the first frame.
    eng::Ref<eng::ParticleSystem> MuzzleFlash;
    // The ragdoll's parts; entry 0 is the one an explosion pushes.
    std::vector<eng::Ref<eng::Rigidbody>> RagdollPart;

    // At creation the fighter takes its stats.
    void Awake() override;
    // The preparation before the first frame.
    void Start() override;

    // The enemy's stats come from the level catalogue.
    virtual void SetStats();
    virtual void TakeDamage(int32_t amount, Target target);
    bool IsDead() const { return Health <= 0; }

    // Animates the display after `damage` health was lost.
    void UpdateAvatar(int32_t damage);
    void ActivateSkin(int32_t id);
    void UnlockRagdoll();
    void DropGun();
    void AddForce(eng::Rigidbody* part);
    void Explode(eng::Vec3 pos);
    // Puts the gun back into the right hand (for the scene: an animation can call it).
    void ParentWeapon();

    // The health a hit of `amount` takes in `target`'s zone.
    static int32_t HealthLost(int32_t amount, Target target);

protected:
    virtual void Death();
    // The number and both bars show the current health at once.
    void SetAvatar();

    // Each damage number still up stays this far (the interface's units) above the next newer
    // one: hits that come close together stack upward instead of printing over each other,
    // the newest nearest the bar.
    static constexpr float kDamageTextStep = 42.f;

public:
    void LateUpdate() override;

private:
    void LockRagdoll();
    // The damage numbers that show, oldest first.
    std::vector<eng::Ref<eng::GameObject>> damageTexts_;
};

}  // namespace game
