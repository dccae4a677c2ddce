#pragma once
// Pointer input: the primary pointer (mouse button 0 or the first touch), in screen pixels from
// the bottom left (the screen itself is platform/screen/Screen.h). The window back end feeds real
// events; tests and bots script them. Events queued between frames take effect at the start of
// the next frame.
#include <cstdint>

#include "platform/math/Math.h"

namespace eng {

class Input {
public:
    // True only in the frame in which the pointer went down.
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    // Pixels from the bottom left of the screen.
    static Vec3 mousePosition();

    // Event feed (window or script), applied at the next frame start.
    static void PushPointerDown(float x, float y);
    static void PushPointerUp(float x, float y);
    static void PushPointerMove(float x, float y);
    // A full tap: down in the next frame, up in the one after.
    static void ScriptTap(float x, float y);
    // A tap planned ahead for bots and tests: down in frame `frame` (Time::frameCount, after
    // events queued before it), up in the frame after.
    static void ScriptTapAtFrame(uint64_t frame, float x, float y);
    // Planned or queued events not yet applied.
    static bool HasPendingEvents();

    // Engine side.
    static void BeginFrame();
    // A frame that takes no input (queued events wait): nothing goes down or up in it.
    static void HoldFrame();
    static void Reset();
};

}  // namespace eng
