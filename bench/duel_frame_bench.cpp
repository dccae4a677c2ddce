// A running duel, headless at 60 Hz: the time of one Engine::Step() (logic and physics), the
// part of it the physics takes (syncs, steps, ray queries), the floor of that part (the same
// physics library work replayed in a minimal world of its own, see support/PhysicsReplay.h)
// and the heap allocations per frame, with shots, reloads, hits and pop-ups going on.
//
//   build/release/bench/duel_frame_bench
//   DUEL_ALLOC_TRACE=1 build/release/bench/duel_frame_bench --benchmark_filter=Alloc 2>trace.txt
//     (a backtrace for every allocation in the counted frames)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "support/AllocCounter.h"
#include "support/BenchWorld.h"
#include "support/DuelDriver.h"
#include "support/PhysicsReplay.h"

namespace {

constexpr int kWarmupFrames = 1200;  // two reloads: pools, caches and buffers have their size

double g_medianUs = -1.0;
double g_allocsPerFrame = -1.0;
double g_physicsMeanUs = -1.0, g_physicsMedianUs = -1.0;
double g_floorUs = -1.0, g_floorMedianUs = -1.0;

// A tutorial duel (the enemy never fires, so it runs for as long as the player keeps it going),
// played through its warm-up frames, with the driver that plays it; none if it did not begin.
std::optional<bench::DuelDriver> WarmDuel() {
    bench::BenchWorld::SaveAccount(0);
    game::GameState* duel = bench::BenchWorld::StartDuel();
    if (duel == nullptr) return std::nullopt;
    std::optional<bench::DuelDriver> driver(std::in_place, *duel);
    for (int i = 0; i < kWarmupFrames && driver->Plan(); ++i) eng::Engine::Step();
    return driver;
}

void BM_DuelFrame(benchmark::State& state) {
    bench::BenchWorld world("frame");
    std::optional<bench::DuelDriver> warm = WarmDuel();
    if (!warm) {
        state.SkipWithError("the duel did not begin");
        return;
    }
    bench::DuelDriver& driver = *warm;
    std::vector<double> samples;
    samples.reserve(1 << 20);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (!driver.Plan()) {
            state.SkipWithError("the duel ended");
            return;
        }
        const auto t0 = Clock::now();
        eng::Engine::Step();
        const auto t1 = Clock::now();
        if (samples.size() < samples.capacity()) samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        g_medianUs = samples[samples.size() / 2];
        state.counters["median_us"] = g_medianUs;
        state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    }
    state.counters["shots"] = static_cast<double>(driver.taps);
    state.counters["reloads"] = static_cast<double>(driver.reloads);
}
BENCHMARK(BM_DuelFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The physics part of the same frames: the engine's syncs, steps (with their write-back and
// collision delivery) and ray queries, timed from inside by the physics world's observer.
void BM_DuelFramePhysics(benchmark::State& state) {
    bench::BenchWorld world("physics");
    std::optional<bench::DuelDriver> warm = WarmDuel();
    if (!warm) {
        state.SkipWithError("the duel did not begin");
        return;
    }
    bench::DuelDriver& driver = *warm;
    bench::PhysicsClock clock;
    eng::physics_trace::SetObserver(&clock);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    double total = 0.0;
    for (auto _ : state) {
        if (!driver.Plan()) {
            eng::physics_trace::SetObserver(nullptr);
            state.SkipWithError("the duel ended");
            return;
        }
        eng::Engine::Step();
        const double us = clock.Take();
        total += us;
        if (samples.size() < samples.capacity()) samples.push_back(us);
    }
    eng::physics_trace::SetObserver(nullptr);
    if (!samples.empty()) {
        g_physicsMeanUs = total / static_cast<double>(state.iterations());
        std::sort(samples.begin(), samples.end());
        state.counters["physics_mean_us"] = g_physicsMeanUs;
        g_physicsMedianUs = samples[samples.size() / 2];
        state.counters["physics_median_us"] = g_physicsMedianUs;
        // The library's own share of it: its steps and its ray tests.
        state.counters["library_step_us"] = clock.stepUs() / static_cast<double>(state.iterations());
        state.counters["library_rays_us"] = clock.rayUs() / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_DuelFramePhysics)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The floor: the physics library's work of a running duel (recorded from these frames), replayed
// in a minimal world of its own classes with nothing of the engine around it. Reported per
// duel frame, so that it reads against the physics part above.
constexpr int kRecordedFrames = 3000;  // fifty seconds of play: a dozen magazines

const bench::Trace& DuelTrace() {
    static const bench::Trace trace = [] {
        bench::BenchWorld world("record");
        std::optional<bench::DuelDriver> warm = WarmDuel();
        if (!warm) return bench::Trace{};
        bench::DuelDriver& driver = *warm;
        bench::Recorder recorder;
        for (int i = 0; i < kRecordedFrames && driver.Plan(); ++i) {
            eng::Engine::Step();
            recorder.MarkFrame();
        }
        return recorder.trace();
    }();
    return trace;
}

void BM_PhysicsFloor(benchmark::State& state) {
    const bench::Trace& trace = DuelTrace();
    if (trace.frames < kRecordedFrames) {
        state.SkipWithError("the duel did not run its frames");
        return;
    }
    // Once, untimed: how many steps leave the replay's world as they left the duel's, every
    // object compared. Shown, not required: the recording begins in a running duel, and the
    // library's cache of resting contacts (their impulses carried from step to step) is not
    // recorded, so a body at rest on another settles otherwise by a few bits from the first step.
    int stepsAsRecorded = 0;
    {
        bench::Replay check(trace);
        check.checkSteps = true;
        check.Play();
        stepsAsRecorded = check.stepsAsRecorded;
    }
    double seconds = 0.0;
    int rays = 0;
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(trace.frames) * 20);
    for (auto _ : state) {
        bench::Replay replay(trace);
        const double s = replay.Play(&frames);
        state.SetIterationTime(s / trace.frames);
        seconds += s;
        rays = replay.raysAsRecorded;
    }
    if (rays != static_cast<int>(trace.rays.size())) {
        state.SkipWithError("the replay's ray tests found other hits than the duel's: it is not the same work");
        return;
    }
    g_floorUs = seconds * 1e6 / (static_cast<double>(state.iterations()) * trace.frames);
    state.counters["floor_us_per_frame"] = g_floorUs;
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) g_floorMedianUs = frames[frames.size() / 2];
    state.counters["floor_median_us"] = g_floorMedianUs;
    state.counters["frames"] = trace.frames;
    state.counters["steps"] = trace.steps;
    state.counters["rays"] = static_cast<double>(trace.rays.size());
    // The replay is the same work only if its ray tests find what the duel's found.
    state.counters["rays_as_recorded"] = rays;
    state.counters["steps_as_recorded"] = stepsAsRecorded;
    state.counters["ops"] = static_cast<double>(trace.ops.size());
}
BENCHMARK(BM_PhysicsFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_DuelAllocationsPerFrame(benchmark::State& state) {
    bench::BenchWorld world("alloc");
    std::optional<bench::DuelDriver> warm = WarmDuel();
    if (!warm) {
        state.SkipWithError("the duel did not begin");
        return;
    }
    bench::DuelDriver& driver = *warm;
    const bool trace = std::getenv("DUEL_ALLOC_TRACE") != nullptr;
    const uint64_t taps0 = driver.taps, reloads0 = driver.reloads;
    uint64_t frames = 0;
    if (trace) bench::SetAllocationTrace(true);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        if (!driver.Plan()) {
            bench::SetAllocationTrace(false);
            state.SkipWithError("the duel ended");
            return;
        }
        eng::Engine::Step();
        ++frames;
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    bench::SetAllocationTrace(false);
    g_allocsPerFrame = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["allocs_per_frame"] = g_allocsPerFrame;
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["shots"] = static_cast<double>(driver.taps - taps0);
    state.counters["reloads"] = static_cast<double>(driver.reloads - reloads0);
}
// One minute and a half of play: a dozen magazines.
BENCHMARK(BM_DuelAllocationsPerFrame)->Iterations(5400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_medianUs >= 0.0) std::printf("duel frame: median %.1f us (target at most 10 us)\n", g_medianUs);
    if (g_physicsMeanUs >= 0.0) {
        std::printf("duel frame's physics part: median %.1f us, mean %.1f us per frame\n", g_physicsMedianUs, g_physicsMeanUs);
    }
    if (g_floorUs >= 0.0) {
        std::printf("physics floor (the same library work alone): median %.1f us, mean %.1f us per frame\n", g_floorMedianUs,
                    g_floorUs);
    }
    // Medians: a busy machine's pre-emptions inflate means, and both sides have the same frames.
    if (g_physicsMedianUs >= 0.0 && g_floorMedianUs > 0.0) {
        std::printf("physics part / floor: %.2fx by medians, %.2fx by means (target at most 1.3x)\n",
                    g_physicsMedianUs / g_floorMedianUs, g_physicsMeanUs / g_floorUs);
    }
    if (g_allocsPerFrame >= 0.0) std::printf("duel heap allocations: %.3f per frame (target 0)\n", g_allocsPerFrame);
    return 0;
}
