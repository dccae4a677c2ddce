#include "duel/GameState.h"

#include <string>

#include "account/AccountMgr.h"
#include "base/SceneChildren.h"
#include "base/SceneNames.h"
#include "duel/Bullet.h"
#include "duel/Crosshair.h"
#include "duel/EnemyBullet.h"
#include "fighters/AudioMgr.h"
#include "fighters/PPSEffects.h"
#include "fighters/Player.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/camera/Camera.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITween.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/DuelOutcome.h"
#include "services/SdkMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace game {

namespace {

constexpr eng::Quat kNoRotation{1.f, 0.f, 0.f, 0.f};

// Null when the canvas or its group is missing; the callers then skip the fade.
eng::CanvasGroup* GameCanvasGroup() {
    eng::Canvas* canvas = UIMgr::Instance()->GameCanvas.get();
    return canvas != nullptr ? canvas->gameObject().GetComponent<eng::CanvasGroup>() : nullptr;
}

// Points `t` along `direction` (left as it is for a zero direction).
void LookAlong(eng::Transform& t, const eng::Vec3& direction) {
    if (glm::length(direction) > 0.f) t.LookAt(t.position() + direction);
}

void Play(eng::Animator* animator, std::string_view state) {
    if (animator != nullptr) animator->Play(state);
}

void LogEvent(const AnalyticsEvent& event) {
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->LogEvent(event);
}

// Launches a pooled bullet from `muzzle` at `aim`; returns its velocity.
eng::Vec3 Launch(eng::GameObject& bullet, const eng::Vec3& muzzle, const eng::Vec3& aim) {
    // Land switched the collider off at this copy's last impact. Left off, the reused bullet would
    // pass through everything.
    if (auto* collider = bullet.GetComponent<eng::Collider>()) collider->SetEnabled(true);
    // The whole offset is scaled, not just its direction: an aim point twice as far away gives
    // twice the speed, so the flight takes equally long if nothing slows the bullet.
    const eng::Vec3 velocity = (aim - muzzle) * GameState::kBulletSpeedFactor;
    if (auto* body = bullet.GetComponent<eng::Rigidbody>()) body->SetVelocity(velocity);
    LookAlong(bullet.transform(), velocity);
    return velocity;
}

void FlashMuzzle(PlayerController& fighter, const eng::Vec3& velocity) {
    if (eng::ParticleSystem* flash = fighter.MuzzleFlash.get()) {
        flash->Play();
        LookAlong(flash->transform(), velocity);
    }
}

}  // namespace

// ---- Set-up and slow motion ----

eng::Sequence GameState::EnterState() {
    ShotsFired = 0;
    eng::Canvas* canvas = UIMgr::Instance()->GameCanvas.get();
    canvas->SetEnabled(true);
    if (eng::CanvasGroup* group = GameCanvasGroup()) {
        group->alpha = 0.f;
        eng::TweenFade(*group, 1.f, 0.15f);
    }
    GameMgr* gm = GameMgr::Instance();
    // Aim set 0 belongs to normal levels, set 1 to bonus levels.
    const size_t set = BonusLevelMgr::BonusLevel ? 1 : 0;
    if (set < gm->ShootSpots.size()) {
        gm->Crosshair->SetShootSpots(gm->ShootSpots[set]);
    } else {
        eng::Log::Error("[GameState] Aim position set " + std::to_string(set) + " is missing.");
    }
    co_await eng::Wait(0.15f);
    GameMgr* mgr = GameMgr::Instance();
    // Started without being awaited, so this sequence ends here and the state machine begins
    // calling Update while the level is still being prepared. Until PrepLevel sets AllowShoot, it
    // has not yet opened the player's fire.
    mgr->StartSequence(PrepLevel());
}

