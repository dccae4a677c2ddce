/*
 * Moves values towards a target over time, handing each step to a setter callback. Each tween is a
 * record in one of four pools, one per value type, and the caller's TweenHandle finds it by kind,
 * index and generation. Advance() steps the live records and releases those that finish or whose
 * target is gone; their slots are then reused under a new generation. Callbacks may start or kill
 * tweens during that pass, which is why records keep their addresses and a running one is not
 * recycled until its callbacks return.
 */
#include "platform/tween/Tween.h"

#include <deque>
#include <vector>

#include "platform/time/Time.h"

namespace eng {
namespace {

template <class T>
T Interpolate(const T& a, const T& b, float e) {
    if constexpr (std::is_same_v<T, int>) {
        return R(static_cast<float>(a) + static_cast<float>(b - a) * e);
    } else {
        return Lerp(a, b, e);
    }
}

template <class T>
struct Record {
    ObjectId target;
    SmallFunction<T()> getter;
    SmallFunction<void(T)> setter;
    SmallFunction<void()> onUpdate;
    SmallFunction<void()> onComplete;
    T from{};
    T to{};
    float duration = 0.f;
    float delay = 0.f;
    // Counts the delay as well: with a delay of 0.5, an elapsed of 0.75 is 0.25 into the run.
    float elapsed = 0.f;
    uint64_t createdFrame = 0;
    uint32_t generation = 1;
    Ease ease = Ease::OutQuad;
    bool live = false;
    bool started = false;
    bool unscaled = false;
    bool calling = false;  // inside one of its callbacks: release defers clearing them
};

// Records made up front, so that a duel's tweens (about 30 at once at most) never allocate;
// past this the pool still grows.
constexpr std::size_t kBuiltRecords = 64;

// Acquire() hands out a slot, Release() marks it dead, and Recycle() clears it and puts it on the
// free list. The `live` count and `liveAt` change together in the first two, and `liveAt` must
// stay as long as `records`.
template <class T>
struct Pool {
    // Index 0 is never handed out. Records from `used` on are built but not yet in use.
    std::deque<Record<T>> records = std::deque<Record<T>>(kBuiltRecords);  // stable addresses while callbacks run
    std::size_t used = 1;
    std::vector<uint32_t> free = Reserved(kBuiltRecords);
    std::size_t live = 0;
    // Each record's `live`, side by side: the frame's pass looks at these bytes, not at a
    // record (several cache lines with its callbacks) that has nothing to do.
    std::vector<uint8_t> liveAt = std::vector<uint8_t>(kBuiltRecords);

    static std::vector<uint32_t> Reserved(std::size_t n) {
        std::vector<uint32_t> v;
        v.reserve(n);
        return v;
    }

    // Takes the slot freed last, or else the next unused one. Indexes 1 to 63 are built up front,
    // so the pool first grows at the 64th tween alive at once. The caller must set the record's
    // own `live`, as Make() does, or Release() will ignore it.
    uint32_t Acquire() {
        uint32_t i;
        if (!free.empty()) {
            i = free.back();
            free.pop_back();
        } else {
            i = static_cast<uint32_t>(used);
            if (used == records.size()) {
                records.emplace_back();
                liveAt.push_back(0);
            }
            ++used;
        }
        ++live;
        liveAt[i] = 1;
        return i;
    }

    void Release(uint32_t i) {
        Record<T>& r = records[i];
        // Killing twice is harmless to the bookkeeping: the count drops once and the index enters
        // the free list once.
        if (!r.live) return;
        r.live = false;
        liveAt[i] = 0;
        r.started = false;
        --live;
        // A tween killed from inside its own callback is recycled once the callback returns.
        if (!r.calling) Recycle(i);
    }

    void Recycle(uint32_t i) {
        Record<T>& r = records[i];
        ClearCallbacks(r);
        ++r.generation;
        // The counter skips 0 when it wraps, so 4294967295 is followed by 1.
        if (r.generation == 0) r.generation = 1;
        free.push_back(i);
    }

    static void ClearCallbacks(Record<T>& r) {
        r.getter.Reset();
        r.setter.Reset();
        r.onUpdate.Reset();
        r.onComplete.Reset();
    }

    // Null for a slot that is dead or was reused since: a handle of generation 3 no longer matches
    // once the slot is at 4.
    Record<T>* Find(uint32_t i, uint32_t gen) {
        if (i == 0 || i >= used) return nullptr;
        Record<T>& r = records[i];
        return (r.live && r.generation == gen) ? &r : nullptr;
    }

