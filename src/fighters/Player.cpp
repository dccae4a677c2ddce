#include "fighters/Player.h"

#include "account/AccountMgr.h"
#include "progression/LevelMgr.h"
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
    const FighterStats stats = StatsFor(account.Upgrades);
    MaxHealth = Health = stats.Health;
    Damage = stats.Damage;
    // The catalogue makes a new enemy from these. Looked up, not asked for: a scene without a
    // catalogue gets none made for it.
    if (LevelMgr* levels = eng::FindObjectOfType<LevelMgr>()) levels->SetPlayerStats(Health, Damage);
    SetAvatar();
}

FighterStats Player::StatsFor(const UpgradeMap& upgrades) {
    // Both keys are there from the first load on; a record that was never loaded counts as none bought.
    const auto level = [&](UpgradeType t) { return upgrades.contains(t) ? upgrades.at(t) : 0; };
    return FighterStats{35 + 25 * level(UpgradeType::Health), 10 + 15 * level(UpgradeType::Damage)};
}

void Player::TakeDamage(int32_t amount, Target target) {
    PlayerController::TakeDamage(amount, target);
    Hit.Raise();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->HapticVibrate(eng::sdk::HapticKind::HeavyImpact);
}

void Player::Death() {
    DropGun();
    UnlockRagdoll();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->Vibrate();
    Died.Raise();
}

}  // namespace game
