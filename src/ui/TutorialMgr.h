#pragma once
// The first-play tutorial. For now only what the duel calls: the run-wide flag and the step
// entry point, which ignores every step until the tutorial itself is built.
#include <cstdint>

#include "core/Singleton.h"

namespace game {

class TutorialMgr : public Singleton<TutorialMgr> {
public:
    // True while the tutorial runs; lives for the application's run, not saved.
    static inline bool TutorialActive = false;

    // Moves the tutorial on to `step` (1..4); calls that do not move it forward are ignored.
    void ChangeStep(int32_t step);
};

}  // namespace game
