/*
 * Resolves a bullet's impact by the tag of what it struck: armour and bottles get a sound, a Hit
 * call and a pooled effect, a body part gets blood, and anything else just stops the bullet. Each
 * path ends the flight through Land. EnemyBullet runs this first and then adds the damage.
 */
#include "duel/Bullet.h"

#include "base/SceneNames.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "fighters/AudioMgr.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "pool/ObjectPooler.h"

namespace game {

namespace {

// Effects face back towards the shooter.
const eng::Quat kTurned = eng::EulerDegrees(0.f, 180.f, 0.f);

// A collision can arrive without contacts; the effect then appears at the bullet's own position.
eng::Vec3 ContactPoint(const eng::Collision& col, const eng::Transform& fallback) {
    return col.contactCount > 0 ? col.GetContact(0).point : fallback.position();
}

void SpawnEffect(PoolTag effect, const eng::Vec3& at) {
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->SpawnFromPool(Tag(effect), at, kTurned);
}

void Play(Sounds sound) {
    if (AudioMgr* audio = AudioMgr::Instance()) audio->PlayOneShot(sound);
}

}  // namespace

void Bullet::Land() {
    if (auto* collider = gameObject().GetComponent<eng::Collider>()) collider->SetEnabled(false);
    gameObject().SetActive(false);
}

void Bullet::OnImpact(const eng::Collision& col) {
    eng::GameObject* struck = col.gameObject.get();
    if (struck == nullptr) {
        Land();
        return;
    }
    const eng::Vec3 point = ContactPoint(col, transform());
    if (struck->CompareTag(tags::kArmor)) {
        Play(Sounds::MetalHit);
        // Tag and component are checked apart: an object tagged as armour but lacking the
        // component still rings and sparks.
        if (auto* armor = struck->GetComponent<Armor>()) armor->Hit();
        Land();
        SpawnEffect(PoolTag::MetalHit, point);
    } else if (struck->CompareTag(tags::kBottle)) {
        Play(Sounds::GlassBreak);
        if (auto* bottle = struck->GetComponent<Bottle>()) bottle->Hit();
        Land();
        SpawnEffect(PoolTag::LiquidExplode, point);
    } else if (struck->CompareTag(tags::kBodyPart)) {
        SpawnEffect(PoolTag::Blood, point);
        Land();
    } else {
        Land();
    }
}

}  // namespace game
