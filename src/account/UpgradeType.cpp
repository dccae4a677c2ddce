/*
 * Turns upgrade kinds into names and back. A value without a name becomes its number as text,
 * which the lookup answers with nullopt.
 */
#include "account/UpgradeType.h"

namespace game {

std::string ToString(UpgradeType type) {
    switch (type) {
        case UpgradeType::Health: return "Health";
        case UpgradeType::Damage: return "Damage";
    }
    return std::to_string(static_cast<int32_t>(type));
}

std::optional<UpgradeType> UpgradeTypeFromName(std::string_view name) {
    if (name == "Health") return UpgradeType::Health;
    if (name == "Damage") return UpgradeType::Damage;
    return std::nullopt;
}

}  // namespace game
