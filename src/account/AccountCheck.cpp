#include "account/AccountCheck.h"

namespace game {

namespace {

std::string Is(const std::string& field, int32_t value) { return field + " = " + std::to_string(value); }

void FixSkin(const std::string& field, int32_t& id, int32_t skins, std::vector<std::string>& out) {
    if (skins <= 0 || (id >= 0 && id < skins)) return;
    out.push_back(Is(field, id) + " is not a skin of the scene (0 to " + std::to_string(skins - 1) + "); it is set to 0");
    id = 0;
}

}  // namespace

std::vector<std::string> FixAccount(AccountData& a, const AccountLimits& limits) {
    std::vector<std::string> out;
    // A level below 0 has no duel; near the lowest value it overflows the growth of generated levels.
    if (a.Level < 0) {
        out.push_back(Is("Level", a.Level) + " is below 0; it is set to 0");
        a.Level = 0;
    }
    FixSkin("Skin", a.Skin, limits.PlayerSkins, out);
    if (a.SavedLevel) FixSkin("SavedLevel.SkinId", a.SavedLevel->SkinId, limits.EnemySkins, out);

    // Missing kinds are added before unknown ones go, so that the kept pairs stay in the order
    // the platform's map would enumerate after the same changes.
    for (UpgradeType type : {UpgradeType::Health, UpgradeType::Damage}) {
        if (a.Upgrades.insert(type, 0)) out.push_back("Upgrades has no " + ToString(type) + " upgrade; it starts at 0");
    }
    std::vector<UpgradeMap::Entry> unknown;
    for (const UpgradeMap::Entry& e : a.Upgrades) {
        if (e.first != UpgradeType::Health && e.first != UpgradeType::Damage) unknown.push_back(e);
    }
    for (const auto& [type, level] : unknown) {
        out.push_back(Is("Upgrades[" + ToString(type) + "]", level) + " is not an upgrade of the game; it is dropped");
        a.Upgrades.erase(type);
    }
    for (UpgradeType type : {UpgradeType::Health, UpgradeType::Damage}) {
        const int32_t level = a.Upgrades.at(type);
        if (level >= 0) continue;
        out.push_back(Is("Upgrades[" + ToString(type) + "]", level) + " is below 0; it is set to 0");
        a.Upgrades.Set(type, 0);
    }
    return out;
}

}  // namespace game
