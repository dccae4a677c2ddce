// Encode plus decode of the account record, side by side with the platform formatter (Mono's
// BinaryFormatter) on the same record in the same run, reported as a ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "account/AccountCodec.h"
#include "platform/log/Log.h"

namespace {

// Both figures stay zero until their benchmark has run, and main prints the ratio only when both
// are above zero.
double g_oursNs = 0.0;
double g_peerNs = 0.0;

// Both sides work on this record: ours directly, the peer through the save file written from it. A
// change here therefore moves both figures.
game::AccountData SampleAccount() {
    game::AccountData a;
    a.Level = 23;
    a.Currency = 15480;
    a.Skin = 3;
    a.Vibrate = true;
    a.Sound = true;
    a.RewardLevel = 24;
    game::Level l;
    l.SkinId = 4;
    l.Health = 410;
    l.Damage = 37;
    l.Variety = game::Variety{};
    l.Variety->ChestArmor = true;
    l.Variety->LeftBarrel = true;
    a.SavedLevel = l;
    a.Upgrades[game::UpgradeType::Health] = 7;
    a.Upgrades[game::UpgradeType::Damage] = 5;
    return a;
}

void BM_AccountEncodeDecode(benchmark::State& state) {
    const game::AccountData account = SampleAccount();
    std::vector<uint8_t> bytes;
    bytes.reserve(1024);
    // The library may call this function several times with growing iteration counts. Each call
    // overwrites g_oursNs with its own mean, so the last call decides.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bytes.clear();
        game::EncodeAccount(account, bytes);
        auto back = game::DecodeAccount(bytes);
        benchmark::DoNotOptimize(back);
    }
    const double total = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) g_oursNs = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AccountEncodeDecode);

// Returns what the command wrote to its standard output, or an empty string when the pipe cannot
// be opened. The exit status is dropped, so a caller must judge success by the output or by the
// files left behind.
std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    return out;
}

// The same record through the platform formatter, timed inside the peer process.
void BM_PeerFormatterEncodeDecode(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("duel-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string exe = (dir / "DuelGame.exe").string();
    const std::string save = (dir / "SaveData.nak").string();
    const std::string compile = "mcs -nologo -out:'" + exe + "' '" DUEL_TEST_DIR "/peer/Peer.cs' 2>&1";
    Run(compile);
    {
        std::ofstream f(save, std::ios::binary);
        const auto bytes = game::EncodeAccount(SampleAccount());
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!fs::exists(exe)) {
        state.SkipWithError("mono's compiler (mcs) is missing");
        return;
    }
    double ns = 0.0;
    for (auto _ : state) {
        // atof gives 0 for output that is not a number, and main's check then drops the ratio
        // line.
        ns = std::atof(Run("mono '" + exe + "' bench '" + save + "' 20000").c_str());
        // Manual time is in seconds: 30000 ns goes in as 0.00003 and is shown as 30 us.
        state.SetIterationTime(ns * 1e-9);
    }
    state.counters["ns_per_round"] = ns;
    g_peerNs = ns;
    fs::remove_all(dir);
}
// Manual time keeps the start of the mono process out of the figure, and the fixed count of three
// limits how many processes are started.
BENCHMARK(BM_PeerFormatterEncodeDecode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With 500 ns against 30000 ns the line reads 60.0x.
    if (g_oursNs > 0.0 && g_peerNs > 0.0) {
        std::printf("account encode+decode: ours %.0f ns, platform formatter %.0f ns, %.1fx faster (target 50x)\n", g_oursNs,
                    g_peerNs, g_peerNs / g_oursNs);
    }
    return 0;
}
