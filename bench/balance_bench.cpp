// The balance tool end to end: a population of simulated players from new accounts through
// whole levels, one worker process per core, as a designer runs it. Reports players x levels
// per second and what a run of 200 players by 60 levels takes at that rate.
//
//   build/release/bench/balance_bench
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kPlayers = 60;
constexpr int kLevels = 20;

double g_rate = -1.0;

std::string ToolPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The benchmarks sit in bench/ of the build, the tool at its top.
    return (exe.parent_path().parent_path() / "balance").string();
}

void BM_BalanceRun(benchmark::State& state) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "duel-balance-bench";
    const std::string command = ToolPath() + " --players " + std::to_string(kPlayers) + " --levels " + std::to_string(kLevels) +
                                " --seed 1 --jobs 0 --no-charts --out '" + out.string() + "' > /dev/null 2>&1";
    double seconds = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) state.SkipWithError("the balance run failed");
    }
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    g_rate = seconds > 0.0 ? static_cast<double>(kPlayers) * kLevels * runs / seconds : 0.0;
    state.counters["player_levels_per_s"] = g_rate;
}
BENCHMARK(BM_BalanceRun)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_rate > 0.0) {
        std::printf("balance: %.0f players x levels per second; 200 x 60 would take %.0f s (target at most a few minutes)\n",
                    g_rate, 200.0 * 60.0 / g_rate);
    }
    return 0;
}
