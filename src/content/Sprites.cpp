#include "content/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/Renderer.h"

namespace content {

namespace {

using eng::Color;
using eng::Vec2;

constexpr float kPi = 3.14159265358979f;

// Shapes are signed distances in pixels (negative inside); the edge is anti-aliased over one
// pixel. Coordinates: pixels from the picture's centre, y up.
using Shape = std::function<float(Vec2)>;

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, Color(0.f, 0.f, 0.f, 0.f)) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Paints `c` over what is there, weighted by the shape's coverage of each pixel.
    void Fill(const Shape& shape, Color c) {
        Paint([&](Vec2 p) { return std::clamp(0.5f - shape(p), 0.f, 1.f); }, c);
    }
    // Paints with an arbitrary coverage 0..1 (gradients).
    void Paint(const std::function<float(Vec2)>& coverage, Color c) {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const Vec2 p(static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(w_),
                             0.5f * static_cast<float>(h_) - (static_cast<float>(y) + 0.5f));
                const float a = coverage(p) * c.a;
                if (a <= 0.f) continue;
                Color& d = px_[static_cast<std::size_t>(y) * w_ + x];
                // "Over", premultiplied while composing.
                d.r = c.r * a + d.r * (1.f - a);
                d.g = c.g * a + d.g * (1.f - a);
                d.b = c.b * a + d.b * (1.f - a);
                d.a = a + d.a * (1.f - a);
            }
        }
    }

    // Straight alpha bytes. Fully clear pixels keep white, so that filtering at a white
    // shape's edge does not pull in a dark fringe.
    SpriteImage Finish(std::string name, float brightness = 1.f, float opacity = 1.f) const {
        SpriteImage out;
        out.name = std::move(name);
        out.width = w_;
        out.height = h_;
        out.rgba.resize(px_.size() * 4);
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Color& c = px_[i];
            Color s = c.a > 1e-4f ? Color(c.r / c.a, c.g / c.a, c.b / c.a, c.a) : Color(1.f, 1.f, 1.f, 0.f);
            out.rgba[i * 4 + 0] = byte(s.r * brightness);
            out.rgba[i * 4 + 1] = byte(s.g * brightness);
            out.rgba[i * 4 + 2] = byte(s.b * brightness);
            out.rgba[i * 4 + 3] = byte(s.a * opacity);
        }
        return out;
    }

private:
    int w_, h_;
    std::vector<Color> px_;
};

// ---- Distances ----

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float RoundBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
    const Vec2 q = glm::abs(p - c) - half + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

float Segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
    return glm::length(pa - ba * h);
}

// A closed polygon, either winding.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A heart with its tip at the origin, about 1 unit tall.
float HeartUnit(Vec2 p) {
    p.x = std::abs(p.x);
    if (p.y + p.x > 1.f) return glm::length(p - Vec2(0.25f, 0.75f)) - std::sqrt(2.f) / 4.f;
    const Vec2 top = p - Vec2(0.f, 1.f);
    const Vec2 mid = p - Vec2(0.5f * std::max(p.x + p.y, 0.f));
    return std::sqrt(std::min(glm::dot(top, top), glm::dot(mid, mid))) * (p.x - p.y < 0.f ? -1.f : 1.f);
}

// A stroked arc of radius r and thickness t from angle a0 over `sweep` (radians, counter-
// clockwise), with round ends.
float Arc(Vec2 p, float r, float t, float a0, float sweep) {
    float a = std::atan2(p.y, p.x) - a0;
    a = std::fmod(a, 2.f * kPi);
    if (a < 0.f) a += 2.f * kPi;
    if (a <= sweep) return std::abs(glm::length(p) - r) - t * 0.5f;
    const Vec2 e0 = r * Vec2(std::cos(a0), std::sin(a0));
    const Vec2 e1 = r * Vec2(std::cos(a0 + sweep), std::sin(a0 + sweep));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - t * 0.5f;
}

// ---- Pictures ----

