#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "account/Level.h"
#include "account/UpgradeType.h"

namespace game {

// The upgrade levels by kind, kept in the order the keys were first put in (that order is
// written to the save file). Like the platform's map it counts its changes (every add, write,
// removal and clear); the count is saved with the map and read back with it.
class UpgradeMap {
public:
    using Entry = std::pair<UpgradeType, int32_t>;

    // One level through the indexer: reading it changes nothing, writing it is one change.
    class Slot {
    public:
        Slot(UpgradeMap& map, UpgradeType type) : map_(map), type_(type) {}
        operator int32_t() const { return map_.at(type_); }
        Slot& operator=(int32_t level) {
            map_.Set(type_, level);
            return *this;
        }
        Slot& operator=(const Slot& other) { return *this = static_cast<int32_t>(other); }
        Slot& operator+=(int32_t amount) { return *this = static_cast<int32_t>(*this) + amount; }
        Slot& operator++() { return *this += 1; }

    private:
        UpgradeMap& map_;
        UpgradeType type_;
    };

    // The level of `type`, added at 0 (at the end) if missing.
    Slot operator[](UpgradeType type);
    // The level of `type`; throws std::out_of_range if missing.
    int32_t at(UpgradeType type) const;
    bool contains(UpgradeType type) const { return find(type) != nullptr; }
    // Adds a key; false (and nothing changed) if it is there already.
    bool insert(UpgradeType type, int32_t level);
    // Replaces the level of `type`, or adds it at the end.
    void Set(UpgradeType type, int32_t level);
    // Removes a key; false if it was not there.
    bool erase(UpgradeType type);
    void clear();
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The number of changes so far (the save file's "Version" of the map).
    int32_t Version() const { return version_; }
    void SetVersion(int32_t version) { version_ = version; }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const UpgradeMap&) const = default;

private:
    const int32_t* find(UpgradeType type) const;
    std::vector<Entry> entries_;
    int32_t version_ = 0;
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
