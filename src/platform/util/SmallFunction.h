/*
 * Hides a callable's type behind a static table of three functions: invoke, move and destroy. The
 * constructor puts the callable in the buffer or on the heap and points ops_ at the matching
 * table; calls, moves and destruction then go through that pointer. A null ops_ means empty, with
 * nothing in the buffer to destroy.
 */
#pragma once
// A move-only callable with inline storage: tweens, delayed calls and listeners keep their
// callbacks without touching the heap as long as the captures fit the buffer.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace eng {

template <class Sig, std::size_t Capacity = 48>
class SmallFunction;

template <class R, class... Args, std::size_t Capacity>
class SmallFunction<R(Args...), Capacity> {
public:
    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}

    // Excluding SmallFunction itself keeps this greedy template from competing with the move
    // constructor; a callable that does not fit the signature drops out of overload resolution.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction> &&
                                                std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    SmallFunction(F&& f) {
        using Fn = std::decay_t<F>;
        // Moving a SmallFunction is noexcept, so a callable whose move may throw goes to the heap
        // even if it fits. With the default Capacity a 48-byte callable can stay inline, a 49-byte
        // one cannot.
        if constexpr (sizeof(Fn) <= Capacity && alignof(Fn) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Fn>) {
            new (buffer_) Fn(std::forward<F>(f));
            ops_ = &InlineOps<Fn>::table;
        } else {
            *reinterpret_cast<Fn**>(buffer_) = new Fn(std::forward<F>(f));
            ops_ = &HeapOps<Fn>::table;
        }
    }

    SmallFunction(SmallFunction&& other) noexcept { MoveFrom(other); }
    SmallFunction& operator=(SmallFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    SmallFunction(const SmallFunction&) = delete;
    SmallFunction& operator=(const SmallFunction&) = delete;
    ~SmallFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }

    // Needs a non-empty object, so test operator bool first. The const_cast lets a const
    // SmallFunction run a callable that changes its own captures.
    R operator()(Args... args) const { return ops_->invoke(const_cast<unsigned char*>(buffer_), std::forward<Args>(args)...); }

    void Reset() {
        if (ops_ != nullptr) {
            ops_->destroy(buffer_);
            ops_ = nullptr;
        }
    }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*move)(void* dst, void* src);
        void (*destroy)(void*);
    };

    template <class Fn>
    struct InlineOps {
        static R Invoke(void* p, Args&&... args) { return (*static_cast<Fn*>(p))(std::forward<Args>(args)...); }
        static void Move(void* dst, void* src) {
            new (dst) Fn(std::move(*static_cast<Fn*>(src)));
            static_cast<Fn*>(src)->~Fn();
        }
        static void Destroy(void* p) { static_cast<Fn*>(p)->~Fn(); }
        static constexpr Ops table{&Invoke, &Move, &Destroy};
    };

    template <class Fn>
    struct HeapOps {
        static R Invoke(void* p, Args&&... args) { return (**static_cast<Fn**>(p))(std::forward<Args>(args)...); }
        // Only the pointer changes hands, so the source must then be forgotten, not destroyed, or
        // the callable would be deleted twice.
        static void Move(void* dst, void* src) { *static_cast<Fn**>(dst) = *static_cast<Fn**>(src); }
        static void Destroy(void* p) { delete *static_cast<Fn**>(p); }
        static constexpr Ops table{&Invoke, &Move, &Destroy};
    };

    // Expects this object to be empty: anything still held would be overwritten without being
    // destroyed.
    void MoveFrom(SmallFunction& other) {
        if (other.ops_ != nullptr) {
            other.ops_->move(buffer_, other.buffer_);
            ops_ = other.ops_;
            other.ops_ = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char buffer_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace eng
