#pragma once
// The CSV files and settings.json of a run, from the players' rows.
#include <filesystem>
#include <string>
#include <vector>

#include "app/balance/Inputs.h"
#include "app/balance/Options.h"
#include "app/balance/Pool.h"

namespace balance {

void WriteLevels(const std::vector<Player>& players, const std::filesystem::path& file);
// Per profile and level: duels, wins and the win rate with its Wilson interval; duel seconds;
// coins earned, spent and in hand (median, 10th and 90th percentile).
void WriteSummary(const std::vector<Player>& players, const std::filesystem::path& file);
// Per profile and level: how many players reached it, passed it, gave up or ran out of duels
// there; the attempts it took them and the time to pass it, retries included.
void WriteFunnel(const std::vector<Player>& players, const std::filesystem::path& file);
// One line per player; returns how many failed.
int WritePlayers(const std::vector<Player>& players, const std::filesystem::path& file);

struct RunFacts {
    int jobs = 0;
    unsigned cores = 0;
    double seconds = 0;
    long levelsPlayed = 0;
    int failed = 0;
    std::string sweepField;  // set in a sweep's runs
    std::string sweepValue;
};
void WriteSettings(const Options& o, const Inputs& in, const RunFacts& facts, const std::filesystem::path& file);

}  // namespace balance
