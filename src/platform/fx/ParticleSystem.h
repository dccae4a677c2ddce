#pragma once
// A simple particle effect: a burst and/or a steady rate of particles from a sphere around
// the object, each with a lifetime, speed, size and colour that fades out over its life.
// Particles move in world space on scaled time. Draws come from the system's own generator
// (seeded per system), never from the game's random source, so effects cannot change the
// game's random sequence. With playOnAwake the effect plays whenever its object is shown,
// which is how pooled effects play by themselves.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    Color color = Color::White();  // current colour (start colour, alpha fading with age)
    float size = 0.1f;
    float lifetime = 1.f;  // total seconds
    float age = 0.f;
};

class ParticleSystem final : public Component {
public:
    // Settings (scene content).
    float duration = 1.f;  // seconds of emission per play
    bool loop = false;
    bool playOnAwake = true;
    int burstCount = 10;       // emitted at the start of each cycle
    float rateOverTime = 0.f;  // particles per second during the cycle
    float startLifetime = 0.5f;
    float startSpeedMin = 1.f, startSpeedMax = 3.f;
    float startSizeMin = 0.05f, startSizeMax = 0.15f;
    Color startColor = Color::White();
    float shapeRadius = 0.f;
    float gravity = 0.f;  // metres per second squared, downwards
    int maxParticles = 256;
    uint32_t randomSeed = 1;
    // Off: simulated (its timing still counts) but not drawn, where another effect shows it.
    bool drawn = true;

    void Play();
    // Stops emitting; the particles alive finish their lives. With clear, they go at once.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }

    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // Advances by `dt` seconds (the update does this with the frame's scaled time).
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Emit(int count);
    float Next01();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0.f;
    float rateCarry_ = 0.f;
    uint32_t state_ = 0;
};

}  // namespace eng
