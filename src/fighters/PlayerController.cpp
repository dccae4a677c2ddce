/*
 * Carries a fighter from its stats through hits to its fall. Waking sets the stats and fills the
 * health display, and the first frame's preparation locks the ragdoll so that the animator can
 * pose the body. A hit is scaled by its zone, taken from the health, shown by tweens on the bars
 * and a floating number, and ends in death once the health is at or below zero. Stats and death
 * are virtual, so the player's fighter runs its own versions from the same path.
 */
#include "fighters/PlayerController.h"

#include <algorithm>
#include <string>

#include "base/SceneChildren.h"
#include "base/SceneNames.h"
#include "fighters/AvatarUI.h"
#include "platform/anim/Animator.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/LevelMgr.h"

namespace game {

namespace {

constexpr float kBarSeconds = 0.25f;
// As long as the front bar's own run, so the red bar starts to move just as the front bar arrives
// and finishes 0.75 s after the hit.
constexpr float kRedBarDelay = 0.25f;
constexpr float kRedBarSeconds = 0.5f;
constexpr float kCounterSeconds = 0.5f;
constexpr float kDamageTextRise = 35.f;
constexpr float kDamageTextRiseSeconds = 1.f;
// The fade starts at 0.5 s and takes 0.1 s, so a number is hidden after 0.6 s, before its
// one-second rise is over.
constexpr float kDamageTextFadeDelay = 0.5f;
constexpr float kDamageTextFadeSeconds = 0.1f;

// The image is handed to the tween as its target, the same object SetAvatar passes to KillAll to
// stop a running bar.
void TweenFill(eng::Image* image, float to, float duration, float delay) {
    if (image == nullptr) return;
    auto tween = eng::Tween::Float(
        image, [image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, to, duration);
    if (delay > 0.f) tween.SetDelay(delay);
}

}  // namespace

void PlayerController::Awake() {
    // Room for every copy the pool holds, made now and not during a duel.
    damageTexts_.reserve(16);
    // A virtual call: for the player's fighter it takes the stats from the bought upgrades instead
    // of the level.
    SetStats();
}

void PlayerController::Start() {
    Animator = gameObject().GetComponent<eng::Animator>();
    // Depends on ShootSpot being set by the scene; a missing flash is logged and the rest of the
    // preparation goes on.
    eng::Transform* flash = child::MuzzleFlash(ShootSpot.get());
    MuzzleFlash = flash != nullptr ? flash->gameObject().GetComponent<eng::ParticleSystem>() : nullptr;
    if (MuzzleFlash == nullptr) eng::Log::Error(gameObject().name() + ": no muzzle flash under the shoot spot");
    LockRagdoll();
}

void PlayerController::SetStats() {
    const Level level = LevelMgr::Instance()->GetLevel();
    // Must come from the same level record as the health and damage below, so look and strength
    // belong together.
    ActivateSkin(level.SkinId);
    MaxHealth = Health = level.Health;
    Damage = level.Damage;
    SetAvatar();
}

// A hit of 20 takes 40 from the head, 15 from a limb and 20 from the body or the weapon arm.
int32_t PlayerController::HealthLost(int32_t amount, Target target) {
    switch (target) {
        case Target::Head: return eng::R(2.0f * static_cast<float>(amount));
        case Target::Limbs: return eng::R(0.75f * static_cast<float>(amount));
        case Target::Body:
        case Target::Weapon: return amount;
    }
    // Not a zone of ours: counts as a limb, like every unnamed part.
    return eng::R(0.75f * static_cast<float>(amount));
}

void PlayerController::TakeDamage(int32_t amount, Target target) {
    const int32_t lost = HealthLost(amount, target);
    Health -= lost;
    // Called after the subtraction, because UpdateAvatar adds the loss back to Health to find
    // where the counter starts.
    UpdateAvatar(lost);
    // Every hit that leaves the fighter at or below 0 runs the death again.
    if (Health <= 0) Death();
}

void PlayerController::ActivateSkin(int32_t id) {
    eng::Transform* skin = child::Skin(SkinParent.get(), id);
    if (skin == nullptr) {
        eng::Log::Error(gameObject().name() + ": no skin " + std::to_string(id));
        return;
    }
    // Only switches the chosen skin on; a skin shown earlier is not hidden here.
    skin->gameObject().SetActive(true);
}

void PlayerController::SetAvatar() {
    game::AvatarUI* avatar = AvatarUI.get();
    if (avatar == nullptr) return;
    // A display reset (a purchase refills health) must not be overwritten by a running animation.
    if (eng::Text* text = avatar->HealthText.get()) {
        eng::Tween::KillAll(text);
        text->text = std::to_string(Health);
    }
    for (eng::Image* fill : {avatar->HealthFill.get(), avatar->RedHealthFill.get()}) {
        if (fill == nullptr) continue;
        eng::Tween::KillAll(fill);
        // Full is right because both versions of SetStats set Health to MaxHealth just before
        // calling SetAvatar.
        fill->SetFillAmount(1.f);
    }
}

void PlayerController::UpdateAvatar(int32_t damage) {
    game::AvatarUI* avatar = AvatarUI.get();
    if (avatar == nullptr) return;
    const int32_t top = std::max(MaxHealth, 0);
    // Start and end of the counter are kept within 0 and the maximum. With a maximum of 60, a hit
    // of 40 that leaves Health at -10 counts from 30 down to 0, while the floating number still
    // reads -40.
    const int32_t from = std::clamp(damage + Health, 0, top);
    const int32_t to = std::clamp(Health, 0, top);
    // Without a maximum there is nothing to show a share of.
    const float f = MaxHealth > 0 ? static_cast<float>(Health) / static_cast<float>(MaxHealth) : 0.f;

    TweenFill(avatar->HealthFill.get(), f, kBarSeconds, 0.f);
    TweenFill(avatar->RedHealthFill.get(), f, kRedBarSeconds, kRedBarDelay);

    eng::Text* healthText = avatar->HealthText.get();
    if (healthText == nullptr) return;
    eng::Tween::Int(
        healthText, [from] { return from; }, [healthText](int v) { healthText->text = std::to_string(v); }, to, kCounterSeconds);

    ObjectPooler* pool = ObjectPooler::Instance();
    eng::GameObject* copy =
        pool != nullptr ? pool->SpawnFromPool(Tag(PoolTag::DamageText), transform().position(), eng::Quat(1.f, 0.f, 0.f, 0.f))
                        : nullptr;
    eng::Text* label = copy != nullptr ? copy->GetComponent<eng::Text>() : nullptr;
    // Without a pool or a text on the copy the bars and the counter still animate; only the
    // floating number is left out.
    if (label == nullptr) return;
    label->alignment = healthText->alignment;
    eng::Transform* t = &copy->transform();
    // Has to precede the rise tween, which works out its end height from the local position set
    // here.
    t->SetPosition(healthText->transform().position());
    // The pool hands its copies out in rotation: one still listed is shown anew.
    std::erase_if(damageTexts_, [copy](const eng::Ref<eng::GameObject>& r) { return r.get() == copy; });
    // Appending keeps the list ordered from oldest to newest, which LateUpdate relies on to know
    // which number to push up.
    damageTexts_.emplace_back(copy);
    label->text = "-" + std::to_string(damage);
    eng::Tween::Float(
        t, [t] { return t->localPosition().y; },
        [t](float y) {
            eng::Vec3 p = t->localPosition();
            p.y = y;
            t->SetLocalPosition(p);
        },
        t->localPosition().y + kDamageTextRise, kDamageTextRiseSeconds);
    // Hiding the copy at the end is also what makes LateUpdate drop it from the list.
    eng::Tween::Float(
        label, [label] { return label->color.a; }, [label](float a) { label->color.a = a; }, 0.f, kDamageTextFadeSeconds)
        .SetDelay(kDamageTextFadeDelay)
        .OnComplete([copy] { copy->SetActive(false); });
}

// The older numbers make way for the newer one under them; both keep rising.
void PlayerController::LateUpdate() {
    if (damageTexts_.empty()) return;
    // Copies that were destroyed or have faded out leave first, so the loop below can use each
    // entry without a check and no gap is kept for a hidden number.
    std::erase_if(damageTexts_, [](const eng::Ref<eng::GameObject>& r) { return r.get() == nullptr || !r->activeSelf(); });
    // Runs from the newest pair to the oldest, so that a push carries on up the stack. Heights of
    // 20, 10 and 0, oldest first, become 84, 42 and 0. The loop stops before index 0, which has
    // nothing older above it.
    for (std::size_t i = damageTexts_.size(); i-- > 1;) {
        const float floor = damageTexts_[i]->transform().localPosition().y + kDamageTextStep;
        eng::Transform& older = damageTexts_[i - 1]->transform();
        eng::Vec3 p = older.localPosition();
        if (p.y < floor) {
            p.y = floor;
            older.SetLocalPosition(p);
        }
    }
}

// The player's fighter overrides this and repeats both steps itself without calling it, so a step
// added here does not reach the player.
void PlayerController::Death() {
    DropGun();
    UnlockRagdoll();
}

// Kinematic parts are not moved by forces, which leaves the pose to the animator. The tag marks
// each part as a body part from the start of the fight.
void PlayerController::LockRagdoll() {
    for (const auto& part : RagdollPart) {
        eng::Rigidbody* body = part.get();
        if (body == nullptr) continue;
        body->SetIsKinematic(true);
        body->gameObject().SetTag(tags::kBodyPart);
    }
}

void PlayerController::UnlockRagdoll() {
    // Switched off before the parts come loose, so that animation and physics do not both move the
    // same bones.
    if (eng::Animator* animator = Animator.get()) animator->SetEnabled(false);
    for (const auto& part : RagdollPart) {
        if (eng::Rigidbody* body = part.get()) body->SetIsKinematic(false);
    }
}

void PlayerController::DropGun() {
    eng::Transform* weapon = Weapon.get();
    if (weapon == nullptr) return;
    // Detached so that the gun falls by itself instead of following the hand. Dropping it a second
    // time sets the same states again.
    weapon->SetParent(nullptr, true);
    if (auto* body = weapon->gameObject().GetComponent<eng::Rigidbody>()) body->SetIsKinematic(false);
    // A trigger would pass through the scenery; as a solid collider the gun can come to rest on
    // it.
    if (auto* collider = weapon->gameObject().GetComponent<eng::Collider>()) collider->SetIsTrigger(false);
}

void PlayerController::AddForce(eng::Rigidbody* part) {
    if (part == nullptr) return;
    part->AddForce(kHitImpulse, eng::ForceMode::Impulse);
}

// Pushes the fighter away from the blast at pos. The sideways push grows with the distance, since
// the offset is not normalized: 2 units along x with a factor of 110 gives 220. The upward push is
// drawn separately and ignores any difference in height.
void PlayerController::Explode(eng::Vec3 pos) {
    const eng::Vec3 d = transform().position() - pos;
    const int a = eng::Random::Range(100, 125);
    const int b = eng::Random::Range(125, 250);
    const int c = eng::Random::Range(100, 125);
    eng::Rigidbody* body = RagdollPart.empty() ? nullptr : RagdollPart[0].get();
    if (body == nullptr) {
        eng::Log::Error(gameObject().name() + ": no ragdoll part for the explosion");
        return;
    }
    body->AddForce({d.x * static_cast<float>(a), static_cast<float>(b), d.z * static_cast<float>(c)}, eng::ForceMode::Impulse);
}

// Restores only the parent and the pose; the body and collider settings that DropGun changed stay
// as they are.
void PlayerController::ParentWeapon() {
    eng::Transform* weapon = Weapon.get();
    eng::Transform* hand = RightHand.get();
    if (weapon == nullptr || hand == nullptr) return;
    weapon->SetParent(hand);
    weapon->SetPosition(hand->position());
    weapon->SetRotation(hand->rotation());
}

}  // namespace game
