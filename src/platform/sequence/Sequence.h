#pragma once
// Timed sequences: C++20 coroutines stepped by the engine once per frame. A sequence is started
// on a component, runs its first step inside the starting call, and may wait scaled seconds, one
// frame, or the end of another sequence. It ends with its component.
//
//   Sequence Blink() { Show(); co_await Wait(0.15f); Hide(); }
//   StartSequence(Blink());
#include <cstdint>
#include <utility>

#include "platform/registry/Object.h"
#include "platform/util/Coroutine.h"

namespace eng {

struct SequenceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const SequenceHandle&, const SequenceHandle&) = default;

    // Awaiting a handle waits until that sequence has ended (at once if it already has).
    bool await_ready() const noexcept;
    void await_suspend(coro::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};

enum class WaitKind : uint8_t { None, Seconds, Frame, Sequence };

class Sequence {
public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double waitRemaining = 0.0;
        uint64_t suspendedFrame = 0;
        SequenceHandle waitFor;

        Sequence get_return_object() { return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// co_await Wait(s): resumes in the first later frame where the scaled time since the wait
// began reaches s.
struct Wait {
    explicit Wait(float duration) : seconds(duration) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// The scheduler of all running sequences (one per process, main thread only).
class SequenceRunner {
public:
    static SequenceHandle Start(ObjectId owner, Sequence sequence);
    static void Stop(SequenceHandle handle);
    static void StopAllOwnedBy(ObjectId owner);
    static bool IsRunning(SequenceHandle handle);
    // The frame's resume step.
    static void ResumeDue(double scaledDelta);
    static void Clear();
    static std::size_t RunningCount();
};

}  // namespace eng
