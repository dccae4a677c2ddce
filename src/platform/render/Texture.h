#pragma once
// A picture a material wraps around its mesh: RGBA8 pixels, rows from the top, made by code on
// the CPU. Like meshes, textures are shared (shared_ptr<const Texture>) and the renderer
// uploads each one once, with mipmaps, repeating at the edges.
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    // Unique per texture; the renderer keys its GPU copies on it.
    uint64_t id() const { return id_; }

    static std::shared_ptr<const Texture> Make(int width, int height, std::vector<uint8_t> rgba);

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
    uint64_t id_;
};

}  // namespace eng