SpriteImage MakeCircle(const std::string& name, float brightness = 1.f) {
    Canvas c(128, 128);
    c.Fill([](Vec2 p) { return Circle(p, Vec2(0.f), 62.f); }, eng::Color::White());
    return c.Finish(name, brightness);
}

SpriteImage MakeRounded(const std::string& name, float brightness = 1.f) {
    Canvas c(128, 128);
    // Stretched over wide buttons, so a modest radius keeps the corners from flattening out.
    c.Fill([](Vec2 p) { return RoundBox(p, Vec2(0.f), Vec2(63.f), 20.f); }, eng::Color::White());
    // A slightly darker lower edge gives the flat colour a little depth.
    c.Fill([](Vec2 p) { return std::max(RoundBox(p, Vec2(0.f), Vec2(63.f), 20.f), p.y + 52.f); }, Color(0.8f, 0.8f, 0.8f, 1.f));
    return c.Finish(name, brightness);
}

// A ring broken at the four points of the compass, and a dot in the middle; a dark rim keeps
// it readable over a bright sky.
SpriteImage MakeCrosshair() {
    Canvas c(128, 128);
    const float r = 44.f, t = 9.f, gap = 0.30f;  // gap half-width, radians
    auto ring = [=](Vec2 p) {
        const float len = glm::length(p);
        const float ang = std::atan2(p.y, p.x);
        const float dev = std::abs(std::remainder(ang, kPi * 0.5f));
        const float cut = dev < gap ? len * std::sin(gap - dev) : -len * std::sin(dev - gap);
        return std::max(std::abs(len - r) - t * 0.5f, cut);
    };
    auto ticks = [=](Vec2 p) {
        // Short marks inside the gaps, pointing at the centre.
        const Vec2 a = glm::abs(p);
        const float h = Segment(Vec2(a.x, p.y), Vec2(r - 14.f, 0.f), Vec2(r + 12.f, 0.f));
        const float v = Segment(Vec2(p.x, a.y), Vec2(0.f, r - 14.f), Vec2(0.f, r + 12.f));
        return std::min(h, v) - 2.5f;
    };
    auto dot = [](Vec2 p) { return Circle(p, Vec2(0.f), 6.5f); };
    auto all = [=](Vec2 p) { return std::min({ring(p), ticks(p), dot(p)}); };
    c.Fill([=](Vec2 p) { return all(p) - 3.f; }, Color(0.f, 0.f, 0.f, 0.55f));
    c.Fill(all, eng::Color::White());
    return c.Finish("crosshair");
}

SpriteImage MakeStar() {
    Canvas c(128, 128);
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.f;
        const float r = i % 2 == 0 ? 61.f : 25.f;
        v.emplace_back(r * std::cos(a), r * std::sin(a) - 4.f);
    }
    c.Fill([&](Vec2 p) { return Polygon(p, v) - 1.5f; }, eng::Color::White());
    return c.Finish("star");
}

// The same star, not yet chosen: a thick outline round a faint inside.
SpriteImage MakeStarEmpty() {
    Canvas c(128, 128);
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.f;
        const float r = i % 2 == 0 ? 58.f : 24.f;
        v.emplace_back(r * std::cos(a), r * std::sin(a) - 4.f);
    }
    c.Fill([&](Vec2 p) { return Polygon(p, v); }, Color(1.f, 1.f, 1.f, 0.18f));
    c.Fill([&](Vec2 p) { return std::abs(Polygon(p, v)) - 4.f; }, eng::Color::White());
    return c.Finish("star_empty");
}

SpriteImage MakeHeart(const std::string& name, float brightness) {
    Canvas c(128, 128);
    const float scale = 100.f;
    c.Fill([=](Vec2 p) { return HeartUnit((p - Vec2(0.f, -50.f)) / scale) * scale; }, eng::Color::White());
    return c.Finish(name, brightness);
}

