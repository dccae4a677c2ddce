/*
 * Carries out a whole run, from the options to the tables and the report. Simulate loads the
 * inputs, claims and prepares the output folder, and calls SimulateInto between OutDir's Begin and
 * Finish, so that the marker is completed after the files are written. SimulateInto sets up the
 * players, has the pool play them and writes the results. The return code is 0 for success, 1 when
 * a player failed, 2 when the inputs or the folder were refused and 3 when only the report failed.
 */
#include "app/balance/Run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/balance/OutDir.h"
#include "app/balance/Pool.h"
#include "app/balance/Report.h"
#include "app/balance/Tables.h"

namespace balance {

namespace fs = std::filesystem;

namespace {

// Each player's own seed, spread from the run's seed so that neighbours differ in every bit.
uint32_t PlayerSeed(uint32_t seed, int player) {
    // The run's seed fills the upper half and the player's index the lower, so each pair starts
    // from a different value. The number of players and jobs plays no part, so a player keeps his
    // seed when those change.
    uint64_t z = (static_cast<uint64_t>(seed) << 32) + static_cast<uint64_t>(player) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const uint32_t s = static_cast<uint32_t>(z);
    // Zero is never handed out; 1 takes its place.
    return s == 0 ? 1u : s;
}

std::string SelfPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("balance") : exe.string();
}

std::string PlayerDir(int i, const std::string& profile) {
    char dir[32];
    // Player 7 with profile "x" gets "players/0007-x". The claim and the run both take the name
    // from here, so they agree.
    std::snprintf(dir, sizeof dir, "players/%04d-", i);
    return dir + profile;
}

}  // namespace

void Fail(const std::string& message) { std::fprintf(stderr, "balance: %s\n", message.c_str()); }

// These names are claimed before the run starts, so a new output file at the top of the folder has
// to be added here.
std::vector<std::string> RunFiles() {
    return {"levels.csv", "summary.csv", "funnel.csv",  "players.csv", "settings.json", "report.html", "winrate.png",
            "coins.png",  "sources.png", "balance.png", "funnel.png",  "duration.png",  "strength.png"};
}

std::vector<std::string> PlayerDirs(const Options& o, const Inputs& in) {
    std::vector<std::string> dirs;
    // Profiles are dealt out in turn: with three names, player 4 gets the one at index 1.
    // SimulateInto repeats this rule and must match it; the list of names must not be empty.
    for (int i = 0; i < o.players; ++i) dirs.push_back(PlayerDir(i, in.names[static_cast<size_t>(i) % in.names.size()]));
    return dirs;
}

int SimulateInto(const Options& o, const Inputs& in, const fs::path& out, const std::string& sweepField,
                 const std::string& sweepValue) {
    // hardware_concurrency may return 0 when it cannot tell.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    PoolSettings s;
    s.out = out;
    // Zero jobs means one per core, but never more than there are players: 4 players on 16 cores
    // make 4 jobs.
    s.jobs = std::min(o.players, o.jobs == 0 ? static_cast<int>(cores) : o.jobs);
    s.levels = o.levels;
    if (!in.profilesFile.path.empty()) s.workerArgs.insert(s.workerArgs.end(), {"--profiles-file", in.profilesFile.path});
    if (!in.levels.path.empty()) s.workerArgs.insert(s.workerArgs.end(), {"--levels-file", in.levels.path});
    if (!in.generator.path.empty()) s.workerArgs.insert(s.workerArgs.end(), {"--generator-file", in.generator.path});
    const char* program = std::getenv("DUEL_BALANCE_WORKER");
    s.program = program != nullptr && *program != '\0' ? program : SelfPath();

    std::vector<Player> players(static_cast<size_t>(o.players));
    for (int i = 0; i < o.players; ++i) {
        Player& p = players[static_cast<size_t>(i)];
        p.index = i;
        p.profile = in.names[static_cast<size_t>(i) % in.names.size()];
        p.seed = PlayerSeed(o.seed, i);
        p.dir = PlayerDir(i, p.profile);
    }
    std::string names;
    for (const std::string& n : in.names) names += (names.empty() ? "" : ",") + n;
    std::printf("balance: %d players x %d levels, profiles %s, seed %u, %d jobs, into %s\n", o.players, o.levels, names.c_str(),
                o.seed, s.jobs, out.string().c_str());
    std::fflush(stdout);

    RunFacts facts;
    facts.jobs = s.jobs;
    facts.cores = cores;
    facts.seconds = RunPlayers(s, players);
    facts.sweepField = sweepField;
    facts.sweepValue = sweepValue;
    // Rows of failed players count too, since they were played.
    for (const Player& p : players) facts.levelsPlayed += static_cast<long>(p.rows.size());

    WriteLevels(players, out / "levels.csv");
    WriteSummary(players, out / "summary.csv");
    WriteFunnel(players, out / "funnel.csv");
    facts.failed = WritePlayers(players, out / "players.csv");
    for (const Player& p : players) {
        if (!p.failure.empty())
            Fail("player " + std::to_string(p.index) + " (" + p.profile + ", seed " + std::to_string(p.seed) + "): " + p.failure);
    }
    // This has to follow WritePlayers, which supplies the number of failed players in facts.
    WriteSettings(o, in, facts, out / "settings.json");

    std::printf("balance: %ld levels in %.1f s (%.0f levels/s); %d of %d players failed\n", facts.levelsPlayed, facts.seconds,
                facts.seconds > 0 ? facts.levelsPlayed / facts.seconds : 0.0, facts.failed, o.players);
    int rc = facts.failed > 0 ? 1 : 0;
    if (o.charts) {
        if (RunReport({"report", out.string()}) != 0) {
            Fail("the report script failed (see above); the CSVs are written");
            // A failed player's 1 is kept over the report's 3.
            rc = rc == 0 ? 3 : rc;
        } else {
            std::printf("balance: report in %s\n", (out / "report.html").string().c_str());
        }
    }
    return rc;
}

int Simulate(const Options& o) {
    Inputs in;
    std::string error;
    if (!LoadInputs(o, in, error)) {
        Fail(error);
        return 2;
    }
    std::optional<OutDir> dir = OutDir::Claim(o.out, "run", RunFiles(), PlayerDirs(o, in), error);
    // Begin runs only if the claim succeeded; either way error holds the reason from the step that
    // failed.
    if (!dir || !dir->Begin(error)) {
        Fail(error);
        return 2;
    }
    const int rc = SimulateInto(o, in, dir->path());
    // Runs whatever rc is, so a run with failed players also gets its files recorded.
    dir->Finish();
    return rc;
}

}  // namespace balance
