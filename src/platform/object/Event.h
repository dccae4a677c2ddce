#pragma once
// A typed, synchronous event: a lower layer raises it, a higher one listens, and neither names
// the other's functions. Every subscription belongs to a scene object or component (its owner):
// once the owner is destroyed the handler is never called again and its entry is dropped, so a
// listener of an old scene cannot be reached after a reload. Raising allocates nothing; the
// handlers keep their captures inline.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/registry/Object.h"
#include "platform/util/SmallFunction.h"

namespace eng {

template <class... Args>
class Event {
public:
    using Handler = SmallFunction<void(Args...)>;

    // Calls `fn` at every Raise while `owner` lives; the id ends it earlier (Unsubscribe).
    uint32_t Subscribe(const Object& owner, Handler fn) {
        const uint32_t id = nextId_++;
        entries_.push_back(Entry{id, owner.Id(), std::move(fn)});
        return id;
    }
    void Unsubscribe(uint32_t id) {
        for (Entry& e : entries_) {
            if (e.id == id) e.owner = ObjectId{};
        }
        Compact();
    }

    // Calls the handlers in the order they subscribed. One that subscribes during the raise is
    // first called at the next raise; one that is removed meanwhile is not called.
    void Raise(Args... args) {
        ++raising_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // By index: a handler may subscribe, and the vector may move.
            if (Live(entries_[i])) entries_[i].fn(args...);
        }
        --raising_;
        Compact();
    }

    // Handlers whose owner still lives.
    std::size_t subscriberCount() const {
        std::size_t n = 0;
        for (const Entry& e : entries_) n += Live(e) ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        uint32_t id;
        ObjectId owner;
        Handler fn;
    };
    static bool Live(const Entry& e) { return ObjectRegistry::Resolve(e.owner) != nullptr; }
    void Compact() {
        if (raising_ != 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !Live(e); });
    }

    std::vector<Entry> entries_;
    uint32_t nextId_ = 1;
    int raising_ = 0;
};

}  // namespace eng
