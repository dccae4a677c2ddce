/*
 * Keeps pending calls in a list of slots that Add fills and Advance counts down, runs and empties.
 * Cancelling only clears a slot's live flag; the stored function stays until the next Advance
 * resets it, and then Add can take the slot again. The list is a deque, whose elements stay in
 * place when it grows at the end, so a running call may add others while Advance is in its loop.
 */
#include "platform/sequence/DelayedCalls.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/time/Time.h"

namespace eng {
namespace {

struct Call {
    ObjectId owner;
    char name[40] = {};
    float remaining = 0.f;
    uint64_t createdFrame = 0;
    SmallFunction<void()> fn;
    bool live = false;
};

std::deque<Call> g_calls;

// The size test keeps the index of the last check inside the array, and that check rejects a mere
// prefix: "Fire" does not match a stored "FireAll".
bool NameIs(const Call& c, std::string_view name) {
    return name.size() < sizeof(c.name) && std::strncmp(c.name, name.data(), name.size()) == 0 && c.name[name.size()] == 0;
}

}  // namespace

void DelayedCalls::Add(ObjectId owner, std::string_view name, float delay, SmallFunction<void()> fn) {
    Call* slot = nullptr;
    for (Call& c : g_calls) {
        if (!c.live && !c.fn) {
            slot = &c;
            break;
        }
    }
    if (slot == nullptr) slot = &g_calls.emplace_back();
    slot->owner = owner;
    const std::size_t n = std::min(name.size(), sizeof(slot->name) - 1);
    std::memcpy(slot->name, name.data(), n);
    slot->name[n] = 0;
    slot->remaining = delay;
    slot->createdFrame = Time::frameCount;
    slot->fn = std::move(fn);
    slot->live = true;
}

void DelayedCalls::Cancel(ObjectId owner, std::string_view name) {
    for (Call& c : g_calls) {
        if (c.live && c.owner == owner && NameIs(c, name)) c.live = false;
    }
}

void DelayedCalls::CancelAll(ObjectId owner) {
    for (Call& c : g_calls) {
        if (c.live && c.owner == owner) c.live = false;
    }
}

bool DelayedCalls::IsPending(ObjectId owner, std::string_view name) {
    for (const Call& c : g_calls) {
        if (c.live && c.owner == owner && NameIs(c, name)) return true;
    }
    return false;
}

void DelayedCalls::Advance(float scaledDelta) {
    const uint64_t frame = Time::frameCount;
    const std::size_t count = g_calls.size();
    for (std::size_t i = 0; i < count; ++i) {
        Call& c = g_calls[i];
        if (!c.live) {
            c.fn.Reset();
            continue;
        }
        // A call added in this frame is not counted down yet, so a delay of 0 added in frame 10
        // runs in frame 11 at the earliest.
        if (c.createdFrame >= frame) continue;
        c.remaining -= scaledDelta;
        if (c.remaining > 1e-7f) continue;
        if (ObjectRegistry::Resolve(c.owner) == nullptr) {
            c.live = false;
            c.fn.Reset();
            continue;
        }
        // Cleared before the call runs, so inside it IsPending no longer reports this call and the
        // function may add itself again under the same name.
        c.live = false;
        SmallFunction<void()> fn = std::move(c.fn);
        fn();
    }
}

void DelayedCalls::Clear() { g_calls.clear(); }

}  // namespace eng