eng::Sequence GameState::PrepLevel() {
    {
        // The block ends before the wait, so no manager pointer is carried across it; the manager
        // is asked for afresh afterwards.
        GameMgr* gm = GameMgr::Instance();
        Play(gm->Player->Animator.get(), states::kDraw);
        if (!BonusLevelMgr::BonusLevel) Play(gm->Enemy->Animator.get(), states::kDraw);
        TutorialMgr::Instance()->ChangeStep(1);
        FillBulletUI(0.025f);
    }
    co_await eng::Wait(0.4f);
    {
        EnableSlowMo();
        GameMgr* gm = GameMgr::Instance();
        gm->Elbow->SetEnabled(true);
        gm->Crosshair->Show();
        // Nobody shoots back in a bonus level or during the tutorial. The handle is kept so that
        // Disarm and EndGame can stop the fire in the middle of a wait.
        if (!BonusLevelMgr::BonusLevel && !TutorialMgr::TutorialActive) EnemyShooting = gm->StartSequence(EnemyShots());
    }
    // Waits count scaled time, so under slow motion this one lasts 0.015 / kSlowMoScale real
    // seconds.
    co_await eng::Wait(0.015f);
    GameMgr::Instance()->LaserSight->SetEnabled(true);
    LogEvent(Analytics::LevelStarted(AccountMgr::AccountData.Level));
    AllowShoot = true;
}

eng::Sequence GameState::ExitState() {
    // Normal time has to return before the waits below, or slow motion would stretch them.
    DisableSloMo();
    GameMgr::Instance()->ReloadButton->gameObject().SetActive(false);
    co_await eng::Wait(1.f);
    // DisableSloMo writes fixed values, so calling it again after a wait restores normal time
    // whatever state it finds.
    DisableSloMo();
    if (eng::CanvasGroup* group = GameCanvasGroup()) eng::TweenFade(*group, 0.f, 0.15f);
    co_await eng::Wait(0.15f);
    UIMgr::Instance()->GameCanvas->SetEnabled(false);
    DisableSloMo();
}

void GameState::EnableSlowMo() {
    GameMgr::Instance()->PPSEffects->ToggleGreyscale(true);
    InSlowMo = true;
    eng::Time::timeScale = kSlowMoScale;
    // The physics step shrinks with the time scale, which keeps the number of steps per real
    // second unchanged. If the scale were 0.2 and the step 0.02 s, physics would advance 0.004 s
    // at a time, still 50 times a real second.
    eng::Time::fixedDeltaTime = eng::Time::timeScale * kPhysicsStep;
}

void GameState::DisableSloMo() {
    InSlowMo = false;
    eng::Time::timeScale = 1.f;
    eng::Time::fixedDeltaTime = kPhysicsStep;
    GameMgr* gm = GameMgr::Instance();
    gm->PPSEffects->ToggleGreyscale(false);
    // Hidden, but it keeps wandering and aiming.
    if (eng::Image* image = gm->Crosshair->CrosshairImage.get()) image->SetEnabled(false);
    gm->LaserSight->SetEnabled(false);
}

// ---- Bullet counter ----

void GameState::FillBulletUI(float delay) { GameMgr::Instance()->StartSequence(FillBulletUIDelay(delay)); }

eng::Sequence GameState::FillBulletUIDelay(float delay) {
    // The manager and the child count are read again on each pass, because a wait lies between
    // passes.
    for (int i = 0; i < GameMgr::Instance()->BulletContainer->childCount(); ++i) {
        eng::Transform* slot = child::BulletSlot(GameMgr::Instance()->BulletContainer.get(), i);
        eng::Transform* icon = child::BulletIcon(slot);
        if (icon == nullptr) {
            eng::Log::Error("[GameState] Bullet slot " + std::to_string(i) + " has no icon.");
            co_return;
        }
        icon->gameObject().SetActive(true);
        eng::TweenScale(*icon, 1.f, 0.1f);
        // Reload passes 0.1 and gets a click for each bullet; PrepLevel passes 0.025 and fills the
        // counter silently.
        if (delay >= 0.1f) AudioMgr::Instance()->PlayOneShot(Sounds::Reload);
        co_await eng::Wait(delay);
    }
}

