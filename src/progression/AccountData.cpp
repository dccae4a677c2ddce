/*
 * Finds upgrade levels by linear search over a vector, which keeps insertion order where a sorted
 * or hashed map would not.
 */
#include "progression/AccountData.h"

#include <stdexcept>

namespace game {

const int32_t* UpgradeMap::find(UpgradeType type) const {
    for (const Entry& e : entries_) {
        if (e.first == type) return &e.second;
    }
    return nullptr;
}

int32_t& UpgradeMap::operator[](UpgradeType type) {
    for (Entry& e : entries_) {
        if (e.first == type) return e.second;
    }
    // Growing the vector may move its storage, so references from earlier lookups must not be used
    // after this.
    entries_.emplace_back(type, 0);
    return entries_.back().second;
}

int32_t UpgradeMap::at(UpgradeType type) const {
    if (const int32_t* v = find(type)) return *v;
    throw std::out_of_range("no upgrade " + ToString(type));
}

bool UpgradeMap::insert(UpgradeType type, int32_t level) {
    if (contains(type)) return false;
    entries_.emplace_back(type, level);
    return true;
}

}  // namespace game
