/*
 * Ties an object's lifetime to a registry slot: construction takes a slot and destruction frees it
 * for reuse under a new generation. Slot 0 is never handed out.
 */
#include "platform/registry/Object.h"

namespace eng {

Object::Object() : id_(ObjectRegistry::Register(this)) {}

Object::~Object() { ObjectRegistry::Unregister(id_); }

ObjectId ObjectRegistry::Register(Object* object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back(ObjectSlot{});
    }
    slots_[index].object = object;
    return ObjectId{index, slots_[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    if (id.index == 0 || id.index >= slots_.size()) return;
    ObjectSlot& s = slots_[id.index];
    if (s.generation != id.generation) return;
    s.object = nullptr;
    // Raised before the slot is reused, so ids of the old object stop matching.
    ++s.generation;
    // On wraparound 0 is skipped, keeping generations of live ids nonzero.
    if (s.generation == 0) s.generation = 1;
    free_.push_back(id.index);
}

std::size_t ObjectRegistry::LiveCount() {
    std::size_t n = 0;
    for (const ObjectSlot& s : slots_) n += s.object != nullptr ? 1 : 0;
    return n;
}

}  // namespace eng