void GameState::UpdateBulletUI() {
    eng::Transform* container = GameMgr::Instance()->BulletContainer.get();
    // ShotsFired serves as the zero-based slot index, so this has to run before the count goes up:
    // the third shot finds 2 and clears slot 2.
    eng::Transform* icon = child::BulletIcon(child::BulletSlot(container, ShotsFired));
    if (icon == nullptr) {
        eng::Log::Error("[GameState] The bullet counter has no icon for shot " + std::to_string(ShotsFired + 1) + ".");
        return;
    }
    eng::TweenScale(*icon, 0.f, 0.1f).OnComplete([icon] { icon->gameObject().SetActive(false); });
}

// ---- Aim and the player's fire ----

void GameState::Update() {
    GameMgr* gm = GameMgr::Instance();
    const eng::Vec3 screen = gm->Crosshair->position();
    rayOrigin = gm->MainCamera->ScreenPointToRay(screen);
    const eng::Vec3 aim = gm->MainCamera->ScreenToWorldPoint(screen);
    gm->ElbowRotate->LookAt(aim, eng::Vec3(0.f, 1.f, 0.f));

    // Cleared each frame, so that after a miss PlayerShoot cannot find the collider of an earlier
    // frame.
    hitInfo = eng::RaycastHit{};
    const bool hit = eng::Physics::Raycast(rayOrigin, hitInfo);
    const eng::Collider* collider = hit ? hitInfo.collider.get() : nullptr;
    const bool onTarget = collider != nullptr && (collider->gameObject().CompareTag(tags::kBodyPart) ||
                                                  collider->gameObject().CompareTag(tags::kBarrel));
    gm->Crosshair->SetCrosshairColor(onTarget ? eng::Color(1.f, 0.f, 0.f, 1.f) : eng::Color(1.f, 1.f, 1.f, 1.f));

    if (!eng::Input::GetMouseButtonDown(0)) return;
    // Tested before the shot, so the tap that empties the magazine brings no prompt; only later
    // taps do. AllowShoot is a separate test, since it already goes false with the last shot.
    if (ShotsFired >= kMagazine) ShowReloadPrompt();
    if (AllowShoot) PlayerShoot();
}

void GameState::ShowReloadPrompt() {
    GameMgr* gm = GameMgr::Instance();
    eng::GameObject* prompt = ObjectPooler::Instance()->SpawnFromPool(Tag(PoolTag::HeadshotText), eng::Vec3(0.f), kNoRotation);
    if (prompt == nullptr) return;
    eng::Text* label = prompt->GetComponent<eng::Text>();
    eng::Transform& t = prompt->transform();
    t.SetPosition(gm->MainCamera->WorldToScreenPoint(gm->Player->Weapon->position()));
    if (label == nullptr) return;
    label->text = kReloadPrompt;
    eng::TweenLocalMoveY(t, t.localPosition().y + 35.f, 1.f);
    eng::TweenFade(*label, 0.f, 0.1f).SetDelay(0.5f).OnComplete([prompt] { prompt->SetActive(false); });
}

// One tap's shot. The aim ray was cast earlier in this frame (Update); what it met takes the hit,
// while the bullet that flies only splashes blood and breaks armour and bottles.
void GameState::PlayerShoot() {
    OfferReloadOnLastShot();
    SpendBullet();
    eng::Vec3 velocity;
    eng::GameObject* bullet = FireBullet(velocity);
    ShotFeedback(velocity);
    RaiseFired(velocity);
    // One collider carries one tag, so at most one of the two acts.
    if (eng::Collider* collider = hitInfo.collider.get()) {
        if (collider->gameObject().CompareTag(tags::kBarrel)) ExplodeBarrel(collider->gameObject());
        if (collider->gameObject().CompareTag(tags::kBodyPart)) HitBodyPart(*collider, bullet);
    }
    EndBonusLevelAfterLastMagazine();
}

