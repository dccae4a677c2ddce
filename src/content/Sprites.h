#pragma once
// The interface's pictures, drawn in code once at start-up: white (or lightly shaded) shapes,
// so that an image's colour tints them, plus a few that carry their own colours (the coin, the
// switches). "_dim" variants are the same shapes darker, for things that cannot be used now.
//
//   eng::Renderer renderer; renderer.Initialize();
//   content::RegisterSprites(renderer);
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace eng {
class Renderer;
}

namespace content {

struct SpriteImage {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, not premultiplied

    // The pixel at column x, row y (from the top).
    eng::Color At(int x, int y) const;
};

// Every picture the level scene names. Pure computation (no GL); the same every call.
const std::vector<SpriteImage>& SpriteImages();

// Hands every picture to the renderer (needs its GL context current).
void RegisterSprites(eng::Renderer& renderer);

}  // namespace content
