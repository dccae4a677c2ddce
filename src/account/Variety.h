#pragma once

namespace game {

// Which armour pieces and barrels a level's scene shows. Saved with the level: the field
// order is part of the save file.
struct Variety {
    bool LegArmor = false;
    bool ChestArmor = false;
    bool HeadArmor = false;
    bool LeftBarrel = false;
    bool MiddleBarrel = false;
    bool RightBarrel = false;

    bool operator==(const Variety&) const = default;
};

}  // namespace game
