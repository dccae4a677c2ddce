/*
 * Rounds small requests up to a size class and serves them from that class's free list, or from
 * malloc when the list is empty; larger ones go straight to the heap.
 */
#include "platform/util/FramePool.h"

#include <cstdlib>
#include <new>

namespace eng {
namespace {

constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 64;  // blocks up to 4 KiB are pooled

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* g_free[kClasses] = {};

// 65 bytes give (65 + 63) / 64 - 1 = 1, the 128-byte class. The size must be at least 1, since 0
// would wrap around.
std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* FramePool::Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size == 0 ? 1 : size);
    if (c >= kClasses) {
        void* p = std::malloc(size);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    if (FreeBlock* b = g_free[c]) {
        g_free[c] = b->next;
        return b;
    }
    void* p = std::malloc((c + 1) * kGranule);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The size must be the one given to Allocate, as it alone picks the list.
void FramePool::Free(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    const std::size_t c = ClassOf(size == 0 ? 1 : size);
    if (c >= kClasses) {
        std::free(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g_free[c];
    g_free[c] = b;
}

}  // namespace eng