// The magazine's last shot still fires; the reload button comes up with it.
void GameState::OfferReloadOnLastShot() {
    GameMgr* gm = GameMgr::Instance();
    // If kLastShot were 5, the first five shots would return here with counts 0 to 4 and the sixth
    // would go on.
    if (ShotsFired < kLastShot || gm->Enemy->IsDead()) return;
    // Blocks further taps until Reload sets it again; the current shot has already passed the
    // check in Update.
    AllowShoot = false;
    ShowReloadButton();
    // No reload is left on the last bonus magazine, so the button just shown is hidden again.
    if (BonusLevelMgr::BonusLevel && BonusLevelMgr::Instance()->Reloaded >= BonusLevelMgr::kReloads) {
        gm->ReloadButton->gameObject().SetActive(false);
    }
}

// This shot's icon goes, the count goes up, and the crosshair holds still for a moment.
void GameState::SpendBullet() {
    TutorialMgr::Instance()->ChangeStep(2);
    UpdateBulletUI();
    ShotsFired += 1;
    GameMgr::Instance()->Crosshair->PauseCrosshair();
}

// A pooled bullet from the player's muzzle towards the point under the crosshair; null when the
// pool has none, and the velocity is still the one it would have had.
eng::GameObject* GameState::FireBullet(eng::Vec3& velocity) {
    GameMgr* gm = GameMgr::Instance();
    const eng::Vec3 aim = gm->MainCamera->ScreenToWorldPoint(gm->Crosshair->position());
    const eng::Vec3 muzzle = gm->Player->ShootSpot->position();
    eng::GameObject* bullet = ObjectPooler::Instance()->SpawnFromPool(Tag(PoolTag::Bullet), muzzle, kNoRotation);
    velocity = (aim - muzzle) * kBulletSpeedFactor;
    if (bullet != nullptr && bullet->GetComponent<Bullet>() != nullptr) velocity = Launch(*bullet, muzzle, aim);
    return bullet;
}

// The gun's kick, flash and sound; the magazine's first shot also ends the slow motion.
void GameState::ShotFeedback(const eng::Vec3& velocity) {
    GameMgr* gm = GameMgr::Instance();
    Play(gm->Player->Animator.get(), states::kShoot);
    FlashMuzzle(*gm->Player, velocity);
    AudioMgr::Instance()->PlayOneShot(Sounds::GunShot);
    if (InSlowMo) DisableSloMo();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->HapticVibrate(eng::sdk::HapticKind::LightImpact);
}

// What the effects need of this shot: from the muzzle to what the aim ray met.
void GameState::RaiseFired(const eng::Vec3& velocity) const {
    ShotFx shot;
    shot.player = true;
    shot.muzzle = GameMgr::Instance()->Player->ShootSpot->position();
    shot.velocity = velocity;
    shot.end = shot.muzzle + velocity;  // a second of flight: far past anything
    if (const eng::Collider* collider = hitInfo.collider.get()) {
        const eng::GameObject& struck = collider->gameObject();
        shot.end = hitInfo.point;
        shot.strike = ShotStrike::Scenery;
        if (struck.CompareTag(tags::kBarrel)) shot.strike = ShotStrike::Barrel;
        if (struck.CompareTag(tags::kArmor)) shot.strike = ShotStrike::Armor;
        if (struck.CompareTag(tags::kBottle)) shot.strike = ShotStrike::Bottle;
        if (struck.CompareTag(tags::kBodyPart))
            shot.strike = SetTarget(struck.name()) == Target::Head ? ShotStrike::Head : ShotStrike::Body;
    }
    Fired.Raise(shot);
}

// The enemy takes the shot in the zone of the body part the ray met; a fatal one wins the duel.
void GameState::HitBodyPart(const eng::Collider& part, eng::GameObject* bullet) {
    // The tag only said that this is a body part; the collider object's name tells which one.
    const Target target = SetTarget(part.gameObject().name());
    if (target == Target::Head) {
        AudioMgr::Instance()->PlayOneShot(Sounds::Headshot);
        UIMgr::Instance()->ShowHeadshot();
    }
    // The flag lets only the first hit on the gun arm disarm him; later ones still deal their
    // damage below.
    if (target == Target::Weapon && !Disarmed) Disarm();
    GameMgr* gm = GameMgr::Instance();
    gm->Enemy->TakeDamage(gm->Player->Damage, target);
    gm->Enemy->AddForce(hitInfo.rigidbody.get());
    if (!gm->Enemy->IsDead()) return;
    // Blood is spawned at the ray's hit point right away, so the bullet is taken out before its
    // own impact can add a second splash.
    if (bullet != nullptr) bullet->SetActive(false);
    ObjectPooler::Instance()->SpawnFromPool(Tag(PoolTag::Blood), hitInfo.point, eng::EulerDegrees(0.f, 180.f, 0.f));
    EndGame(true);
}

