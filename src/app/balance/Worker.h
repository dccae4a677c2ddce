#pragma once
// One simulated player in a process of its own (the engine is one per process): a new account
// in its own data directory, played by the bot with one profile through a number of duels.
// Each finished duel is written as one levels.csv line to `rows`. The profile's quit rule
// (QuitAfterLosses, QuitChance) may end the player's road early, after a lost duel.
#include <cstdint>
#include <cstdio>
#include <string>

namespace balance {

struct WorkerArgs {
    int player = 0;
    std::string profile;
    uint32_t seed = 1;
    int levels = 10;
    std::string dataDir;
    std::string profilesFile;   // empty: the usual profiles
    std::string levelsFile;     // empty: the usual levels
    std::string generatorFile;  // empty: the usual generator
};

// The worker's exit codes besides 0 (every duel played, or the player gave up by his quit rule).
constexpr int kWorkerBadArguments = 2;
constexpr int kWorkerStuck = 3;

int RunWorker(const WorkerArgs& args, std::FILE* rows);

}  // namespace balance
