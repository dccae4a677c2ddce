#pragma once
// The frame loop. One frame, in order: advance time and sample input, then the frame-begin
// hooks; Start for components not yet started; fixed physics steps while the accumulator of
// scaled time holds a step; Update; resume timed sequences; advance tweens and delayed calls;
// LateUpdate; destroy what was destroyed; finish a due scene load (then the scene-loaded
// notification); the frame-end hooks; render. While eng::Pause holds the game (platform/app/Pause.h) a step only
// runs the frame-begin hooks and draws (nothing when hidden): no time, input, physics, update,
// sequence or tween moves, and the audio output is suspended until the pause ends.
#include <vector>

namespace eng {

// A subsystem that plugs into the frame (physics, audio, renderer).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep(float dt) {}
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void Render() {}
};

class Engine {
public:
    static constexpr float kDefaultFrameTime = 1.f / 60.f;
    static constexpr int kMaxFixedStepsPerFrame = 16;

    // Runs one frame of the given length (real seconds).
    static void Step(float frameTime = kDefaultFrameTime);
    static void RunFrames(int frames, float frameTime = kDefaultFrameTime);
    // Frames until `seconds` of unscaled time have passed.
    static void RunSeconds(float seconds, float frameTime = kDefaultFrameTime);

    // OnApplicationQuit to every active component.
    static void Quit();
    // Destroys every scene and clears time, sequences, tweens, delayed calls, input and the pause.
    static void Reset();

    static void AddSystem(EngineSystem* system);
    static void RemoveSystem(EngineSystem* system);
    // Runs `hook` every frame once time, input and every system's BeginFrame are done, before
    // Start: for what must see this frame's screen before any component does (the interface's
    // layout). Registered once by the module that needs it; it stays through Reset, as systems do.
    static void AddFrameBeginHook(void (*hook)());
    // Runs `hook` at the end of every frame that ran the game (after the scene load, before the
    // drawing): for work a frame may ask for several times and that is done once for all of
    // them. Registered once by the module that needs it; it stays through Reset.
    static void AddFrameEndHook(void (*hook)());
    // True from the start of a frame that runs the game until its frame-end hooks are done.
    static bool InFrame() { return inFrame_; }

    // Flushes pending destroys now (the end-of-frame step).
    static void FlushDestroyed();

private:
    static inline bool inFrame_ = false;
};

}  // namespace eng