    void Finish(uint32_t i) {
        // The completion may start new tweens and grow the vector: move it out first.
        SmallFunction<void()> done = std::move(records[i].onComplete);
        // Released before the callback runs, so the tween's handle already reads as inactive
        // inside it.
        Release(i);
        if (done) done();
    }

    void Advance(float scaledDelta, float unscaledDelta) {
        if (live == 0) return;
        const uint64_t frame = Time::frameCount;
        // Fixed before the loop, so slots first used by callbacks during this pass are not
        // visited.
        const std::size_t count = used;
        for (uint32_t i = 1; i < count; ++i) {
            if (liveAt[i] == 0) continue;
            Record<T>& r = records[i];
            // A tween made in this frame starts moving in a later one. This also covers a
            // callback's new tween that lands in a reused slot ahead of the loop. It relies on
            // Time::frameCount rising between passes.
            if (!r.live || r.createdFrame >= frame) continue;
            // A tween whose target no longer resolves ends silently, with neither a last setter
            // call nor onComplete. An id with index 0 is not checked.
            if (r.target.index != 0 && ObjectRegistry::Resolve(r.target) == nullptr) {
                Release(i);
                continue;
            }
            r.elapsed += r.unscaled ? unscaledDelta : scaledDelta;
            if (r.elapsed < r.delay) continue;
            // Set before the getter, since any of the callbacks may kill this tween. Release()
            // then leaves the callbacks in place, because clearing them would destroy the one that
            // is running.
            r.calling = true;
            if (!r.started) {
                r.started = true;
                // The start is read on the first step after the delay, not at creation, so changes
                // made to the value meanwhile are picked up.
                if (r.getter) r.from = r.getter();
            }
            const float run = r.elapsed - r.delay;
            // The small slack ends a tween whose summed deltas fall just short of its duration. A
            // zero or negative duration completes on its first step and so never reaches the
            // division.
            const bool complete = r.duration <= 0.f || run >= r.duration - 1e-6f;
            const float p = complete ? 1.f : run / r.duration;
            // The last step gives the exact target, whatever rounding or the ease curve would
            // yield. Before that, 0.25 into a duration of 1 evaluates the curve at 0.25.
            const T value = complete ? r.to : Interpolate(r.from, r.to, Evaluate(r.ease, p));
            if (r.live && r.setter) r.setter(value);
            if (r.live && r.onUpdate) r.onUpdate();
            // Cleared before Finish(), so that its Release() recycles the slot at once.
            r.calling = false;
            if (!r.live) {
                Recycle(i);  // killed by one of its own callbacks
                continue;
            }
            if (complete) Finish(i);
        }
    }

    // Called for every component that goes (thousands in a scene reload): the live bytes are
    // looked at first, and an idle pool not at all.
    void KillAll(ObjectId target) {
        if (live == 0) return;
        for (uint32_t i = 1; i < used; ++i) {
            if (liveAt[i] != 0 && records[i].target == target) Release(i);
        }
    }

    // Ends tweens without running onComplete. Generations keep rising, so handles from before stay
    // dead.
    void Clear() {
        for (uint32_t i = 1; i < used; ++i) {
            if (records[i].live) Release(i);
        }
    }
};

Pool<float> g_float;
Pool<int> g_int;
Pool<Vec3> g_vector;
Pool<Color> g_colour;

// Calls a generic lambda with the pool for `kind`. The return type is deduced, so the lambda must
// return the same type for all four pools.
template <class F>
auto Dispatch(TweenKind kind, F&& f) {
    switch (kind) {
        case TweenKind::Int: return f(g_int);
        case TweenKind::Vector: return f(g_vector);
        case TweenKind::Color: return f(g_colour);
        case TweenKind::Float: break;
    }
    return f(g_float);
}

// A reused slot still holds its last tween's delay, ease and flags, so they are set back here.
// onUpdate and onComplete were already cleared by Recycle().
template <class T>
TweenHandle Make(Pool<T>& pool, TweenKind kind, Object* target, SmallFunction<T()> getter, SmallFunction<void(T)> setter, T to,
                 float duration) {
    const uint32_t i = pool.Acquire();
    Record<T>& r = pool.records[i];
    r.target = target != nullptr ? target->Id() : ObjectId{};
    r.getter = std::move(getter);
    r.setter = std::move(setter);
    r.to = to;
    r.duration = duration;
    r.delay = 0.f;
    r.elapsed = 0.f;
    r.createdFrame = Time::frameCount;
    r.ease = Ease::OutQuad;
    r.live = true;
    r.started = false;
    r.unscaled = false;
    return TweenHandle(kind, i, r.generation);
}

}  // namespace

// On a dead handle this does nothing, like the other setters below. The delay counts from
// creation, so changing it in mid-run shifts the progress: at elapsed 0.6, a new delay of 1 holds
// the tween until 1.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    Dispatch(kind_, [&](auto& pool) {
        if (auto* r = pool.Find(index_, generation_)) r->delay = seconds;
    });
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    Dispatch(kind_, [&](auto& pool) {
        if (auto* r = pool.Find(index_, generation_)) r->ease = ease;
    });
    return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    Dispatch(kind_, [&](auto& pool) {
        if (auto* r = pool.Find(index_, generation_)) r->unscaled = unscaled;
    });
    return *this;
}

