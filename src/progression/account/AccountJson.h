#pragma once
// The account record as JSON, for the save tool: an object keyed by the record's member names;
// SavedLevel null or an object (Variety null or an object); Upgrades keyed "Health", "Damage".
#include <nlohmann/json.hpp>

#include "platform/nrbf/Result.h"
#include "progression/account/AccountData.h"

namespace game {

nlohmann::ordered_json AccountToJson(const AccountData& account);
// Members left out keep the value of a new record; unknown members and wrong types are errors.
eng::Result<AccountData> AccountFromJson(const nlohmann::ordered_json& json);

}  // namespace game
