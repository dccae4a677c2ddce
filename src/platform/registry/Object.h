#pragma once
// Every scene object and component has an id of (slot, generation) in one registry. A handle
// that outlives its object resolves to null, which is how "destroyed counts as nothing" works.
#include <cstdint>
#include <vector>

namespace eng {

struct ObjectId {
    uint32_t index = 0;  // 0 is the null id
    uint32_t generation = 0;
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }

private:
    ObjectId id_;
};

struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

class ObjectRegistry {
public:
    static Object* Resolve(ObjectId id) {
        if (id.index == 0 || id.index >= slots_.size()) return nullptr;
        const ObjectSlot& s = slots_[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static std::size_t LiveCount();

private:
    friend class Object;
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);

    static inline std::vector<ObjectSlot> slots_{ObjectSlot{}};
    static inline std::vector<uint32_t> free_;
};

}  // namespace eng
