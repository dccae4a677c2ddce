#include "platform/camera/RenderTexture.h"

#include <algorithm>
#include <atomic>

namespace eng {

namespace {
std::atomic<uint64_t> g_nextId{1};
}

// At least one pixel each way: a framebuffer of no size cannot be made.
RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), id_(g_nextId.fetch_add(1)) {}

}  // namespace eng
