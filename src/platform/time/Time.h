#pragma once
// Game time. The engine advances it once per frame; game code reads it and may change
// timeScale and fixedDeltaTime (slow motion).
#include <cstdint>

namespace eng {

struct Time {
    static inline float deltaTime = 0.f;          // frame time x timeScale
    static inline float unscaledDeltaTime = 0.f;  // frame time
    static inline float timeScale = 1.f;
    static inline float fixedDeltaTime = 0.02f;  // physics step, in scaled seconds
    static inline double time = 0.0;             // scaled seconds since start
    static inline double unscaledTime = 0.0;
    static inline uint64_t frameCount = 0;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.f;
        timeScale = 1.f;
        fixedDeltaTime = 0.02f;
        time = unscaledTime = 0.0;
        frameCount = 0;
    }
};

}  // namespace eng
