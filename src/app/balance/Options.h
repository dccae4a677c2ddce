#pragma once
// The balance tool's command line.
#include <cstdint>
#include <string>
#include <vector>

#include "app/balance/Worker.h"

namespace balance {

extern const char* const kUsage;

// A fault of the command line: message and usage on stderr, exit code 2.
struct UsageError {
    std::string message;
};

struct Options {
    int players = 200;
    int levels = 60;
    uint32_t seed = 1;
    int jobs = 0;
    std::string out;
    std::vector<std::string> profiles;
    std::string profilesFile;
    std::string levelsFile;
    std::string generatorFile;
    bool charts = true;
    std::vector<std::string> compare;
    // --sweep FIELD=V1,V2,...: one run per value.
    std::string sweepField;
    std::vector<std::string> sweepValues;
    // The worker mode: one player, started by the tool itself.
    bool worker = false;
    WorkerArgs workerArgs;
};

// Throws UsageError; prints the usage and exits 0 on --help.
Options Parse(int argc, char** argv);

}  // namespace balance
