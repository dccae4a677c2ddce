#pragma once
// The account record as JSON, for the save tool: an object keyed by the record's member names;
// SavedLevel null or an object (Variety null or an object); Upgrades keyed "Health", "Damage".
#include <nlohmann/json.hpp>

#include "account/AccountData.h"
#include "platform/nrbf/Result.h"

namespace game {

nlohmann::ordered_json AccountToJson(const AccountData& account);
// Every member is required (SavedLevel and Variety may be null): a member left out is an error
// naming it ("AccountData.Currency is missing"), as are unknown members and wrong types. The
// Upgrades map holds the kinds it names (the game's load adds a missing one at 0, and says so).
eng::Result<AccountData> AccountFromJson(const nlohmann::ordered_json& json);

}  // namespace game
