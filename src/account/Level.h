#pragma once
#include <cstdint>
#include <optional>

#include "account/Variety.h"

namespace game {

// One level's enemy and set dressing. Saved inside the account record (SavedLevel): the field
// names, types and order are part of the save file.
struct Level {
    int32_t SkinId = 0;
    int32_t Health = 0;
    int32_t Damage = 0;
    std::optional<game::Variety> Variety;  // empty: no armour, no barrels

    bool operator==(const Level&) const = default;
};

}  // namespace game
