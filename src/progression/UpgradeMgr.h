#pragma once
// The upgrade rules: the price of the next level, the purchase with coins, the grant of a level
// with its feedback, and the upgrade event the buttons and the player's fighter listen to.
#include <cstdint>
#include <functional>
#include <vector>

#include "account/AccountData.h"
#include "account/UpgradeType.h"
#include "base/Singleton.h"
#include "platform/object/Event.h"
#include "platform/object/Ref.h"
#include "platform/registry/Object.h"

namespace eng {
class ParticleSystem;
}

namespace game {

// A list of callbacks without arguments. A listener may name an owner: it is dropped once the
// owner is destroyed, so a button of an old scene is never called.
class UpgradeEvent {
public:
    using Listener = std::function<void()>;

    uint32_t AddListener(Listener fn, const eng::Object* owner = nullptr);
    void RemoveListener(uint32_t id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // In the order they were added. Listeners added or removed meanwhile count from the next call.
    void Invoke();

private:
    struct Entry {
        uint32_t id;
        eng::ObjectId owner;
        bool owned;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    uint32_t nextId_ = 1;
};

class UpgradeMgr final : public Singleton<UpgradeMgr> {
public:
    // Called after every upgrade given, and once before the first frame.
    UpgradeEvent OnUpgrade;
    // Raised after an upgrade bought with coins (not one given for an ad), once it is given:
    // the tutorial, which asks for the first purchase, listens.
    static inline eng::Event<> Purchased;
    // Set in the scene.
    eng::Ref<eng::ParticleSystem> HealthUpgrade;
    eng::Ref<eng::ParticleSystem> DamageUpgrade;

    // Upgrades[type] x 50 + 100: 100, 150, 200, ... for both kinds.
    int32_t GetCost(UpgradeType type) const;
    // Buys the next level with coins if the balance allows; otherwise nothing happens.
    void PurchaseUpgrade(UpgradeType type);
    // Gives the next level without payment: saves, pulses, logs the event, plays the effect and
    // tells the listeners.
    void GiveUpgrade(UpgradeType type);

    void Start() override;

private:
    void ShowUpgradeEffect(UpgradeType type);
};

}  // namespace game
