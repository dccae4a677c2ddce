#pragma once
// One simulated player in a process of its own (the engine is one per process): a new account
// in its own data directory, played by the bot with one profile through a number of duels.
// Each finished duel is written as one levels.csv line to `rows`.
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
    std::string profilesFile;  // empty: the usual profiles
    std::string levelsFile;    // empty: the usual levels
};

// 0 when every duel was played, 1 when the player got stuck, 2 on bad arguments.
int RunWorker(const WorkerArgs& args, std::FILE* rows);

}  // namespace balance