// A cartridge standing up: a shaded tip, a groove, the case and its rim.
SpriteImage MakeBullet(const std::string& name, float brightness) {
    Canvas c(64, 128);
    const float halfW = 19.f;
    auto tip = [=](Vec2 p) {
        const Vec2 q = (p - Vec2(0.f, 14.f)) / Vec2(halfW, 46.f);
        const float e = (glm::length(q) - 1.f) * halfW;
        return std::max(e, -(p.y - 14.f));
    };
    auto body = [=](Vec2 p) { return RoundBox(p, Vec2(0.f, -20.f), Vec2(halfW, 34.f), 2.f); };
    auto rim = [=](Vec2 p) { return RoundBox(p, Vec2(0.f, -57.f), Vec2(halfW + 3.f, 5.f), 2.f); };
    c.Fill(tip, Color(0.78f, 0.78f, 0.78f, 1.f));
    c.Fill(body, eng::Color::White());
    c.Fill(rim, Color(0.86f, 0.86f, 0.86f, 1.f));
    // The groove where the tip sits in the case.
    c.Fill([=](Vec2 p) { return std::max(RoundBox(p, Vec2(0.f, 11.f), Vec2(halfW + 1.f, 1.5f), 0.f), body(p)); },
           Color(0.45f, 0.45f, 0.45f, 1.f));
    // A light stripe down the case's left side.
    c.Fill([=](Vec2 p) { return std::max(RoundBox(p, Vec2(-9.f, -20.f), Vec2(3.f, 28.f), 3.f), body(p)); },
           Color(1.f, 1.f, 1.f, 1.f));
    return c.Finish(name, brightness);
}

SpriteImage MakeCheck() {
    Canvas c(128, 128);
    const Vec2 a(-38.f, 2.f), b(-12.f, -26.f), d(40.f, 32.f);
    c.Fill([=](Vec2 p) { return std::min(Segment(p, a, b), Segment(p, b, d)) - 9.f; }, eng::Color::White());
    return c.Finish("check");
}

SpriteImage MakeGlow() {
    Canvas c(128, 128);
    c.Paint(
        [](Vec2 p) {
            const float k = std::clamp(1.f - glm::length(p) / 63.f, 0.f, 1.f);
            return k * k;
        },
        eng::Color::White());
    return c.Finish("glow");
}

// A pill-shaped switch in its own colours: green with the knob right when on, grey with the
// knob left when off.
SpriteImage MakeSwitch(bool on) {
    Canvas c(256, 128);
    const Vec2 half(122.f, 52.f);
    c.Fill([=](Vec2 p) { return RoundBox(p, Vec2(0.f), half + Vec2(3.f), half.y + 3.f); }, Color(0.f, 0.f, 0.f, 0.35f));
    c.Fill([=](Vec2 p) { return RoundBox(p, Vec2(0.f), half, half.y); },
           on ? Color(0.3f, 0.78f, 0.36f, 1.f) : Color(0.42f, 0.4f, 0.46f, 1.f));
    const Vec2 knob(on ? half.x - half.y : -(half.x - half.y), 0.f);
    c.Fill([=](Vec2 p) { return Circle(p, knob + Vec2(0.f, -3.f), 44.f); }, Color(0.f, 0.f, 0.f, 0.25f));
    c.Fill([=](Vec2 p) { return Circle(p, knob, 43.f); }, on ? eng::Color::White() : Color(0.82f, 0.8f, 0.85f, 1.f));
    return c.Finish(on ? "switch_on" : "switch_off");
}

// Two arrows chasing each other round a circle.
SpriteImage MakeReload(const std::string& name, float brightness, float opacity) {
    Canvas c(128, 128);
    const float r = 40.f, t = 13.f, sweep = kPi * 0.72f;
    auto arrows = [=](Vec2 p) {
        float d = 1e9f;
        for (int k = 0; k < 2; ++k) {
            const float a0 = kPi * 0.6f + static_cast<float>(k) * kPi;
            d = std::min(d, Arc(p, r, t, a0, sweep));
            // The head at the arc's end, pointing along it (counter-clockwise).
            const float ae = a0 + sweep;
            const Vec2 radial(std::cos(ae), std::sin(ae));
            const Vec2 tangent(-radial.y, radial.x);
            const Vec2 base = r * radial;
            const std::vector<Vec2> head = {base + radial * 20.f, base + tangent * 24.f, base - radial * 20.f};
            d = std::min(d, Polygon(p, head));
        }
        return d;
    };
    c.Fill(arrows, eng::Color::White());
    return c.Finish(name, brightness, opacity);
}

