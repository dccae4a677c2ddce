// A running duel, headless at 60 Hz: the time of one Engine::Step() (logic and physics) and
// the heap allocations per frame, with shots, reloads, hits and pop-ups going on.
//
//   build-bench/bench/duel_frame_bench
//   DUEL_ALLOC_TRACE=1 build-bench/bench/duel_frame_bench --benchmark_filter=Alloc 2>trace.txt
//     (a backtrace for every allocation in the counted frames)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/log/Log.h"
#include "support/AllocCounter.h"
#include "support/BenchWorld.h"
#include "support/DuelDriver.h"

namespace {

constexpr int kWarmupFrames = 1200;  // two reloads: pools, caches and buffers have their size

double g_medianUs = -1.0;
double g_allocsPerFrame = -1.0;

// A tutorial duel: the enemy never fires, so it runs for as long as the player keeps it going.
game::GameState* BeginDuel() {
    bench::BenchWorld::SaveAccount(0);
    return bench::BenchWorld::StartDuel();
}

void BM_DuelFrame(benchmark::State& state) {
    bench::BenchWorld world("frame");
    game::GameState* duel = BeginDuel();
    if (duel == nullptr) {
        state.SkipWithError("the duel did not begin");
        return;
    }
    bench::DuelDriver driver(*duel);
    for (int i = 0; i < kWarmupFrames && driver.Plan(); ++i) eng::Engine::Step();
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

void BM_DuelAllocationsPerFrame(benchmark::State& state) {
    bench::BenchWorld world("alloc");
    game::GameState* duel = BeginDuel();
    if (duel == nullptr) {
        state.SkipWithError("the duel did not begin");
        return;
    }
    bench::DuelDriver driver(*duel);
    for (int i = 0; i < kWarmupFrames && driver.Plan(); ++i) eng::Engine::Step();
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
    if (g_medianUs >= 0.0) std::printf("duel frame: median %.1f us (target at most 25 us)\n", g_medianUs);
    if (g_allocsPerFrame >= 0.0) std::printf("duel heap allocations: %.3f per frame (target 0)\n", g_allocsPerFrame);
    return 0;
}
