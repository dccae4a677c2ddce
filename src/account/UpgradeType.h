#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The kinds of upgrade; the key of AccountData::Upgrades. Saved as its 32-bit value.
enum class UpgradeType : int32_t {
    Health = 0,
    Damage = 1,
};

// "Health", "Damage"; any other value as its number.
std::string ToString(UpgradeType type);
std::optional<UpgradeType> UpgradeTypeFromName(std::string_view name);

}  // namespace game
