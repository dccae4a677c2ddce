// The physics library's small allocations served from kept blocks. A pooled object that enters
// the world again (a fired bullet) makes the library allocate its broadphase entry anew, and a
// swept body's step allocates its list of predictive contacts: with the blocks of earlier ones
// kept for reuse, a running duel allocates nothing once every size has been seen.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

#include "platform/physics/BulletWorld.h"

namespace eng::physics_detail {
namespace {

constexpr std::size_t kGrain = 16;          // block sizes step by this (malloc's own alignment)
constexpr std::size_t kClasses = 32;        // so blocks of up to 512 bytes are kept
constexpr std::size_t kChunkBytes = 16384;  // carved into blocks of one size

struct Chunk {
    char* begin;
    std::size_t sizeClass;
};

struct Pool {
    std::mutex lock;
    std::array<void*, kClasses> free{};  // a list through the blocks' first word, per size class
    std::vector<Chunk> chunks;           // sorted by address
};

// Never destroyed: the library may free blocks while the program's statics go away.
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

const Chunk* ChunkOf(const Pool& pool, const void* p) {
    const char* c = static_cast<const char*>(p);
    auto it =
        std::upper_bound(pool.chunks.begin(), pool.chunks.end(), c, [](const char* x, const Chunk& k) { return x < k.begin; });
    if (it == pool.chunks.begin()) return nullptr;
    --it;
    return c < it->begin + kChunkBytes ? &*it : nullptr;
}

void* Allocate(std::size_t size) {
    const std::size_t sizeClass = std::max<std::size_t>(1, (size + kGrain - 1) / kGrain);
    if (sizeClass > kClasses) return std::malloc(size);  // (the library zeroes what it is given)
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    void*& head = pool.free[sizeClass - 1];
    if (head == nullptr) {
        char* chunk = static_cast<char*>(std::malloc(kChunkBytes));
        if (chunk == nullptr) return nullptr;
        const Chunk entry{chunk, sizeClass};
        pool.chunks.insert(std::upper_bound(pool.chunks.begin(), pool.chunks.end(), chunk,
                                            [](const char* x, const Chunk& k) { return x < k.begin; }),
                           entry);
        const std::size_t bytes = sizeClass * kGrain;
        for (std::size_t at = 0; at + bytes <= kChunkBytes; at += bytes) {
            void* block = chunk + at;
            *static_cast<void**>(block) = head;
            head = block;
        }
    }
    void* block = head;
    head = *static_cast<void**>(block);
    return block;
}

void Release(void* p) {
    if (p == nullptr) return;
    Pool& pool = ThePool();
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        if (const Chunk* chunk = ChunkOf(pool, p)) {
            void*& head = pool.free[chunk->sizeClass - 1];
            *static_cast<void**>(p) = head;
            head = p;
            return;
        }
    }
    std::free(p);  // a large block, or one the library had before the pool was in place
}

}  // namespace

void UseBulletPool() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(&Allocate, &Release);
        return true;
    }();
    (void)installed;
}

}  // namespace eng::physics_detail
