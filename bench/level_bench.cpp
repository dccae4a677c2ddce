// Whole levels headless: the bot plays menu, duel, end screen and reload, level after level
// from a new account, and the game time it covers is set against the wall time it takes.
// Also the scene reload alone: the build and wake of the level scene.
//
//   build-bench/bench/level_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "content/Bot.h"
#include "platform/log/Log.h"
#include "support/BenchWorld.h"

namespace {

double g_speedup = -1.0;
double g_cpuSpeedup = -1.0;

// This process's processor time in seconds: the wall time less the waits for the disk (the
// saves' fsync), which vary with what else the machine's disk is doing.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double g_reloadMedianMs = -1.0;

constexpr int kLevels = 20;

void BM_WholeLevels(benchmark::State& state) {
    double gameSeconds = 0.0, wallSeconds = 0.0, cpuSeconds = 0.0;
    int levels = 0;
    for (auto _ : state) {
        bench::BenchWorld world("levels");
        game::AccountMgr::AccountData = game::AccountData{};
        content::Bot::Options options;
        options.levels = kLevels;
        options.seed = 3;
        options.output = [](const std::string&) {};
        content::Bot bot(options);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        eng::SceneManager::LoadScene(content::kStartupScene);
        uint64_t ticks = 0;
        while (!bot.Done()) {
            bot.Tick();
            ++ticks;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuSeconds += CpuSeconds() - c0;
        // Every tick is one frame of game time, under an ad too (the ad's clock runs).
        gameSeconds += static_cast<double>(ticks) * options.frameTime;
        levels += bot.tally().levels;
        if (bot.Stuck()) state.SkipWithError("the bot got stuck");
    }
    g_speedup = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["x_real_time"] = g_speedup;
    g_cpuSpeedup = cpuSeconds > 0.0 ? gameSeconds / cpuSeconds : 0.0;
    state.counters["x_real_time_cpu"] = g_cpuSpeedup;
    state.counters["game_s_per_level"] = levels > 0 ? gameSeconds / levels : 0.0;
    state.counters["levels"] = levels;
}
BENCHMARK(BM_WholeLevels)->Iterations(3)->Unit(benchmark::kMillisecond);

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
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        g_reloadMedianMs = samples[samples.size() / 2];
        state.counters["median_ms"] = g_reloadMedianMs;
    }
}
BENCHMARK(BM_SceneReload)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_speedup >= 0.0) {
        std::printf("whole levels: %.0fx faster than real time (target at least 800x); %.0fx of processor time\n", g_speedup,
                    g_cpuSpeedup);
    }
    if (g_reloadMedianMs >= 0.0) std::printf("scene reload: median %.2f ms (target at most 0.5 ms)\n", g_reloadMedianMs);
    return 0;
}
