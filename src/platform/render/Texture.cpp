#include "platform/render/Texture.h"

#include <atomic>

namespace eng {

namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)), id_(g_nextTextureId++) {
    // A short buffer would read past its end on the GPU: pad it with white.
    const std::size_t need =
        static_cast<std::size_t>(width_ > 0 ? width_ : 0) * static_cast<std::size_t>(height_ > 0 ? height_ : 0) * 4;
    if (rgba_.size() < need) rgba_.resize(need, 255);
}

std::shared_ptr<const Texture> Texture::Make(int width, int height, std::vector<uint8_t> rgba) {
    return std::make_shared<const Texture>(width, height, std::move(rgba));
}

}  // namespace eng
