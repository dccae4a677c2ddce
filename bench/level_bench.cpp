// Whole levels headless: the bot plays menu, duel, end screen and reload, forty levels from a
// new account as `duel --headless --levels 40 --seed 3` plays them, and the game time it covers
// is set against the time it takes. Beside it, in the same run, the floor of that work: the
// physics library's work of the same forty levels (recorded once, see support/PhysicsReplay.h)
// replayed in a minimal world of its own. Also the scene reload alone: the build and wake of
// the level scene, and the same forty levels screen by screen: where the time outside the
// physics goes.
//
//   build/release/bench/level_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "flow/StateMachine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsTrace.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/storage/AtomicFile.h"
#include "support/BenchWorld.h"
#include "support/PhysicsReplay.h"

namespace {

// As the headless game's command line has them.
constexpr int kLevels = 40;
constexpr uint32_t kSeed = 3;

// This process's processor time in seconds: the wall time less the waits for the disk (the
// saves' fsync), which vary with what else the machine's disk is doing.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Of it, what the kernel did for this process (the saves' file work above all).
double KernelSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_stime.tv_sec) + 1e-6 * static_cast<double>(u.ru_stime.tv_usec);
}

// This thread's processor time in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The time the engine spends in its physics work (its syncs, the library's steps and ray tests,
// the write-back and the contacts), summed while set as the observer. On the steady clock, whose
// reads cost nanoseconds (the thread's processor clock is a system call of about half a
// microsecond, as much as a tenth of a duel frame); nothing in the physics waits for the disk.
class PhysicsTime final : public eng::physics_trace::Observer {
public:
    void Enter() override {
        if (depth_++ == 0) begin_ = std::chrono::steady_clock::now();
    }
    void Leave() override {
        if (--depth_ == 0) seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    }
    double Take() {
        const double s = seconds_;
        seconds_ = 0.0;
        return s;
    }

private:
    int depth_ = 0;
    std::chrono::steady_clock::time_point begin_;
    double seconds_ = 0.0;
};

// Frames of one screen over the forty levels, their processor time (the physics' part of it
// apart) and the durable saves written in them.
struct Screen {
    int frames = 0, saves = 0;
    double seconds = 0.0, physicsSeconds = 0.0;
};

