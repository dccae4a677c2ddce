#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "progression/Level.h"
#include "progression/UpgradeType.h"

namespace game {

// The upgrade levels by kind, kept in the order the keys were first put in (that order is
// written to the save file).
class UpgradeMap {
public:
    using Entry = std::pair<UpgradeType, int32_t>;

    // The level of `type`, added at 0 (at the end) if missing.
    int32_t& operator[](UpgradeType type);
    // The level of `type`; throws std::out_of_range if missing.
    int32_t at(UpgradeType type) const;
    bool contains(UpgradeType type) const { return find(type) != nullptr; }
    // Adds a key; false (and nothing changed) if it is there already.
    bool insert(UpgradeType type, int32_t level);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const UpgradeMap&) const = default;

private:
    const int32_t* find(UpgradeType type) const;
    std::vector<Entry> entries_;
};

// The player's whole progress and settings; saved as one file. Field order is the file's.
struct AccountData {
    int32_t Level = 0;
    int32_t Currency = 0;
    int32_t Lost = 0;
    int32_t Skin = 0;
    int32_t Rank = 0;
    bool Vibrate = false;
    bool Sound = false;
    int32_t RewardLevel = 0;
    std::optional<game::Level> SavedLevel;
    UpgradeMap Upgrades;

    bool operator==(const AccountData&) const = default;
};

}  // namespace game