// Replaces an earlier callback rather than adding to it.
TweenHandle& TweenHandle::OnUpdate(SmallFunction<void()> fn) {
    Dispatch(kind_, [&](auto& pool) {
        if (auto* r = pool.Find(index_, generation_)) r->onUpdate = std::move(fn);
    });
    return *this;
}

TweenHandle& TweenHandle::OnComplete(SmallFunction<void()> fn) {
    Dispatch(kind_, [&](auto& pool) {
        if (auto* r = pool.Find(index_, generation_)) r->onComplete = std::move(fn);
    });
    return *this;
}

// With `complete`, the setter gets the target value even during the delay, and then onComplete
// runs, but not onUpdate. Without it, no callback runs and the value stays where the last step
// left it.
void TweenHandle::Kill(bool complete) {
    Dispatch(kind_, [&](auto& pool) {
        auto* r = pool.Find(index_, generation_);
        if (r == nullptr) return;
        if (complete) {
            if (r->setter) r->setter(r->to);
            pool.Finish(index_);
        } else {
            pool.Release(index_);
        }
    });
}

bool TweenHandle::IsActive() const {
    return Dispatch(kind_, [&](auto& pool) { return pool.Find(index_, generation_) != nullptr; });
}

namespace Tween {

TweenHandle Float(Object* target, SmallFunction<float()> getter, SmallFunction<void(float)> setter, float to, float duration) {
    return Make(g_float, TweenKind::Float, target, std::move(getter), std::move(setter), to, duration);
}
TweenHandle Int(Object* target, SmallFunction<int()> getter, SmallFunction<void(int)> setter, int to, float duration) {
    return Make(g_int, TweenKind::Int, target, std::move(getter), std::move(setter), to, duration);
}
TweenHandle Vector(Object* target, SmallFunction<Vec3()> getter, SmallFunction<void(Vec3)> setter, Vec3 to, float duration) {
    return Make(g_vector, TweenKind::Vector, target, std::move(getter), std::move(setter), to, duration);
}
TweenHandle Colour(Object* target, SmallFunction<Color()> getter, SmallFunction<void(Color)> setter, Color to, float duration) {
    return Make(g_colour, TweenKind::Color, target, std::move(getter), std::move(setter), to, duration);
}

void KillAll(Object* target) {
    if (target == nullptr) return;
    const ObjectId id = target->Id();
    g_float.KillAll(id);
    g_int.KillAll(id);
    g_vector.KillAll(id);
    g_colour.KillAll(id);
}

// Includes tweens still waiting out their delay.
std::size_t ActiveCount() { return g_float.live + g_int.live + g_vector.live + g_colour.live; }

// The order is fixed: in one call, callbacks of float tweens run before those of int, vector and
// colour tweens.
void Advance(float scaledDelta, float unscaledDelta) {
    g_float.Advance(scaledDelta, unscaledDelta);
    g_int.Advance(scaledDelta, unscaledDelta);
    g_vector.Advance(scaledDelta, unscaledDelta);
    g_colour.Advance(scaledDelta, unscaledDelta);
}

void Clear() {
    g_float.Clear();
    g_int.Clear();
    g_vector.Clear();
    g_colour.Clear();
}

}  // namespace Tween
}  // namespace eng
