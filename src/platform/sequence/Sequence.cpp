/*
 * Schedules coroutines in a table of slots: Start takes over the frame and runs the first step,
 * the awaiters store in the promise what is waited for, and ResumeDue steps those whose wait is
 * over. Step is the one place where a coroutine is resumed, and it releases the slot when the body
 * has ended or was stopped while running. The table may grow during a resume, so references into
 * it must be fetched again afterwards.
 */
#include "platform/sequence/Sequence.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/util/FramePool.h"

namespace eng {
namespace {

struct Entry {
    Sequence::Handle handle;
    ObjectId owner;
    uint32_t generation = 1;
    bool live = false;
    bool running = false;        // inside resume() right now
    bool stopRequested = false;  // stopped while running: destroyed when it suspends
};

std::vector<Entry> g_entries(1);  // slot 0 stays unused so that a zero handle is null
std::vector<uint32_t> g_free;
// The sequence whose coroutine is running (for awaiters to find their own slot).
uint32_t g_current = 0;

Entry* Find(SequenceHandle h) {
    if (h.index == 0 || h.index >= g_entries.size()) return nullptr;
    Entry& e = g_entries[h.index];
    return (e.live && e.generation == h.generation) ? &e : nullptr;
}

void Release(uint32_t index) {
    Entry& e = g_entries[index];
    if (e.handle) e.handle.destroy();
    e.handle = {};
    e.live = false;
    e.running = false;
    e.stopRequested = false;
    // Makes old handles stale: once slot 3 is released at generation 1, a kept {3, 1} no longer
    // matches generation 2. Zero is skipped on wrap-around because a default handle carries it.
    ++e.generation;
    if (e.generation == 0) e.generation = 1;
    g_free.push_back(index);
}

void ResumeWaitersOf(SequenceHandle ended);

// Runs one step; finishes the entry if the coroutine ended or was stopped meanwhile.
void Step(uint32_t index) {
    Entry& e0 = g_entries[index];
    // Taken before the step, because Release raises the generation and the waiters hold the old
    // one.
    const SequenceHandle self{index, e0.generation};
    const uint32_t previous = g_current;
    g_current = index;
    e0.running = true;
    Sequence::Handle h = e0.handle;
    h.promise().waitKind = WaitKind::None;
    h.resume();
    g_current = previous;
    Entry& e = g_entries[index];  // the vector may have grown
    e.running = false;
    // Final suspension keeps the finished frame alive, so done() may be asked here and Release can
    // destroy the frame.
    if (h.done() || e.stopRequested) {
        Release(index);
        ResumeWaitersOf(self);
    }
}

// Steps the waiters at once, in slot order, within the frame in which the awaited sequence ended.
// A waiter that ends in turn resumes its own waiters through the nested Step, so a chain of waits
// can unwind in one call.
void ResumeWaitersOf(SequenceHandle ended) {
    for (uint32_t i = 1; i < g_entries.size(); ++i) {
        Entry& e = g_entries[i];
        if (!e.live || e.running) continue;
        auto& p = e.handle.promise();
        if (p.waitKind == WaitKind::Sequence && p.waitFor == ended) Step(i);
    }
}

}  // namespace

// Rethrows only to get at the message; the process ends after logging, so no exception reaches the
// code that resumed the sequence.
void Sequence::promise_type::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& ex) {
        Log::Error(std::string("Unhandled exception in a timed sequence: ") + ex.what());
    } catch (...) {
        Log::Error("Unhandled exception in a timed sequence");
    }
    std::terminate();
}

void* Sequence::promise_type::operator new(std::size_t size) { return FramePool::Allocate(size); }
void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept { FramePool::Free(p, size); }

// Also true for a null handle, so awaiting one goes on without suspending.
bool SequenceHandle::await_ready() const noexcept { return !SequenceRunner::IsRunning(*this); }

void SequenceHandle::await_suspend(coro::coroutine_handle<> h) const noexcept {
    // The handle arrives without its promise type, so this conversion holds only when the awaiting
    // coroutine is itself a Sequence.
    auto& p = Sequence::Handle::from_address(h.address()).promise();
    p.waitKind = WaitKind::Sequence;
    p.waitFor = *this;
    p.suspendedFrame = Time::frameCount;
}

void Wait::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.waitKind = WaitKind::Seconds;
    p.waitRemaining = seconds;
    p.suspendedFrame = Time::frameCount;
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.waitKind = WaitKind::Frame;
    p.suspendedFrame = Time::frameCount;
}

SequenceHandle SequenceRunner::Start(ObjectId owner, Sequence sequence) {
    Sequence::Handle h = sequence.Release();
    if (!h) return {};
    uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        index = static_cast<uint32_t>(g_entries.size());
        g_entries.emplace_back();
    }
    Entry& e = g_entries[index];
    e.handle = h;
    e.owner = owner;
    e.live = true;
    // Built before the step, which may end the sequence and free the slot; the caller then gets a
    // handle for which IsRunning is already false.
    const SequenceHandle handle{index, e.generation};
    Step(index);  // the first step runs inside the starting call
    return handle;
}

void SequenceRunner::Stop(SequenceHandle handle) {
    Entry* e = Find(handle);
    if (e == nullptr) return;
    // A coroutine's frame must not be destroyed while it runs, so Step releases it once it
    // suspends.
    if (e->running) {
        e->stopRequested = true;
        return;
    }
    Release(handle.index);
    // Sequences waiting for it see it ended at their next resume step.
}

void SequenceRunner::StopAllOwnedBy(ObjectId owner) {
    for (uint32_t i = 1; i < g_entries.size(); ++i) {
        Entry& e = g_entries[i];
        if (!e.live || !(e.owner == owner)) continue;
        if (e.running) {
            e.stopRequested = true;
        } else {
            Release(i);
        }
    }
}

bool SequenceRunner::IsRunning(SequenceHandle handle) { return Find(handle) != nullptr; }

void SequenceRunner::ResumeDue(double scaledDelta) {
    const uint64_t frame = Time::frameCount;
    const std::size_t count = g_entries.size();
    for (uint32_t i = 1; i < count && i < g_entries.size(); ++i) {
        Entry& e = g_entries[i];
        if (!e.live || e.running) continue;
        auto& p = e.handle.promise();
        if (p.suspendedFrame >= frame) continue;  // began waiting this frame
        bool due = false;
        switch (p.waitKind) {
            case WaitKind::Seconds:
                // A Wait(0.5f) begun in frame 10 first loses time in frame 11; at 0.25 a frame it
                // is due in frame 12.
                p.waitRemaining -= scaledDelta;
                // Tolerance for the float sums of frame times (9 x 1/60 reaches 0.15).
                due = p.waitRemaining <= 1e-7;
                break;
            case WaitKind::Frame: due = true; break;
            // Catches waits on a sequence that Stop released directly, since that path does not
            // step the waiters.
            case WaitKind::Sequence: due = !IsRunning(p.waitFor); break;
            case WaitKind::None: due = true; break;
        }
        if (due) Step(i);
    }
}

void SequenceRunner::Clear() {
    for (uint32_t i = 1; i < g_entries.size(); ++i) {
        if (g_entries[i].live) Release(i);
    }
}

std::size_t SequenceRunner::RunningCount() {
    std::size_t n = 0;
    for (const Entry& e : g_entries) n += e.live ? 1 : 0;
    return n;
}

}  // namespace eng
