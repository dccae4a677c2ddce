/*
 * Computes the effects as buffers of mono samples from sines and noise. Each Synth function starts
 * from a silent buffer, fills it sample by sample with sources shaped by Env, darkens some with
 * LowPass, then sets the peak with Normalize. Noise generators are local with fixed seeds, so
 * nothing carries over between calls. An added or removed Next() call shifts all the noise drawn
 * after it in that sound.
 */
#include "content/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

constexpr float kTau = 6.2831853f;

// A small deterministic noise source, so that every start sounds the same.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, divided by 8388607.5 give 0 to 2, so the result spans -1
        // to 1.
        return static_cast<float>(state >> 8) / 8388607.5f - 1.f;
    }
};

std::vector<float> Buffer(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kSampleRate), 0.f); }

// Rises linearly to 1 over `attack` seconds, then falls to 1/e of its level every `decay` seconds.
// A negative t would give a negative gain, so callers with a delayed start skip or clamp the time
// before it.
float Env(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass over a buffer, for darker noise.
void LowPass(std::vector<float>& s, float cutoffHz) {
    // The share of the gap to the input closed per sample: about 0.51 at 5000 Hz, 0.12 at 900 Hz.
    const float a = 1.f - std::exp(-kTau * cutoffHz / kSampleRate);
    float y = 0.f;
    for (float& x : s) {
        y += a * (x - y);
        x = y;
    }
}

void Normalize(std::vector<float>& s, float peak) {
    float m = 0.f;
    for (float x : s) m = std::max(m, std::abs(x));
    // A silent or empty buffer stays as it is, which avoids dividing by zero.
    if (m <= 0.f) return;
    for (float& x : s) x *= peak / m;
}

}  // namespace

std::vector<float> SynthGunShot() {
    auto s = Buffer(0.35f);
    Noise n(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float crack = n.Next() * Env(t, 0.001f, 0.03f);
        // The pitch heard is the slope of the phase 120t - 200t², so it drops as 120 - 400t Hz,
        // twice as fast as the factor suggests.
        const float boom = std::sin(kTau * (120.f - 200.f * t) * t) * Env(t, 0.002f, 0.08f);
        s[i] = 0.7f * crack + 0.6f * boom;
    }
    // Filtering lowers the peak, so it has to come before Normalize.
    LowPass(s, 5000.f);
    Normalize(s, 0.9f);
    return s;
}

std::vector<float> SynthMetalHit() {
    auto s = Buffer(0.5f);
    Noise n(2);
    const float partials[] = {523.f, 1187.f, 1960.f, 2840.f};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        float v = 0.3f * n.Next() * Env(t, 0.0005f, 0.01f);
        // Higher partials are quieter and die sooner: the fourth has a quarter of the first's
        // level and decay time.
        for (int k = 0; k < 4; ++k) v += std::sin(kTau * partials[k] * t) * Env(t, 0.001f, 0.12f / (k + 1)) / (k + 1);
        s[i] = v;
    }
    Normalize(s, 0.7f);
    return s;
}

std::vector<float> SynthHeadshot() {
    auto s = Buffer(0.45f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        // A bright rising two-note chime.
        const float f = t < 0.12f ? 880.f : 1320.f;
        // Envelope time restarts at 0.12 s, giving the second note its own attack.
        s[i] = (std::sin(kTau * f * t) + 0.4f * std::sin(kTau * 2.f * f * t)) * Env(t < 0.12f ? t : t - 0.12f, 0.003f, 0.1f);
    }
    Normalize(s, 0.6f);
    return s;
}

std::vector<float> SynthExplosion() {
    auto s = Buffer(1.4f);
    Noise n(3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        s[i] = n.Next() * Env(t, 0.005f, 0.35f) + 0.5f * std::sin(kTau * (60.f - 20.f * t) * t) * Env(t, 0.01f, 0.4f);
    }
    LowPass(s, 900.f);
    Normalize(s, 0.95f);
    return s;
}

std::vector<float> SynthReload() {
    auto s = Buffer(0.3f);
    Noise n(4);
    // Two clicks: the magazine out, the magazine in.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        float v = n.Next() * Env(t, 0.0005f, 0.006f) * 0.8f;
        if (t > 0.15f) v += n.Next() * Env(t - 0.15f, 0.0005f, 0.008f);
        v += 0.3f * std::sin(kTau * 2200.f * t) * Env(t, 0.0005f, 0.01f);
        s[i] = v;
    }
    Normalize(s, 0.6f);
    return s;
}

std::vector<float> SynthSpin() {
    auto s = Buffer(0.6f);
    Noise n(5);
    // A revolver cylinder: a train of ticks slowing down.
    float next = 0.f, gap = 0.025f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        if (t >= next) {
            next += gap;
            gap *= 1.12f;
        }
        // `gap` has already grown for the following tick, so dividing by 1.12 recovers the current
        // tick's start. After the first tick next is 0.025 and gap 0.028, giving a start of 0.
        const float since = t - (next - gap / 1.12f);
        // The clamp absorbs rounding that could put `since` just below zero.
        s[i] = n.Next() * Env(std::max(since, 0.f), 0.0003f, 0.004f);
    }
    Normalize(s, 0.5f);
    return s;
}

std::vector<float> SynthRefused() {
    auto s = Buffer(0.16f);
    Noise n(6);
    // Two low thumps close together, soft noise on their attack, no ring: a muffled "nope".
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        float v = 0.f;
        for (const float at : {0.f, 0.075f}) {
            if (t < at) continue;
            const float u = t - at;
            const float pitch = 150.f - 50.f * std::min(u / 0.05f, 1.f);  // falls as it fades
            v += std::sin(kTau * pitch * u) * Env(u, 0.002f, 0.03f) + 0.25f * n.Next() * Env(u, 0.001f, 0.006f);
        }
        s[i] = v;
    }
    LowPass(s, 900.f);
    Normalize(s, 0.7f);
    return s;
}

std::vector<float> SynthGlassBreak(int variant) {
    auto s = Buffer(0.7f);
    Noise n(static_cast<uint32_t>(10 + variant));
    const float base = 2500.f + 700.f * static_cast<float>(variant);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        float v = n.Next() * Env(t, 0.001f, 0.05f);
        for (int k = 0; k < 5; ++k) {
            const float f = base * (1.f + 0.37f * static_cast<float>(k)) + 90.f * static_cast<float>(variant * k);
            // Partials enter one after another, further apart in higher variants: the last at 0.06
            // s for variant 0, 0.18 s for variant 2.
            const float start = 0.015f * static_cast<float>(k * (variant + 1));
            if (t > start) v += 0.35f * std::sin(kTau * f * t) * Env(t - start, 0.001f, 0.06f);
        }
        s[i] = v;
    }
    Normalize(s, 0.6f);
    return s;
}

}  // namespace content