// A bonus level ends with the last shot of its last magazine, as a win.
void GameState::EndBonusLevelAfterLastMagazine() {
    // All three must hold: a bonus level, its reloads used up, and the current magazine empty.
    if (!BonusLevelMgr::BonusLevel || BonusLevelMgr::Instance()->Reloaded < BonusLevelMgr::kReloads || ShotsFired < kMagazine) {
        return;
    }
    LogEvent(Analytics::CompletedBonusLevel(AccountMgr::AccountData.Level));
    EndGame(true);
}

// Names are matched exactly. The right elbow counts as the weapon while the left one is a limb,
// and the neck is a limb too, not part of the head.
Target GameState::SetTarget(std::string_view bodyPart) {
    if (bodyPart == bones::kHead) return Target::Head;
    if (bodyPart == bones::kSpine || bodyPart == bones::kHips) return Target::Body;
    if (bodyPart == bones::kElbowR) return Target::Weapon;
    // The other arm and leg bones, and anything unnamed here.
    return Target::Limbs;
}

void GameState::ShowReloadButton() {
    eng::Button* button = GameMgr::Instance()->ReloadButton.get();
    // The button is set up anew for each magazine; without this the listeners of earlier ones
    // would pile up.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this] {
        // One reload at a time, even if the button is still under the finger.
        if (eng::SequenceRunner::IsRunning(reloading_)) return;
        reloading_ = GameMgr::Instance()->StartSequence(Reload());
    });
    button->gameObject().SetActive(true);
    Play(button->gameObject().GetComponent<eng::Animator>(), states::kShow);
}

eng::Sequence GameState::Reload() {
    LogEvent(Analytics::Reloaded());
    Play(GameMgr::Instance()->ReloadButton->gameObject().GetComponent<eng::Animator>(), states::kHide);
    FillBulletUI(0.1f);
    if (BonusLevelMgr::BonusLevel) BonusLevelMgr::Instance()->UpdateReloadContainer();
    // The two waits add up to 1.2 s, during which AllowShoot is still false and the enemy may go
    // on firing.
    co_await eng::Wait(0.7f);
    AudioMgr::Instance()->PlayOneShot(Sounds::Spin);
    co_await eng::Wait(0.5f);
    GameMgr* gm = GameMgr::Instance();
    // The player can be killed during the waits; a dead one must not get his shots or the slow
    // motion back.
    if (gm->Player->IsDead()) co_return;
    ShotsFired = 0;
    AllowShoot = true;
    EnableSlowMo();
    // DisableSloMo hid the crosshair image and the laser, and EnableSlowMo does not show them, so
    // both are switched on here.
    if (eng::Image* image = gm->Crosshair->CrosshairImage.get()) image->SetEnabled(true);
    gm->LaserSight->SetEnabled(true);
}

// ---- The enemy's fire and the outcome ----

eng::Sequence GameState::EnemyShots() {
    while (true) {
        GameMgr* gm = GameMgr::Instance();
        // Checked once per shot, before the wait. The loop ends here by itself, or earlier when
        // its sequence is stopped from outside.
        if (gm->Enemy->IsDead() || Disarmed || gm->Player->IsDead()) co_return;
        // The pause is in scaled time, so slow motion also spaces out the enemy's shots.
        co_await eng::Wait(eng::Random::Range(0.1f, 1.f));
        EnemyShoot();
    }
}

