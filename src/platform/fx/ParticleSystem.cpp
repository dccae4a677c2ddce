/*
 * Emits particles around the object, then moves, fades and removes them. OnEnable may start a
 * cycle through Play, and Update passes the frame time to Simulate. Simulate ages the live
 * particles before it emits, so a new particle first moves in the next step. Burst and steady rate
 * both go through Emit, which stops at maxParticles.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/object/Transform.h"
#include "platform/time/Time.h"

namespace eng {

// Xorshift step; the top 24 bits are scaled to 0..1, both ends included. Zero would stay zero
// under the shifts, so it marks a state not yet seeded.
float ParticleSystem::Next01() {
    if (state_ == 0) state_ = randomSeed != 0 ? randomSeed : 1u;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 16777215.f;
}

void ParticleSystem::Play() {
    emitting_ = true;
    cycleTime_ = 0.f;
    rateCarry_ = 0.f;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const Vec3 origin = transform().position();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // A direction on the unit sphere, from two uniform draws.
        const float z = Next01() * 2.f - 1.f;
        const float a = Next01() * 6.2831853f;
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        const Vec3 dir(r * std::cos(a), r * std::sin(a), z);
        Particle p;
        p.position = origin + dir * (shapeRadius * Next01());
        p.velocity = dir * Lerp(startSpeedMin, startSpeedMax, Next01());
        p.size = Lerp(startSizeMin, startSizeMax, Next01());
        p.color = startColor;
        // The floor keeps the division by lifetime in Simulate away from zero.
        p.lifetime = std::max(startLifetime, 1e-4f);
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        p.color.a = startColor.a * Clamp01(1.f - p.age / p.lifetime);
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!emitting_) return;
    cycleTime_ += dt;
    rateCarry_ += rateOverTime * dt;
    // Only whole particles are emitted: 10 per second over 0.25 s gives 2.5, so 2 now and 0.5
    // carried over.
    const int n = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(n);
    Emit(n);
    if (cycleTime_ >= duration) {
        if (loop) {
            // Subtracting keeps the overshoot, so a looping effect does not drift.
            cycleTime_ -= duration;
            Emit(burstCount);
        } else {
            emitting_ = false;
        }
    }
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

}  // namespace eng
