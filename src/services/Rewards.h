#pragma once
// What a rewarded ad is shown for. Logged with the rewarded-ad events, so the names matter.
#include <cstdint>
#include <string_view>

namespace game {

enum class Rewards : int32_t {
    Upgrade = 0,  // an upgrade of the upgrade panel
};

constexpr std::string_view ToString(Rewards reward) {
    switch (reward) {
        case Rewards::Upgrade: return "Upgrade";
    }
    return "Unknown";
}

}  // namespace game
