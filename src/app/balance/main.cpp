// The balance tool: a population of simulated players, each from a new account, played through
// the real game headless, one worker process per player at a time; then levels.csv, summary.csv,
// funnel.csv, the charts and report.html in the output directory.
//
//   balance --players 200 --levels 60 --seed 1 --jobs 0 --out DIR
//   balance --compare DIR_A DIR_B --out DIR
//   balance --sweep ReactionSeconds=0.1,0.3 --out DIR
//
// Options.cpp reads the command line, Inputs.cpp the files played, OutDir.cpp guards the output
// folder, Pool.cpp runs the workers (Worker.cpp is one player), Tables.cpp writes the CSVs,
// Run.cpp ties a run together, Compare.cpp and Sweep.cpp the other two modes, Report.cpp the
// charts' scripts.
#include <unistd.h>

#include <cstdio>

#include "app/balance/Compare.h"
#include "app/balance/Options.h"
#include "app/balance/Run.h"
#include "app/balance/Worker.h"

int main(int argc, char** argv) {
    balance::Options o;
    try {
        o = balance::Parse(argc, argv);
    } catch (const balance::UsageError& e) {
        std::fprintf(stderr, "balance: %s\n%s", e.message.c_str(), balance::kUsage);
        return 2;
    }
    if (o.worker) {
        std::FILE* rows = fdopen(3, "w");
        if (rows == nullptr) {
            std::fprintf(stderr, "balance: the worker mode is started by balance itself\n");
            return balance::kWorkerBadArguments;
        }
        const int rc = balance::RunWorker(o.workerArgs, rows);
        std::fclose(rows);
        return rc;
    }
    if (!o.compare.empty()) return balance::Compare(o);
    if (!o.sweepField.empty()) return balance::Sweep(o);
    return balance::Simulate(o);
}