void GameState::EnemyShoot() {
    GameMgr* gm = GameMgr::Instance();
    const eng::Vec3 muzzle = gm->Enemy->ShootSpot->position();
    eng::GameObject* bullet = ObjectPooler::Instance()->SpawnFromPool(Tag(PoolTag::EnemyBullet), muzzle, kNoRotation);
    const float up = eng::Random::Range(0.5f, 1.5f);
    const float side = eng::Random::Range(-0.25f, 0.5f);
    const eng::Vec3 aim = gm->Player->transform().position() + eng::Vec3(side, up, 0.f);
    eng::Vec3 velocity = (aim - muzzle) * kBulletSpeedFactor;
    if (bullet != nullptr && bullet->GetComponent<EnemyBullet>() != nullptr) velocity = Launch(*bullet, muzzle, aim);
    Play(gm->Enemy->Animator.get(), states::kShoot);
    FlashMuzzle(*gm->Enemy, velocity);
    AudioMgr::Instance()->PlayOneShot(Sounds::GunShot);
    ShotFx shot;
    shot.muzzle = muzzle;
    shot.velocity = velocity;
    shot.end = muzzle + velocity * 0.1f;  // twice the way to his aim point, past the player
    Fired.Raise(shot);
}

void GameState::Disarm() {
    Disarmed = true;
    UIMgr::Instance()->ShowDisarmed();
    GameMgr* gm = GameMgr::Instance();
    Play(gm->Enemy->Animator.get(), states::kDisarmed);
    // Stopping the sequence cuts off a wait already running; otherwise one more shot would follow
    // after the gun has dropped.
    if (EnemyShooting) gm->StopSequence(EnemyShooting);
    gm->Enemy->DropGun();
}

void GameState::ExplodeBarrel(eng::GameObject& barrel) {
    AudioMgr::Instance()->PlayOneShot(Sounds::Explode);
    if (eng::Transform* explosion = child::Explosion(&barrel.transform())) explosion->gameObject().SetActive(true);
    // Only the drawing and the collider go. Deactivating the whole barrel would hide the
    // explosion, which is its child. With the collider off, the aim ray no longer meets the
    // barrel, so it cannot be set off again.
    if (auto* renderer = barrel.GetComponent<eng::MeshRenderer>()) renderer->SetEnabled(false);
    if (auto* collider = barrel.GetComponent<eng::Collider>()) collider->SetEnabled(false);
    GameMgr* gm = GameMgr::Instance();
    const float maxHealth = static_cast<float>(gm->Enemy->MaxHealth);
    // The roll lies between half and twice the full health: with MaxHealth 100 that is 50 to 200,
    // so an explosion may leave the enemy alive.
    const int damage = eng::R(eng::Random::Range(0.5f * maxHealth, 2.f * maxHealth));
    gm->Enemy->TakeDamage(damage, Target::Body);
    gm->Enemy->Explode(barrel.transform().position());
    if (gm->Enemy->IsDead()) EndGame(true);
}

// The first call fixes the outcome and returns true; later calls change nothing. If the player
// dies after the winning shot, EndGame(false) stops at this answer and Ended is not raised again.
bool GameState::DecideOutcome(bool won) {
    if (decided_) return false;
    decided_ = true;
    Win = won;
    return true;
}

void GameState::EndGame(bool won) {
    if (!DecideOutcome(won)) return;
    GameMgr* gm = GameMgr::Instance();
    if (TutorialMgr* tutorial = TutorialMgr::Instance()) tutorial->DuelOver();
    if (won) {
        // The enemy is dead, or was never there: his fire stops now. After a loss it ends at
        // its own next check, which may still let one more shot go.
        if (EnemyShooting) gm->StopSequence(EnemyShooting);
        // The next level is a normal one unless the menu starts another bonus level (a bonus
        // level cannot be lost: nobody shoots at the player there).
        BonusLevelMgr::BonusLevel = false;
    }
    Ended.Raise(DuelOutcome{won, AccountMgr::AccountData.Level});
}

void GameState::PlayerDied() {
    // Switches off the chain that PrepLevel enabled, even when the outcome was decided before and
    // EndGame returns early.
    if (eng::IKChain* elbow = GameMgr::Instance()->Elbow.get()) elbow->SetEnabled(false);
    EndGame(false);
}

}  // namespace game
