#include "platform/engine/Engine.h"

#include <algorithm>

#include "platform/app/Pause.h"
#include "platform/audio/AudioOutput.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/sequence/DelayedCalls.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace eng {

namespace {

std::vector<EngineSystem*>& Systems() {
    static std::vector<EngineSystem*> systems;
    return systems;
}

std::vector<void (*)()>& FrameBeginHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

std::vector<void (*)()>& FrameEndHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

double g_fixedAccumulator = 0.0;
// Whether the audio output was last told to stop (it is told only of changes).
bool g_audioSuspended = false;
// The scene load (SceneManager::Loads) whose scene has started, and how many frames it has had.
uint64_t g_opened = 0;
int g_framesOpen = 0;
// Frames a scene that opens behind a pause gets (see OpeningFrame): its start, and what that
// start waits a frame or two for (a change of state).
constexpr int kOpeningFrames = 3;

void Started() {
    if (SceneManager::Loads() != g_opened) {
        g_opened = SceneManager::Loads();
        g_framesOpen = 0;
    }
    if (g_framesOpen < kOpeningFrames) ++g_framesOpen;
}

bool Opening() { return SceneManager::IsLoading() || SceneManager::Loads() != g_opened || g_framesOpen < kOpeningFrames; }

// By index: a system may add another while the engine walks the list (a service made on demand).
template <class Fn>
void ForEachSystem(Fn&& fn) {
    auto& systems = Systems();
    for (std::size_t i = 0; i < systems.size(); ++i) fn(*systems[i]);
}

// Each loaded scene's lifecycle in turn: the surviving objects first, then the level.
template <class Fn>
void ForEachLifecycle(Fn&& fn) {
    SceneManager::ForEachScene([&](Scene& scene) { fn(scene.lifecycle()); });
}

// A scene that opens while the game is held (a page opened sideways or as a second tab, a
// window that starts without its focus) still gets its first frames, with no time in them, so
// that the cover shows the game behind it rather than an empty screen: the load finishes, the
// new scene starts and runs a few frames. No input is taken, no physics steps, no time passes.
void OpeningFrame(float frameTime) {
    ++Time::frameCount;
    Time::deltaTime = Time::unscaledDeltaTime = 0.f;
    Time::unscaledTime += frameTime;
    Input::HoldFrame();
    for (std::size_t i = 0; i < FrameBeginHooks().size(); ++i) FrameBeginHooks()[i]();
    ForEachLifecycle([](Lifecycle& l) { l.RunStart(); });
    Started();
    ForEachLifecycle([](Lifecycle& l) { l.RunUpdate(); });
    SequenceRunner::ResumeDue(0.f);
    Tween::Advance(0.f, 0.f);
    DelayedCalls::Advance(0.f);
    ForEachLifecycle([](Lifecycle& l) { l.RunLateUpdate(); });
    SceneManager::FlushDestroyed();
    SceneManager::FinishPendingLoad();
}

}  // namespace

void Engine::Step(float frameTime) {
    const bool paused = Pause::Active();
    if (paused != g_audioSuspended) {
        g_audioSuspended = paused;
        Audio::Output().SetSuspended(paused);
    }
    if (paused) {
        // No game time passes and no component runs (but a scene opening gets its first
        // frames, see OpeningFrame); queued input waits for the frame after the pause. The
        // interface still follows the screen (a phone turned behind the cover), and the frame
        // is drawn (with the cover over it) unless nobody can see it.
        if (Opening()) {
            OpeningFrame(frameTime);
        } else {
            Time::deltaTime = Time::unscaledDeltaTime = 0.f;
            Time::unscaledTime += frameTime;  // the wall clock goes on (RunSeconds counts on it)
            for (std::size_t i = 0; i < FrameBeginHooks().size(); ++i) FrameBeginHooks()[i]();
        }
        if (!Pause::Hidden()) ForEachSystem([](EngineSystem& s) { s.Render(); });
        return;
    }
    // 1. Time and input.
    inFrame_ = true;
    ++Time::frameCount;
    Time::unscaledDeltaTime = frameTime;
    Time::deltaTime = frameTime * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::unscaledTime += frameTime;
    Input::BeginFrame();
    ForEachSystem([](EngineSystem& s) { s.BeginFrame(); });
    // The frame-begin hooks: a new screen size or safe area reaches the interface before
    // anything reads it.
    for (std::size_t i = 0; i < FrameBeginHooks().size(); ++i) FrameBeginHooks()[i]();

    // 2. Start.
    ForEachLifecycle([](Lifecycle& l) { l.RunStart(); });
    Started();

    // 3. Fixed steps on scaled time.
    g_fixedAccumulator += Time::deltaTime;
    int steps = 0;
    while (Time::fixedDeltaTime > 0.f && g_fixedAccumulator + 1e-7 >= Time::fixedDeltaTime) {
        const float dt = Time::fixedDeltaTime;
        ForEachSystem([dt](EngineSystem& s) { s.FixedStep(dt); });
        g_fixedAccumulator -= dt;
        if (++steps >= kMaxFixedStepsPerFrame) {
            g_fixedAccumulator = 0.0;  // drop the backlog rather than spiral
            break;
        }
    }

    // 4. Update.
    ForEachLifecycle([](Lifecycle& l) { l.RunUpdate(); });

    // 5. Timed sequences; 6. tweens and delayed calls.
    SequenceRunner::ResumeDue(Time::deltaTime);
    Tween::Advance(Time::deltaTime, Time::unscaledDeltaTime);
    DelayedCalls::Advance(Time::deltaTime);

    // 7. LateUpdate.
    ForEachLifecycle([](Lifecycle& l) { l.RunLateUpdate(); });

    // 8. Destroy; 9. scene load.
    FlushDestroyed();
    SceneManager::FinishPendingLoad();

    // 10. The frame-end hooks; render.
    ForEachSystem([](EngineSystem& s) { s.EndFrame(); });
    for (std::size_t i = 0; i < FrameEndHooks().size(); ++i) FrameEndHooks()[i]();
    inFrame_ = false;
    ForEachSystem([](EngineSystem& s) { s.Render(); });
}

void Engine::RunFrames(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) Step(frameTime);
}

void Engine::RunSeconds(float seconds, float frameTime) {
    const double end = Time::unscaledTime + seconds - 1e-7;
    while (Time::unscaledTime < end) Step(frameTime);
}

void Engine::Quit() {
    ForEachLifecycle([](Lifecycle& l) { l.RunQuit(); });
}

void Engine::FlushDestroyed() { SceneManager::FlushDestroyed(); }

void Engine::Reset() {
    SceneManager::Reset();
    SequenceRunner::Clear();
    Tween::Clear();
    DelayedCalls::Clear();
    Input::Reset();
    Time::Reset();
    g_fixedAccumulator = 0.0;
    inFrame_ = false;
    g_opened = SceneManager::Loads();
    g_framesOpen = kOpeningFrames;
    Pause::Reset();
    if (g_audioSuspended) Audio::Output().SetSuspended(false);
    g_audioSuspended = false;
}

void Engine::AddSystem(EngineSystem* system) { Systems().push_back(system); }

void Engine::AddFrameBeginHook(void (*hook)()) { FrameBeginHooks().push_back(hook); }

void Engine::AddFrameEndHook(void (*hook)()) { FrameEndHooks().push_back(hook); }

void Engine::RemoveSystem(EngineSystem* system) {
    auto& v = Systems();
    v.erase(std::remove(v.begin(), v.end(), system), v.end());
}

}  // namespace eng
