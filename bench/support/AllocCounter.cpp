#include "support/AllocCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_trace{false};
thread_local bool t_inTrace = false;

void Count(std::size_t n, const char* kind) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    char head[80];
    const int len = __builtin_snprintf(head, sizeof head, "-- %s of %zu bytes\n", kind, n);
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

#if defined(__SANITIZE_ADDRESS__)
#define DUEL_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUEL_BENCH_SANITIZED 1
#endif
#endif

#ifndef DUEL_BENCH_SANITIZED
// The C allocator itself, so that what the physics library (and anything else) takes with
// malloc counts as well as operator new, which goes through malloc. glibc lets a program define
// these and reach its own through the __libc_ entry points.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    Count(n, "malloc");
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t size) {
    Count(count * size, "calloc");
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t n) {
    // Shrinking or freeing through realloc takes nothing new.
    if (p == nullptr || n > 0) Count(n, "realloc");
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t n) {
    Count(n, "memalign");
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count(n, "aligned_alloc");
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    Count(n, "posix_memalign");
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(std::size_t n) {
    Count(n, "valloc");
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) {
    Count(n, "pvalloc");
    return __libc_pvalloc(n);
}
}  // extern "C"
// operator new and delete stay the library's: they take and give back through the functions
// above, so each allocation counts once.
#else
// Under the sanitizers the runtime owns malloc; only operator new is counted there.
void* operator new(std::size_t n) {
    Count(n, "operator new");
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count(n, "operator new");
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