// The screen a frame stands on: under an ad, a change of state (the duel's end, the menu's
// fade), the menu, the duel or the end screen; the frame whose end loads the next scene is
// told apart after it.
std::string ScreenOfFrame() {
    if (eng::sdk::Ads::Service().OverlayActive()) return "ad";
    const game::StateMachine* sm = eng::FindObjectOfType<game::StateMachine>();
    if (sm == nullptr) return "other";
    if (sm->InTransition) return "change";
    if (sm->CurrentState == sm->MenuState.get()) return "menu";
    if (sm->CurrentState == sm->GameState.get()) return "duel";
    if (sm->CurrentState == sm->EndState.get()) return "end";
    return "other";
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct LevelsRun {
    double wallSeconds = 0, cpuSeconds = 0, kernelSeconds = 0, gameSeconds = 0;
    int levels = 0;
    uint64_t writes = 0, events = 0;  // durable whole-file writes (the saves), analytics events
    bool stuck = false;
    std::vector<std::string> lines;  // the bot's, to tell that two runs played the same game
};

uint64_t g_writes = 0;

// The forty levels from a new account in a fresh world, as the headless game plays them (the
// random source and the bot seeded alike, the bot's profile), with a recorder watching if given.
LevelsRun PlayLevels(bench::Recorder* recorder, std::map<std::string, Screen>* screens = nullptr) {
    bench::BenchWorld world("levels");
    game::AccountMgr::AccountData = game::AccountData{};
    eng::Random::InitState(kSeed);
    content::Bot::Options options;
    if (std::optional<content::PlayerProfile> profile = content::FindProfile("bot")) options.profile = *profile;
    options.levels = kLevels;
    options.seed = kSeed;
    options.output = [](const std::string&) {};
    content::Bot bot(options);
    LevelsRun run;
    g_writes = 0;
    eng::SetAfterWriteHook([](const std::string&) { ++g_writes; });
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds(), k0 = KernelSeconds();
    eng::SceneManager::LoadScene(content::kStartupScene);
    uint64_t ticks = 0;
    PhysicsTime physics;
    if (screens != nullptr) eng::physics_trace::SetObserver(&physics);
    while (!bot.Done()) {
        if (screens == nullptr) {
            bot.Tick();
        } else {
            std::string screen = ScreenOfFrame();
            const uint64_t loads = eng::SceneManager::Loads();
            const uint64_t writes = g_writes;
            const double began = ThreadSeconds();
            bot.Tick();
            const double ended = ThreadSeconds();
            if (eng::SceneManager::Loads() != loads) screen = "load";
            Screen& s = (*screens)[screen];
            ++s.frames;
            s.seconds += ended - began;
            s.saves += static_cast<int>(g_writes - writes);
            s.physicsSeconds += physics.Take();
        }
        if (recorder != nullptr) recorder->MarkFrame();
        ++ticks;
    }
    if (screens != nullptr) eng::physics_trace::SetObserver(nullptr);
    run.cpuSeconds = CpuSeconds() - c0;
    run.kernelSeconds = KernelSeconds() - k0;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    eng::SetAfterWriteHook(nullptr);
    run.writes = g_writes;
    run.events = world.social->events;
    // Every tick is one frame of game time, under an ad too (the ad's clock runs).
    run.gameSeconds = static_cast<double>(ticks) * options.frameTime;
    run.levels = bot.tally().levels;
    run.stuck = bot.Stuck();
    run.lines = bot.lines();
    return run;
}

// The physics library's work of the forty levels, and the bot's lines of the run that made it.
struct Recorded {
    bench::Trace trace;
    std::vector<std::string> lines;
};
const Recorded& LevelsTrace() {
    static const Recorded recorded = [] {
        Recorded r;
        bench::Recorder recorder;
        r.lines = PlayLevels(&recorder).lines;
        r.trace = recorder.trace();
        return r;
    }();
    return recorded;
}

double g_speedup = -1.0, g_cpuSpeedup = -1.0;
double g_levelCpuMs = -1.0;     // median processor time of a level
double g_levelKernelMs = -1.0;  // of which the kernel's, in the same runs
double g_floorCpuMs = -1.0;     // the same for the replay of its physics work
double g_ratio = -1.0, g_userRatio = -1.0;
double g_reloadMedianMs = -1.0;

struct FloorRun {
    double cpuSeconds = 0, kernelSeconds = 0;
    bool asRecorded = false;
};

// The floor: the physics library's work of the same forty levels (every world, object, joint,
// pose, step and ray test), replayed in a minimal world of the library's own classes. It is the
// same work only if its ray tests find what the levels' found.
FloorRun PlayFloor(const bench::Trace& trace) {
    bench::Replay replay(trace);
    FloorRun run;
    const double k0 = KernelSeconds();
    replay.Play();
    run.kernelSeconds = KernelSeconds() - k0;
    run.cpuSeconds = replay.cpuSeconds;
    run.asRecorded = replay.raysAsRecorded == static_cast<int>(trace.rays.size());
    if (!run.asRecorded) {
        std::fprintf(stderr, "ray test %d of %zu found another hit in the replay\n", replay.firstRayAstray, trace.rays.size());
    }
    return run;
}

// Each iteration plays the forty levels, then (not in the benchmark's own time) the floor of
// them: the two of a pair see the same load of a shared machine, so the ratio is taken pair by
// pair and its median reported.
void BM_WholeLevels(benchmark::State& state) {
    const Recorded& recorded = LevelsTrace();  // first, so that it does not fall in the timed runs
    if (recorded.trace.worlds.size() < static_cast<std::size_t>(kLevels)) {
        state.SkipWithError("the levels did not run");
        return;
    }
    // Once, untimed: the replay's world leaves every step as the levels' world did (every
    // object, not only where the rays look), so the floor is the levels' own work.
    {
        bench::Replay check(recorded.trace);
        check.checkSteps = true;
        check.Play();
        if (check.stepsAsRecorded != recorded.trace.steps) {
            std::fprintf(stderr, "step %d of %d left the replay's world otherwise\n", check.firstStepAstray,
                         recorded.trace.steps);
            state.SkipWithError("the replay's world left a step otherwise than the levels': it is not the same work");
            return;
        }
    }
    double gameSeconds = 0.0, wallSeconds = 0.0, cpuSeconds = 0.0;
    int levels = 0;
    uint64_t writes = 0, events = 0;
    std::vector<double> levelMs, kernelMs, floorMs, ratios, userRatios;
    for (auto _ : state) {
        const LevelsRun run = PlayLevels(nullptr);
        if (run.stuck || run.levels != kLevels) {
            state.SkipWithError("the bot got stuck");
            return;
        }
        if (run.lines != recorded.lines) {
            for (std::size_t i = 0; i < run.lines.size() && i < recorded.lines.size(); ++i) {
                if (run.lines[i] != recorded.lines[i]) {
                    std::fprintf(stderr, "line %zu: '%s' vs '%s'\n", i, run.lines[i].c_str(), recorded.lines[i].c_str());
                    break;
                }
            }
            state.SkipWithError("the bot played another game than the one recorded");
            return;
        }
        state.PauseTiming();
        const FloorRun floor = PlayFloor(recorded.trace);
        state.ResumeTiming();
        if (!floor.asRecorded) {
            state.SkipWithError("the replay's ray tests found other hits than the levels': it is not the same work");
            return;
        }
        gameSeconds += run.gameSeconds;
        wallSeconds += run.wallSeconds;
        cpuSeconds += run.cpuSeconds;
        levels += run.levels;
        writes += run.writes;
        events += run.events;
        levelMs.push_back(1e3 * run.cpuSeconds / run.levels);
        kernelMs.push_back(1e3 * run.kernelSeconds / run.levels);
        floorMs.push_back(1e3 * floor.cpuSeconds / kLevels);
        ratios.push_back(run.cpuSeconds / floor.cpuSeconds);
        userRatios.push_back((run.cpuSeconds - run.kernelSeconds) / (floor.cpuSeconds - floor.kernelSeconds));
    }
    g_speedup = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["x_real_time"] = g_speedup;
    g_cpuSpeedup = cpuSeconds > 0.0 ? gameSeconds / cpuSeconds : 0.0;
    state.counters["x_real_time_cpu"] = g_cpuSpeedup;
    state.counters["game_s_per_level"] = levels > 0 ? gameSeconds / levels : 0.0;
    g_levelCpuMs = Median(levelMs);
    state.counters["cpu_ms_per_level"] = g_levelCpuMs;
    g_levelKernelMs = Median(kernelMs);
    state.counters["kernel_ms_per_level"] = g_levelKernelMs;
    g_floorCpuMs = Median(floorMs);
    state.counters["floor_cpu_ms_per_level"] = g_floorCpuMs;
    g_ratio = Median(ratios);
    g_userRatio = Median(userRatios);
    state.counters["level_ratio"] = g_ratio;
    state.counters["levels"] = levels;
    state.counters["saves_per_level"] = levels > 0 ? static_cast<double>(writes) / levels : 0.0;
    state.counters["events_per_level"] = levels > 0 ? static_cast<double>(events) / levels : 0.0;
    state.counters["floor_steps"] = recorded.trace.steps;
    state.counters["floor_rays"] = static_cast<double>(recorded.trace.rays.size());
    state.counters["floor_ops"] = static_cast<double>(recorded.trace.ops.size());
}
BENCHMARK(BM_WholeLevels)->Iterations(5)->Unit(benchmark::kMillisecond);

// LoadScene of the level scene while one is loaded: the old one goes, the new one is built
// and woken (what the end screen's button costs, without the frames around it).
void BM_SceneReload(benchmark::State& state) {
    bench::BenchWorld world("reload");
    bench::BenchWorld::SaveAccount(3);
    eng::SceneManager::LoadScene(content::kLevelScene);
    eng::Engine::RunFrames(5);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        eng::SceneManager::LoadScene(content::kLevelScene);
        const auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        state.PauseTiming();
        eng::Engine::RunFrames(2);
        state.ResumeTiming();
    }
    g_reloadMedianMs = Median(samples);
    state.counters["median_ms"] = g_reloadMedianMs;
}
BENCHMARK(BM_SceneReload)->Iterations(200)->Unit(benchmark::kMillisecond);

