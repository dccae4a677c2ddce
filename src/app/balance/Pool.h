#pragma once
// The players of a run, each played by a worker process of his own (the engine is one per
// process), a few at a time. A player whose worker could not start, crashed, got stuck or
// played short is a failure with the reason named.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/balance/Record.h"

namespace balance {

struct Player {
    int index = 0;
    std::string profile;
    uint32_t seed = 0;
    std::string dir;  // relative to the output directory
    std::vector<LevelRow> rows;
    std::string partial;  // a line not yet ended
    std::string failure;  // empty when the player played every duel (or gave up by his rule)
    bool quit() const { return !rows.empty() && rows.back().quit; }
};

struct PoolSettings {
    std::filesystem::path out;
    int jobs = 1;
    int levels = 1;
    // The worker's arguments besides the player's own (files, seed, levels).
    std::vector<std::string> workerArgs;
    // The program run as a worker: this executable, unless DUEL_BALANCE_WORKER names another
    // (the tests put in stand-ins that crash or cannot start).
    std::string program;
};

// Plays every player; returns the seconds it took.
double RunPlayers(const PoolSettings& s, std::vector<Player>& players);

// The first line of a worker's console that tells what went wrong (a sanitizer's report, an
// abort), else its first line; empty when it wrote nothing.
std::string FirstErrorLine(const std::filesystem::path& console);

}  // namespace balance
