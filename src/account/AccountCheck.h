#pragma once
// What a loaded account record may hold. A save written by another program or edited by hand
// can hold values the game never writes; each is brought into the range the game can use.
#include <cstdint>
#include <string>
#include <vector>

#include "account/AccountData.h"

namespace game {

// How many skins the scene's fighters offer (children of their skin parents). 0: the scene has
// none to check against, and skin ids are left as they are.
struct AccountLimits {
    int32_t PlayerSkins = 0;
    int32_t EnemySkins = 0;
};

// Brings the record's values into range and returns one line per value changed, naming the
// field, the value found and what is used instead ("Skin = 42 is not a skin of the scene (0 to
// 7); it is set to 0"). Everything else is kept. Upgrades ends with exactly the keys Health and
// Damage, each at 0 or more; Level is 0 or more; Skin and SavedLevel.SkinId name a skin.
std::vector<std::string> FixAccount(AccountData& account, const AccountLimits& limits);

}  // namespace game
