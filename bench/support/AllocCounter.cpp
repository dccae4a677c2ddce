#include "support/AllocCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_trace{false};
thread_local bool t_inTrace = false;

void Count(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    char head[64];
    const int len = __builtin_snprintf(head, sizeof head, "-- allocation of %zu bytes\n", n);
    if (len > 0) (void)!write(2, head, static_cast<std::size_t>(len));
    backtrace_symbols_fd(frames, depth, 2);
    t_inTrace = false;
}
}  // namespace

namespace bench {
uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void SetAllocationTrace(bool on) {
    if (on) {
        // backtrace() loads its unwinder on first use; do it before anything is traced.
        void* frames[2];
        backtrace(frames, 2);
    }
    g_trace.store(on, std::memory_order_relaxed);
}
}  // namespace bench

void* operator new(std::size_t n) {
    Count(n);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count(n);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