// The forty levels once more, each frame's processor time put down to the screen it stood on,
// with the physics' part and the kernel's: what a level spends outside the physics, and where.
// Not a ratio: a table for the one who looks for the next thing to cut.
std::map<std::string, Screen> g_screens;
void BM_LevelScreens(benchmark::State& state) {
    for (auto _ : state) {
        g_screens.clear();
        const LevelsRun run = PlayLevels(nullptr, &g_screens);
        if (run.stuck || run.levels != kLevels) {
            state.SkipWithError("the bot got stuck");
            return;
        }
    }
    for (const auto& [name, s] : g_screens) {
        state.counters[name + "_frames_per_level"] = static_cast<double>(s.frames) / kLevels;
        state.counters[name + "_ms_outside_physics"] = 1e3 * (s.seconds - s.physicsSeconds) / kLevels;
        state.counters[name + "_saves_per_level"] = static_cast<double>(s.saves) / kLevels;
    }
}
BENCHMARK(BM_LevelScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_speedup >= 0.0) {
        std::printf("whole levels: %.0fx faster than real time, %.0fx of processor time; %.1f ms of processor time a level\n",
                    g_speedup, g_cpuSpeedup, g_levelCpuMs);
    }
    if (g_floorCpuMs >= 0.0) std::printf("their physics work alone (the floor): %.1f ms a level\n", g_floorCpuMs);
    // Processor time (a busy machine's pre-emptions and the disk's waits stay out), the median
    // of the ratios of runs and floors played in turn.
    if (g_ratio > 0.0) {
        std::printf("whole levels over the floor (target at most 1.2):\nlevel_ratio=%.2f\n", g_ratio);
        // The kernel's part is the file system's work for the saves (each one written to a new
        // file, flushed to the disk, renamed over the old one, its folder flushed): kept, as a
        // save must survive a crash, and shown apart because no code of the game's runs in it.
        std::printf("of a level, the kernel's work %.1f ms; without it:\nlevel_ratio_user=%.2f\n", g_levelKernelMs, g_userRatio);
    }
    if (!g_screens.empty()) {
        std::printf("a level screen by screen (processor time; the physics on the steady clock):\n");
        for (const auto& [name, s] : g_screens) {
            const double outside = s.seconds - s.physicsSeconds;
            std::printf("  %-7s %6.1f frames %6.2f ms, physics %6.2f ms, outside it %5.2f ms (%6.1f us a frame), %4.2f saves\n",
                        name.c_str(), static_cast<double>(s.frames) / kLevels, 1e3 * s.seconds / kLevels,
                        1e3 * s.physicsSeconds / kLevels, 1e3 * outside / kLevels, 1e6 * outside / std::max(1, s.frames),
                        static_cast<double>(s.saves) / kLevels);
        }
    }
    if (g_reloadMedianMs >= 0.0) std::printf("scene reload: median %.2f ms (target at most 0.5 ms)\n", g_reloadMedianMs);
    return 0;
}
