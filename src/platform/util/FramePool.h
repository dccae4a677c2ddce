#pragma once
// Size-class free lists for small, short-lived blocks (coroutine frames). Blocks are kept for
// reuse instead of being returned to the heap, so a game that has warmed up allocates nothing.
#include <cstddef>

namespace eng {

class FramePool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* p, std::size_t size) noexcept;
};

}  // namespace eng
