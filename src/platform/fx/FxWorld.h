#pragma once
// The viewer's effects: soft particles, glows, lit smoke, sparks, chunks, ground marks,
// tracers and short flashes of light, plus the kick the picture's camera takes (punch and
// shake). Only what a player sees lives here: nothing in it feeds back into the game, its
// draws come from a generator of its own (never the game's random source), and its storage is
// made once, so that emitting and simulating allocate nothing. Whoever draws a window steps it
// (FxWorld::Get().Simulate); a headless run never does, so it costs nothing there.
#include <array>
#include <cstdint>

#include "platform/math/Math.h"

namespace eng {

// How a particle is drawn. The renderer's effect shader knows these numbers (below 3 are its
// own: lines, dots, ground shadows).
enum class FxLook : uint8_t {
    Soft = 3,    // a round, soft-edged blob, alpha-blended
    Glow = 4,    // a round glow, added to the picture (fire, flashes, sparks' heads)
    Smoke = 5,   // a soft puff shaded as a lit ball (light from above)
    Streak = 6,  // stretched along its motion, added (sparks, tracers)
    Mark = 7,    // lies flat on the ground (blood marks, scorch), alpha-blended
    Chunk = 8,   // a small hard-edged bit (debris, casings, glass), alpha-blended
};

struct FxParticle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    Color colour = Color::White();     // at birth
    Color endColour = Color::White();  // at death; alpha fades in between
    float size = 0.1f, endSize = 0.1f;
    float age = 0.f;  // below 0: not born yet (a delay), neither moves nor shows
    float lifetime = 1.f;
    float gravity = 0.f;            // m/s^2 downwards (negative rises)
    float drag = 0.f;               // share of the speed lost per second
    float streak = 0.f;             // Streak: length in seconds of motion
    float angle = 0.f, spin = 0.f;  // Chunk: turn in the picture's plane (radians), and its rate
    FxLook look = FxLook::Soft;
    // The object layer it is drawn with: a camera draws the particles of the layers it shows
    // (the player's own gun's flash and smoke go with the gun's layer).
    uint8_t layer = 0;
    bool marksGround = false;  // on touching the ground, leaves a mark of its colour and dies
    bool bounces = false;      // on touching the ground, bounces and settles
    // Chunk: a piece of matter (debris), drawn by the renderer as a small lit block that turns
    // about an axis of its own and casts a shadow, instead of a flat bit.
    bool solid = false;

    float life() const { return lifetime > 0.f ? Clamp01(age / lifetime) : 1.f; }
    Color CurrentColour() const;
    float CurrentSize() const { return Lerp(size, endSize, life()); }
};

// A shot's line: a bright head runs from `from` to `to` in `travel` seconds, a tail behind it
// fades over `fade` seconds after the head arrives.
struct FxTracer {
    Vec3 from{0.f}, to{0.f};
    Color colour = Color::White();
    float width = 0.02f;
    float travel = 0.05f, fade = 0.15f;
    float tail = 0.6f;  // share of the line the tail covers behind the head
    float age = 0.f;
};

// A short light: it brightens what stands within `range` of it.
struct FxLight {
    Vec3 position{0.f};
    Color colour = Color::White();
    float intensity = 1.f, range = 3.f;
    float age = 0.f, lifetime = 0.1f;
    float current() const { return lifetime > 0.f ? intensity * (1.f - Clamp01(age / lifetime)) : 0.f; }
};

class FxWorld {
public:
    static constexpr int kMaxParticles = 1536;
    static constexpr int kMaxTracers = 48;
    static constexpr int kMaxLights = 8;
    static constexpr float kGroundY = 0.f;

    // The one world of the process (the window shows one picture).
    static FxWorld& Get();

    // Quality: the share of each burst that is emitted (low quality halves it); 0..1.
    float density = 1.f;
    // A burst of `n` at full quality comes out as this many.
    int Scaled(int n) const;

    // A slot to fill, or null when all are in use (the burst is cut short, nothing else).
    FxParticle* Add();
    FxTracer* AddTracer();
    FxLight* AddLight();

    // Moves everything by `dt` seconds (the game's scaled time: effects slow down with it) and
    // the camera's kick by `realDt` seconds (unscaled).
    void Simulate(float dt, float realDt);
    void Clear();
    void ClearTracers() { tracerCount_ = 0; }

    const FxParticle* particles() const { return particles_.data(); }
    int particleCount() const { return particleCount_; }
    const FxTracer* tracers() const { return tracers_.data(); }
    int tracerCount() const { return tracerCount_; }
    const FxLight* lights() const { return lights_.data(); }
    int lightCount() const { return lightCount_; }
    // The brightest light now at `p` (colour times strength), for those that light by hand.
    Color LightAt(const Vec3& p) const;

    // How much the camera and the drawn gun kick (0: the picture holds still, for those who
    // mind the motion).
    float kickStrength = 1.f;
    // The camera's kick: a punch tips it up by `degrees` (and pulls it back by `back`
    // centimetres), easing in and out again; a shake jolts it by up to `amount` metres, dying
    // out over `seconds`. Punches that come close together add up.
    void Punch(float degrees, float back = 0.f);
    void Shake(float amount, float seconds);
    // Where the camera is to be drawn from, relative to where it is: an offset in its own
    // axes and a pitch in degrees (up is negative, the engine's X rotation).
    Vec3 kickOffset() const { return kickOffset_ * kickStrength; }
    float kickPitch() const { return punch_.value() * kickStrength; }
    // The drawn gun's recoil: it snaps up by about `degrees` and back by about `back` metres,
    // then settles on a critically damped spring (no wobble past its rest).
    void GunKick(float degrees, float back);
    float gunPitch() const { return gunPitch_.x * kickStrength; }  // degrees, muzzle up
    float gunBack() const { return gunBack_.x * kickStrength; }    // metres, towards the shooter

    // Seconds from a punch to its peak, and from a gun kick to its peak.
    static constexpr float kPunchPeak = 0.05f;
    static constexpr float kGunKickPeak = 0.045f;

    // The effects' own random numbers.
    float Rand01();
    float Range(float a, float b) { return Lerp(a, b, Rand01()); }
    Vec3 OnSphere();
    Vec3 InCone(const Vec3& axis, float spread);
    void Seed(uint32_t seed) { state_ = seed != 0 ? seed : 1u; }

private:
    FxWorld() = default;
    void StepParticles(float dt);
    void LeaveMark(const FxParticle& p);

    std::array<FxParticle, kMaxParticles> particles_{};
    int particleCount_ = 0;
    std::array<FxTracer, kMaxTracers> tracers_{};
    int tracerCount_ = 0;
    std::array<FxLight, kMaxLights> lights_{};
    int lightCount_ = 0;

    // A punch's response, t^2 e^(-t/tau): it starts with no speed (eases in), peaks and dies out
    // without going past rest; three stages that decay together, so any number add up.
    struct Eased {
        float a = 0.f, b = 0.f, c = 0.f;
        float value() const { return c; }
        void Kick(float peak);
        void Step(float dt);
    };
    // A critically damped spring: a kick sets its speed, it returns without a wobble.
    struct Spring {
        float x = 0.f, v = 0.f;
        void Kick(float peak, float rate);
        void Step(float dt, float rate);
    };
    Eased punch_, punchBack_;
    Spring gunPitch_, gunBack_;
    float shakeAmount_ = 0.f, shakeLeft_ = 0.f, shakeSeconds_ = 0.f, shakeClock_ = 0.f;
    Vec3 kickOffset_{0.f};
    uint32_t state_ = 0x9e3779b9u;
};

}  // namespace eng
