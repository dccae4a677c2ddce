#pragma once
// A picture that a camera draws into and an interface image shows (a turning model in a
// panel, say). It only names a size: the renderer keeps the GPU side (colour and depth) and
// drops it once the last owner lets go. Nothing here needs a graphics context, so headless
// runs build and use these too.
#include <cstdint>
#include <memory>

namespace eng {

class RenderTexture {
public:
    RenderTexture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Unique per texture; the renderer keys its framebuffers on it.
    uint64_t id() const { return id_; }

    static std::shared_ptr<RenderTexture> Make(int width, int height) { return std::make_shared<RenderTexture>(width, height); }

private:
    int width_, height_;
    uint64_t id_;
};

}  // namespace eng
