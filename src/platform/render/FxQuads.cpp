// The viewer's effects (FxWorld) as quads for the effect shader: camera-facing billboards,
// streaks along their motion, marks flat on the ground and the shots' tracers. The look goes
// to the shader in the third texture coordinate.
#include <algorithm>
#include <cmath>

#include "platform/fx/FxWorld.h"
#include "platform/render/RendererImpl.h"

namespace eng {

namespace {

float Code(FxLook look) { return static_cast<float>(static_cast<uint8_t>(look)); }

}  // namespace

void Renderer::Impl::CollectFxWorld(const CameraView& view, const Vec3& right, const Vec3& up) {
    const FxWorld& fx = FxWorld::Get();
    auto push = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& ca, const Color& cb, float code) {
        const FxVertex va{{a.x, a.y, a.z}, {ca.r, ca.g, ca.b, ca.a}, {0.f, 0.f, code}};
        const FxVertex vb{{b.x, b.y, b.z}, {cb.r, cb.g, cb.b, cb.a}, {1.f, 0.f, code}};
        const FxVertex vc{{c.x, c.y, c.z}, {cb.r, cb.g, cb.b, cb.a}, {1.f, 1.f, code}};
        const FxVertex vd{{d.x, d.y, d.z}, {ca.r, ca.g, ca.b, ca.a}, {0.f, 1.f, code}};
        fxVertices.insert(fxVertices.end(), {va, vb, vc, va, vc, vd});
    };
    // A strip from `a` (the tail, colour ca) to `b` (the head), `width` wide, facing the camera.
    auto streak = [&](const Vec3& a, const Vec3& b, float thickness, const Color& ca, const Color& cb) {
        const Vec3 dir = b - a;
        Vec3 side = glm::cross(dir, (a + b) * 0.5f - view.position);
        const float len = glm::length(side);
        side = len > 1e-9f ? side / len * (thickness * 0.5f) : right * (thickness * 0.5f);
        push(a - side, b - side, b + side, a + side, ca, cb, Code(FxLook::Streak));
    };

    for (int i = 0; i < fx.particleCount(); ++i) {
        const FxParticle& p = fx.particles()[i];
        // Solid pieces are drawn with the meshes (lit, casting shadows).
        if (p.solid || p.age < 0.f || ((view.cullingMask >> p.layer) & 1u) == 0) continue;
        Color c = p.CurrentColour();
        if (c.a <= 0.002f) continue;
        if (p.look == FxLook::Smoke && fx.lightCount() > 0) {
            // Smoke takes the colour of a flash beside it (the blast's plume glows orange).
            const Color light = fx.LightAt(p.position);
            if (light.a > 0.f) {
                const float k = std::min(light.a * 0.35f, 0.8f) / light.a;
                c = Color(std::min(c.r + light.r * k, 1.f), std::min(c.g + light.g * k, 1.f), std::min(c.b + light.b * k, 1.f),
                          c.a);
            }
        }
        const float h = p.CurrentSize() * 0.5f;
        switch (p.look) {
            case FxLook::Streak: {
                const Vec3 tail = p.position - p.velocity * p.streak;
                if (glm::length(p.position - tail) < h) break;  // too slow to streak: a glow
                streak(tail, p.position, h * 2.f, Color(c.r, c.g, c.b, 0.f), c);
                continue;
            }
            case FxLook::Mark:
                push(p.position + Vec3(-h, 0.f, -h), p.position + Vec3(h, 0.f, -h), p.position + Vec3(h, 0.f, h),
                     p.position + Vec3(-h, 0.f, h), c, c, Code(p.look));
                continue;
            default: break;
        }
        // Puffs and glows come forward by their radius, so that the ground or a wall behind
        // does not cut them in half.
        const bool forward = p.look == FxLook::Smoke || p.look == FxLook::Glow || p.look == FxLook::Soft;
        Vec3 centre = p.position;
        if (forward) {
            const Vec3 toEye = view.position - centre;
            const float d = glm::length(toEye);
            if (d > h * 1.5f) centre += toEye / d * h;
        }
        Vec3 r = right * h, u = up * h;
        if (p.look == FxLook::Chunk && p.angle != 0.f) {
            const float cs = std::cos(p.angle), sn = std::sin(p.angle);
            const Vec3 r2 = r * cs + u * sn;
            u = u * cs - r * sn;
            r = r2;
        }
        const FxLook look = p.look == FxLook::Streak ? FxLook::Glow : p.look;
        push(centre - r - u, centre + r - u, centre + r + u, centre - r + u, c, c, Code(look));
    }

    // The shots' lines belong to the street: drawn by the views that show its default layer.
    if ((view.cullingMask & 1u) == 0) return;
    for (int i = 0; i < fx.tracerCount(); ++i) {
        const FxTracer& t = fx.tracers()[i];
        const Vec3 line = t.to - t.from;
        const Color hot = t.colour;
        if (t.age < t.travel) {
            // In flight: a bright head with a tail behind it.
            const float s = t.travel > 0.f ? t.age / t.travel : 1.f;
            const Vec3 head = t.from + line * s;
            const Vec3 tail = t.from + line * std::max(0.f, s - t.tail);
            streak(tail, head, t.width, Color(hot.r, hot.g, hot.b, 0.f), hot);
            push(head - right * t.width * 2.f - up * t.width * 2.f, head + right * t.width * 2.f - up * t.width * 2.f,
                 head + right * t.width * 2.f + up * t.width * 2.f, head - right * t.width * 2.f + up * t.width * 2.f, hot, hot,
                 Code(FxLook::Glow));
        } else {
            // Landed: the whole path stays a moment, brightest where it struck, and fades.
            const float k = 1.f - Clamp01((t.age - t.travel) / std::max(t.fade, 1e-3f));
            const Color end(hot.r, hot.g, hot.b, hot.a * k * 0.8f);
            streak(t.from, t.to, t.width * (0.5f + 0.5f * k), Color(hot.r, hot.g, hot.b, 0.f), end);
        }
    }
}

}  // namespace eng