// A cog wheel: eight teeth round a ring.
SpriteImage MakeGear() {
    Canvas c(128, 128);
    auto gear = [](Vec2 p) {
        float d = Circle(p, Vec2(0.f), 40.f);
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * kPi / 4.f;
            const Vec2 u(std::cos(a), std::sin(a)), v(-u.y, u.x);
            const Vec2 q(glm::dot(p, u), glm::dot(p, v));  // in the tooth's own axes
            d = std::min(d, RoundBox(q, Vec2(46.f, 0.f), Vec2(14.f, 10.f), 3.f));
        }
        return std::max(d, -Circle(p, Vec2(0.f), 17.f));
    };
    c.Fill(gear, eng::Color::White());
    return c.Finish("gear");
}

// A gold coin in its own colours: a darker rim, a raised face and a shine.
SpriteImage MakeCoin() {
    Canvas c(128, 128);
    c.Fill([](Vec2 p) { return Circle(p, Vec2(0.f), 62.f); }, Color(0.8f, 0.52f, 0.08f, 1.f));
    c.Fill([](Vec2 p) { return Circle(p, Vec2(0.f), 52.f); }, Color(1.f, 0.8f, 0.2f, 1.f));
    c.Fill([](Vec2 p) { return std::abs(Circle(p, Vec2(0.f), 38.f)) - 3.f; }, Color(0.86f, 0.6f, 0.12f, 1.f));
    c.Fill([](Vec2 p) { return RoundBox(p, Vec2(0.f), Vec2(7.f, 22.f), 5.f); }, Color(0.86f, 0.6f, 0.12f, 1.f));
    c.Fill([](Vec2 p) { return Circle(p, Vec2(-22.f, 24.f), 9.f); }, Color(1.f, 0.97f, 0.8f, 0.8f));
    return c.Finish("coin");
}

constexpr float kDim = 0.55f;

std::vector<SpriteImage> MakeAll() {
    std::vector<SpriteImage> all;
    all.push_back(MakeRounded("rounded"));
    all.push_back(MakeRounded("rounded_dim", kDim));
    all.push_back(MakeCircle("circle"));
    all.push_back(MakeCircle("circle_dim", kDim));
    all.push_back(MakeCrosshair());
    all.push_back(MakeStar());
    all.push_back(MakeStarEmpty());
    all.push_back(MakeHeart("heart", 1.f));
    all.push_back(MakeHeart("heart_dim", kDim));
    all.push_back(MakeBullet("bullet", 1.f));
    all.push_back(MakeBullet("bullet_dim", kDim));
    all.push_back(MakeCheck());
    all.push_back(MakeGlow());
    all.push_back(MakeSwitch(true));
    all.push_back(MakeSwitch(false));
    all.push_back(MakeReload("reload", 1.f, 1.f));
    all.push_back(MakeReload("reload_used", 0.5f, 0.45f));
    all.push_back(MakeCoin());
    all.push_back(MakeGear());
    return all;
}

}  // namespace

eng::Color SpriteImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color(0.f, 0.f, 0.f, 0.f);
    const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f);
}

const std::vector<SpriteImage>& SpriteImages() {
    static const std::vector<SpriteImage> images = MakeAll();
    return images;
}

void RegisterSprites(eng::Renderer& renderer) {
    for (const SpriteImage& image : SpriteImages()) renderer.RegisterSprite(image.name, image.width, image.height, image.rgba);
}

}  // namespace content
