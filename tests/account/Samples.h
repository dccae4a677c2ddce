/*
 * Builds named account records for tests to encode, decode and compare, and provides temporary
 * folders that are removed with their owner. Samples() makes a first-run record with both upgrades
 * at zero and derives several cases by copying it and changing fields; the others start from a
 * default record. Callers may pick a record by index, so the order of the list matters.
 */
#pragma once
// Account records that cover the save file's shapes, and a scratch directory.
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "account/AccountData.h"

namespace accounttest {

struct Sample {
    const char* name;
    game::AccountData account;
};

// A map made by adding the pairs in order, as a fresh map is (its change count is the size).
inline game::UpgradeMap Map(std::initializer_list<game::UpgradeMap::Entry> pairs) {
    game::UpgradeMap m;
    for (const auto& [type, level] : pairs) m.insert(type, level);
    return m;
}

inline std::vector<Sample> Samples() {
    using game::UpgradeType;
    std::vector<Sample> s;

    game::AccountData first;
    first.Vibrate = first.Sound = true;
    first.Upgrades.insert(UpgradeType::Health, 0);
    first.Upgrades.insert(UpgradeType::Damage, 0);
    s.push_back({"first run", first});

    game::AccountData withVariety = first;
    withVariety.Level = 17;
    withVariety.Currency = 2450;
    withVariety.Skin = 3;
    withVariety.Sound = false;
    withVariety.RewardLevel = 20;
    withVariety.SavedLevel = game::Level{4, 380, 27, game::Variety{true, false, true, false, true, true}};
    // Assigned as a new map so that its change count is 2, the number of pairs; raising the copied
    // zeros in place would count further changes.
    withVariety.Upgrades = Map({{UpgradeType::Health, 6}, {UpgradeType::Damage, 9}});
    s.push_back({"saved level with a variety", withVariety});

    game::AccountData noVariety = first;
    noVariety.Level = 9;
    noVariety.Vibrate = false;
    // The level is present but its variety is not, which is a different shape from having no saved
    // level.
    noVariety.SavedLevel = game::Level{1, 150, 12, std::nullopt};
    noVariety.Upgrades = Map({{UpgradeType::Health, 0}, {UpgradeType::Damage, 2}});
    s.push_back({"saved level without a variety", noVariety});

    game::AccountData extremes;
    extremes.Level = INT_MAX;
    extremes.Currency = INT_MIN;
    extremes.Lost = -1;
    extremes.Rank = 77;
    extremes.Upgrades.insert(UpgradeType::Damage, 1);  // inserted first: the order must survive
    extremes.Upgrades.insert(UpgradeType::Health, 123456);
    s.push_back({"extremes, map in the other order", extremes});

    game::AccountData empty;
    s.push_back({"new record, empty map", empty});

    game::AccountData bigMap = first;
    // Adds keys 2 to 5 with the values 20 to 50 to the two copied from `first`, which makes six.
    for (int k = 2; k < 6; ++k) bigMap.Upgrades.insert(static_cast<UpgradeType>(k), k * 10);
    s.push_back({"map of six keys", bigMap});
    return s;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "duel-account-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so it needs a writable string.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace accounttest
