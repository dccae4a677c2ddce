#include "fighters/Player.h"

#include "core/GameMgr.h"
#include "fighters/PPSEffects.h"
#include "platform/anim/IKChain.h"
#include "progression/AccountMgr.h"
#include "progression/UpgradeMgr.h"
#include "services/SdkMgr.h"

namespace game {

void Player::Start() {
    // Every purchase recomputes the stats while this fighter lives.
    UpgradeMgr::Instance()->OnUpgrade.AddListener([this] { SetStats(); }, this);
    PlayerController::Start();
}

void Player::SetStats() {
    const AccountData& account = AccountMgr::AccountData;
    ActivateSkin(account.Skin);
    const FighterStats stats = UpgradeMgr::PlayerStatsFor(account.Upgrades);
    MaxHealth = Health = stats.Health;
    Damage = stats.Damage;
    SetAvatar();
}

void Player::TakeDamage(int32_t amount, Target target) {
    PlayerController::TakeDamage(amount, target);
    GameMgr* mgr = GameMgr::Instance();
    if (mgr != nullptr && mgr->PPSEffects) mgr->PPSEffects->PlayerHitEffect();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->HapticVibrate(eng::sdk::HapticKind::HeavyImpact);
}

void Player::Death() {
    DropGun();
    UnlockRagdoll();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->Vibrate();
    GameMgr* mgr = GameMgr::Instance();
    if (mgr != nullptr && mgr->Elbow) mgr->Elbow->SetEnabled(false);
    Died.Raise();
}

}  // namespace game
