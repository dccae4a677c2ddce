#include "platform/fx/FxWorld.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The punch's three stages decay at this rate; its response t^2 e^(-rate t) peaks at 2/rate.
constexpr float kPunchRate = 2.f / FxWorld::kPunchPeak;
// The spring of the drawn gun; its response t e^(-rate t) peaks at 1/rate.
constexpr float kGunRate = 1.f / FxWorld::kGunKickPeak;
constexpr float kE = 2.7182818f;

template <class T, std::size_t N>
T* Take(std::array<T, N>& slots, int& count) {
    if (count >= static_cast<int>(N)) return nullptr;
    T* slot = &slots[static_cast<std::size_t>(count++)];
    *slot = T{};
    return slot;
}

}  // namespace

Color FxParticle::CurrentColour() const {
    const float t = life();
    Color c = Lerp(colour, endColour, t);
    // Puffs swell in rather than pop.
    if (look == FxLook::Smoke || look == FxLook::Soft) c.a *= std::min(1.f, t * 10.f);
    return c;
}

FxWorld& FxWorld::Get() {
    static FxWorld world;
    return world;
}

int FxWorld::Scaled(int n) const {
    if (n <= 0) return 0;
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * Clamp01(density))));
}

FxParticle* FxWorld::Add() { return Take(particles_, particleCount_); }
FxTracer* FxWorld::AddTracer() { return Take(tracers_, tracerCount_); }
FxLight* FxWorld::AddLight() { return Take(lights_, lightCount_); }

void FxWorld::Clear() {
    particleCount_ = tracerCount_ = lightCount_ = 0;
    punch_ = punchBack_ = Eased{};
    gunPitch_ = gunBack_ = Spring{};
    shakeAmount_ = shakeLeft_ = shakeSeconds_ = 0.f;
    kickOffset_ = Vec3(0.f);
}

float FxWorld::Rand01() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 16777215.f;
}

Vec3 FxWorld::OnSphere() {
    const float z = Rand01() * 2.f - 1.f;
    const float a = Rand01() * 6.2831853f;
    const float r = std::sqrt(std::max(0.f, 1.f - z * z));
    return Vec3(r * std::cos(a), r * std::sin(a), z);
}

Vec3 FxWorld::InCone(const Vec3& axis, float spread) {
    const Vec3 d = axis + OnSphere() * spread;
    const float len = glm::length(d);
    return len > 1e-6f ? d / len : axis;
}

// An impulse k into the first stage gives c(t) = k t^2 / 2 e^(-w t), whose peak is 2 k / (e w)^2.
void FxWorld::Eased::Kick(float peak) { a += peak * 0.5f * (kE * kPunchRate) * (kE * kPunchRate); }

// The exact step of the three stages (a' = -w a, b' = -w b + a, c' = -w c + b), for any dt.
void FxWorld::Eased::Step(float dt) {
    const float e = std::exp(-kPunchRate * dt);
    c = (c + b * dt + a * dt * dt * 0.5f) * e;
    b = (b + a * dt) * e;
    a *= e;
}

// x(t) = v0 t e^(-w t) peaks at v0 / (e w).
void FxWorld::Spring::Kick(float peak, float rate) { v += peak * kE * rate; }

// The spring's exact step: x(t) = (x0 + (v0 + w x0) t) e^(-w t).
void FxWorld::Spring::Step(float dt, float w) {
    const float k = v + w * x;
    const float e = std::exp(-w * dt);
    x = (x + k * dt) * e;
    v = (v - w * k * dt) * e;
}

void FxWorld::Punch(float degrees, float back) {
    punch_.Kick(-degrees);
    punchBack_.Kick(-back);
}

void FxWorld::GunKick(float degrees, float back) {
    gunPitch_.Kick(degrees, kGunRate);
    gunBack_.Kick(back, kGunRate);
}

void FxWorld::Shake(float amount, float seconds) {
    if (amount * std::max(seconds, 0.f) <= shakeAmount_ * shakeLeft_) return;  // a bigger one runs
    shakeAmount_ = amount;
    shakeLeft_ = shakeSeconds_ = std::max(seconds, 1e-3f);
}

