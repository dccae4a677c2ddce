/*
 * Keeps the upgrade levels in a flat vector searched from the front, so insertion order needs no
 * extra bookkeeping. The defaulted comparison takes in the version count too, so two maps with the
 * same levels can still differ.
 */
#include "account/AccountData.h"

#include <stdexcept>
#include <vector>

namespace game {

const int32_t* UpgradeMap::find(UpgradeType type) const {
    for (const Entry& e : entries_) {
        if (e.first == type) return &e.second;
    }
    return nullptr;
}

UpgradeMap::Slot UpgradeMap::operator[](UpgradeType type) {
    // Adding the key is a change of its own: map[Health] = 5 on an empty map counts two, the add
    // and the write.
    insert(type, 0);
    return Slot(*this, type);
}

int32_t UpgradeMap::at(UpgradeType type) const {
    if (const int32_t* v = find(type)) return *v;
    throw std::out_of_range("no upgrade " + ToString(type));
}

bool UpgradeMap::insert(UpgradeType type, int32_t level) {
    if (contains(type)) return false;
    entries_.emplace_back(type, level);
    ++version_;
    return true;
}

void UpgradeMap::Set(UpgradeType type, int32_t level) {
    // Counted up front because overwriting and appending are one change alike, even when the level
    // stays the same.
    ++version_;
    for (Entry& e : entries_) {
        if (e.first == type) {
            e.second = level;
            return;
        }
    }
    entries_.emplace_back(type, level);
}

bool UpgradeMap::erase(UpgradeType type) {
    const auto n = std::erase_if(entries_, [type](const Entry& e) { return e.first == type; });
    if (n == 0) return false;
    ++version_;
    return true;
}

void UpgradeMap::clear() {
    // The platform's map counts a clear even when it is empty.
    entries_.clear();
    ++version_;
}

}  // namespace game
