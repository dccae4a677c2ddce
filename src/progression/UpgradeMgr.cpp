/*
 * Sells and grants upgrade levels and tells listeners about them. PurchaseUpgrade checks the
 * balance, pays and hands over to GiveUpgrade, which can also be called directly for a level
 * without payment. GiveUpgrade changes and saves the account before any feedback and invokes
 * OnUpgrade last. UpgradeEvent holds owners by id, not by pointer, and looks them up again when it
 * fires.
 */
#include "progression/UpgradeMgr.h"

#include <algorithm>

#include "account/AccountMgr.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/log/Log.h"
#include "platform/sdk/Haptics.h"
#include "progression/Coins.h"
#include "services/SdkMgr.h"

namespace game {

uint32_t UpgradeEvent::AddListener(Listener fn, const eng::Object* owner) {
    const uint32_t id = nextId_++;
    // The owned flag tells a listener that never had an owner, which stays until removed, from one
    // whose owner no longer resolves.
    listeners_.push_back(Entry{id, owner != nullptr ? owner->Id() : eng::ObjectId{}, owner != nullptr, std::move(fn)});
    return id;
}

void UpgradeEvent::RemoveListener(uint32_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void UpgradeEvent::Invoke() {
    std::erase_if(listeners_, [](const Entry& e) { return e.owned && eng::ObjectRegistry::Resolve(e.owner) == nullptr; });
    // A copy: a listener may add or remove listeners.
    const std::vector<Entry> current = listeners_;
    for (const Entry& e : current) {
        // Checked again before the call: a listener earlier in this pass may have destroyed the
        // owner of a later one.
        if (e.owned && eng::ObjectRegistry::Resolve(e.owner) == nullptr) continue;
        if (e.fn) e.fn();
    }
}

int32_t UpgradeMgr::GetCost(UpgradeType type) const { return AccountMgr::AccountData.Upgrades[type] * 50 + 100; }

void UpgradeMgr::PurchaseUpgrade(UpgradeType type) {
    const int32_t cost = GetCost(type);
    if (AccountMgr::AccountData.Currency < cost) return;
    // Uses the cost taken before the level rises: buying from level 1 costs 150, while GetCost
    // after the grant says 200.
    Coins::Add(-cost);
    GiveUpgrade(type);
    Purchased.Raise();
}

void UpgradeMgr::GiveUpgrade(UpgradeType type) {
    auto& account = AccountMgr::AccountData;
    const int32_t level = ++account.Upgrades[type];
    AccountMgr::Save();
    if (SdkMgr* sdk = SdkMgr::Instance.get()) {
        sdk->HapticVibrate(eng::sdk::HapticKind::LightImpact);
        sdk->LogEvent(Analytics::UpgradePurchased(ToString(type), level, account.Level));
    } else {
        eng::Log::Error("[UpgradeMgr] No SdkMgr in the scene: the upgrade is not reported");
    }
    ShowUpgradeEffect(type);
    OnUpgrade.Invoke();
}

void UpgradeMgr::ShowUpgradeEffect(UpgradeType type) {
    const eng::Ref<eng::ParticleSystem>& effect = type == UpgradeType::Damage ? DamageUpgrade : HealthUpgrade;
    if (eng::ParticleSystem* ps = effect.get()) {
        ps->Play();
    } else {
        eng::Log::Error(std::string("[UpgradeMgr] ") + (type == UpgradeType::Damage ? "DamageUpgrade" : "HealthUpgrade") +
                        " is not set in the scene");
    }
}

void UpgradeMgr::Start() { OnUpgrade.Invoke(); }

}  // namespace game