Color FxWorld::LightAt(const Vec3& p) const {
    Color best = Color(0.f, 0.f, 0.f, 0.f);
    float strongest = 0.f;
    for (int i = 0; i < lightCount_; ++i) {
        const FxLight& l = lights_[static_cast<std::size_t>(i)];
        const float d = glm::length(l.position - p);
        const float k = l.current() * Clamp01(1.f - d / std::max(l.range, 1e-3f));
        if (k > strongest) {
            strongest = k;
            best = Color(l.colour.r * k, l.colour.g * k, l.colour.b * k, k);
        }
    }
    return best;
}

void FxWorld::LeaveMark(const FxParticle& p) {
    FxParticle* m = Add();
    if (m == nullptr) return;
    m->look = FxLook::Mark;
    m->position = Vec3(p.position.x, kGroundY + 0.004f, p.position.z);
    m->colour = Color(p.colour.r * 0.6f, p.colour.g * 0.6f, p.colour.b * 0.6f, 0.85f);
    m->endColour = Color(m->colour.r, m->colour.g, m->colour.b, 0.f);
    m->size = p.size * 1.8f;
    m->endSize = p.size * 2.4f;  // the drop spreads a little as it soaks in
    m->lifetime = 2.5f;
}

void FxWorld::StepParticles(float dt) {
    int i = 0;
    while (i < particleCount_) {
        FxParticle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        bool dead = p.age >= p.lifetime;
        if (!dead && p.age > 0.f) {
            const float step = std::min(dt, p.age);
            p.velocity *= std::max(0.f, 1.f - p.drag * step);
            const bool resting = p.bounces && p.position.y <= kGroundY + 1e-3f && glm::length(p.velocity) < 1e-3f;
            if (!resting) p.velocity.y -= p.gravity * step;
            p.position += p.velocity * step;
            if (!resting) p.angle += p.spin * step;
            if (p.position.y < kGroundY && p.velocity.y < 0.f && p.look != FxLook::Mark) {
                if (p.marksGround) {
                    LeaveMark(p);
                    dead = true;
                } else if (p.bounces) {
                    p.position.y = kGroundY;
                    p.velocity = Vec3(p.velocity.x * 0.5f, -p.velocity.y * 0.3f, p.velocity.z * 0.5f);
                    if (p.velocity.y < 0.4f) p.velocity = Vec3(0.f);
                }
            }
        }
        if (dead) {
            particles_[static_cast<std::size_t>(i)] = particles_[static_cast<std::size_t>(particleCount_ - 1)];
            --particleCount_;
        } else {
            ++i;
        }
    }
}

void FxWorld::Simulate(float dt, float realDt) {
    if (dt > 0.f) {
        StepParticles(dt);
        int n = 0;
        for (int i = 0; i < tracerCount_; ++i) {
            FxTracer t = tracers_[static_cast<std::size_t>(i)];
            t.age += dt;
            if (t.age < t.travel + t.fade) tracers_[static_cast<std::size_t>(n++)] = t;
        }
        tracerCount_ = n;
        n = 0;
        for (int i = 0; i < lightCount_; ++i) {
            FxLight l = lights_[static_cast<std::size_t>(i)];
            l.age += dt;
            if (l.age < l.lifetime) lights_[static_cast<std::size_t>(n++)] = l;
        }
        lightCount_ = n;
    }
    if (realDt <= 0.f) return;
    punch_.Step(realDt);
    punchBack_.Step(realDt);
    gunPitch_.Step(realDt, kGunRate);
    gunBack_.Step(realDt, kGunRate);
    kickOffset_ = Vec3(0.f, 0.f, punchBack_.value() * 0.01f);
    if (shakeLeft_ > 0.f) {
        shakeLeft_ = std::max(0.f, shakeLeft_ - realDt);
        shakeClock_ += realDt;
        // A few detuned waves read as a jolt, not as a buzz; it dies out with the time left.
        const float k = shakeAmount_ * (shakeLeft_ / shakeSeconds_) * (shakeLeft_ / shakeSeconds_);
        const float c = shakeClock_;
        kickOffset_ += k * Vec3(std::sin(c * 41.f) * 0.6f + std::sin(c * 67.f + 1.3f) * 0.4f,
                                std::sin(c * 53.f + 2.1f) * 0.6f + std::sin(c * 29.f + 0.4f) * 0.4f, 0.f);
    } else {
        shakeAmount_ = 0.f;
    }
}

}  // namespace eng
