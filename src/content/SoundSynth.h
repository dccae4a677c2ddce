#pragma once
// The game's sound effects, synthesized at start-up: no recorded assets are shipped.
#include <cstdint>
#include <vector>

namespace content {

constexpr int kSampleRate = 44100;

// Mono samples in [-1, 1] at kSampleRate.
std::vector<float> SynthGunShot();
std::vector<float> SynthMetalHit();
std::vector<float> SynthHeadshot();
std::vector<float> SynthExplosion();
std::vector<float> SynthReload();
std::vector<float> SynthSpin();
// A dull, low knock: a press that is refused.
std::vector<float> SynthRefused();
// Three variants of breaking glass (0, 1, 2).
std::vector<float> SynthGlassBreak(int variant);

}  // namespace content
