// Draws the page's home-screen icons from the game's own pictures: the red crosshair over the
// dusk of the duel's sky, on a square that fills the icon (a launcher may round its corners).
// Run at build time: duel_icons DIR writes DIR/icon-192.png and DIR/icon-512.png.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/Sprites.h"

namespace {

// Where the two pictures lie, in parts of the icon's size (top left corner, side): the
// crosshair's ring reaches 0.32 from the centre, the coin's rim 0.34.
constexpr float kCrossAt = 0.2f, kCrossSize = 0.5f;
constexpr float kCoinAt = 0.55f, kCoinSize = 0.22f;

const content::SpriteImage* Find(const std::string& name) {
    for (const content::SpriteImage& s : content::SpriteImages())
        if (s.name == name) return &s;
    return nullptr;
}

// The picture's colour at (u, v) in [0, 1], bilinear.
eng::Color Sample(const content::SpriteImage& s, float u, float v) {
    const float x = std::clamp(u * s.width - 0.5f, 0.f, s.width - 1.f);
    const float y = std::clamp(v * s.height - 0.5f, 0.f, s.height - 1.f);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
    const float fx = x - x0, fy = y - y0;
    return eng::Lerp(eng::Lerp(s.At(x0, y0), s.At(x1, y0), fx), eng::Lerp(s.At(x0, y1), s.At(x1, y1), fx), fy);
}

bool Write(const std::string& path, int size) {
    const content::SpriteImage* cross = Find("crosshair");
    const content::SpriteImage* coin = Find("coin");
    if (cross == nullptr || coin == nullptr) {
        std::fprintf(stderr, "duel_icons: the game has no crosshair or coin picture\n");
        return false;
    }
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * size * 4);
    const eng::Color top{0.16f, 0.18f, 0.32f, 1.f}, bottom{0.85f, 0.52f, 0.32f, 1.f};
    const eng::Color red{0.93f, 0.16f, 0.14f, 1.f};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            eng::Color c = eng::Lerp(top, bottom, v);
            // The crosshair over the middle and the coin at its lower right, both inside the
            // circle of 40% of the icon's size around its centre, which every launcher's mask
            // keeps (the icons are "maskable": a launcher may cut them to a circle).
            const float cu = (u - kCoinAt) / kCoinSize, cv = (v - kCoinAt) / kCoinSize;
            if (cu >= 0.f && cu <= 1.f && cv >= 0.f && cv <= 1.f) {
                const eng::Color k = Sample(*coin, cu, cv);
                c = eng::Lerp(c, eng::Color{k.r, k.g, k.b, 1.f}, k.a);
            }
            const float xu = (u - kCrossAt) / kCrossSize, xv = (v - kCrossAt) / kCrossSize;
            if (xu >= 0.f && xu <= 1.f && xv >= 0.f && xv <= 1.f) {
                const eng::Color k = Sample(*cross, xu, xv);
                const eng::Color tint{red.r * k.r, red.g * k.g, red.b * k.b, 1.f};
                c = eng::Lerp(c, tint, k.a);
            }
            unsigned char* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<unsigned char>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255.f));
            p[1] = static_cast<unsigned char>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255.f));
            p[2] = static_cast<unsigned char>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255.f));
            p[3] = 255;
        }
    }
    if (stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4) == 0) {
        std::fprintf(stderr, "duel_icons: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: duel_icons DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    return Write(dir + "/icon-192.png", 192) && Write(dir + "/icon-512.png", 512) ? 0 : 1;
}
