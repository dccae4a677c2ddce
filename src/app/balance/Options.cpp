/*
 * Turns the command line into an Options record in one pass, with faults thrown as UsageError.
 * Each flag fetches its own value through a small helper that moves the loop index on, and numbers
 * and lists go through ParseInt and SplitList. What depends on several flags, such as clashes, the
 * worker's arguments and the default folder, is settled after the loop, so the order of the flags
 * does not matter.
 */
#include "app/balance/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace balance {

// The defaults named in this text are set elsewhere: the numbers in Options, the folder at the end
// of Parse. Change them together. The flags of the worker mode are not listed, as the tool passes
// them itself.
const char* const kUsage =
    "usage: balance [--players N] [--levels N] [--seed S] [--jobs J] [--out DIR]\n"
    "               [--profiles NAME,NAME...] [--profiles-file FILE] [--levels-file FILE]\n"
    "               [--generator-file FILE] [--sweep FIELD=V1,V2,...] [--no-charts]\n"
    "       balance --compare DIR_A DIR_B [--out DIR]\n"
    "\n"
    "  --players N         simulated players, each from a new account (default 200)\n"
    "  --levels N          duels each player plays at most, won or lost (default 60)\n"
    "  --seed S            seed of the run; each player gets his own from it (default 1)\n"
    "  --jobs J            worker processes at a time; 0 = one per core (default 0)\n"
    "  --out DIR           where the CSVs, charts and report go (default balance-out); a new or\n"
    "                      empty folder, or one an earlier run of the same kind wrote\n"
    "  --profiles LIST     the profiles to play, in turn (default: every profile of the file)\n"
    "  --profiles-file F   player profiles to read instead of the built-in data/profiles.json\n"
    "  --levels-file F     authored levels to play instead of the built-in data/levels.json\n"
    "  --generator-file F  numbers of the generated levels instead of the built-in data/generator.json\n"
    "  --sweep FIELD=V,... one run per value, the same seeds each: FIELD is a profile field\n"
    "                      (ReactionSeconds, or steady.ReactionSeconds for one profile) or a\n"
    "                      field of data/generator.json (HealthFactorMax, generator.BossEvery)\n"
    "  --no-charts         only the CSVs\n"
    "  --compare A B       what changed from run A to run B: delta.csv, charts, report\n";

namespace {

// The whole text must be the number: for "12x" strtol stops at the x and the call throws. Empty
// text ends at '\0' as well, so it has its own test. errno is cleared first because strtol sets it
// on overflow but does not reset it on success.
long ParseInt(const std::string& flag, const std::string& text, long lo, long hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
        throw UsageError{flag + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\""};
    }
    return v;
}

// Empty items are dropped and spaces are kept: "a,,b," gives "a" and "b", and "," gives an empty
// list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace

Options Parse(int argc, char** argv) {
    Options o;
    // Takes the next argument whatever it looks like, and moves `i` past it so that the loop does
    // not read it as a flag.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + ": a value is missing"};
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            std::exit(0);
        } else if (a == "--players") {
            o.players = static_cast<int>(ParseInt(a, value(i), 1, 100000));
        } else if (a == "--levels") {
            o.levels = static_cast<int>(ParseInt(a, value(i), 1, 100000));
        } else if (a == "--seed") {
            // The upper bound is the largest uint32_t, so the cast loses nothing.
            o.seed = static_cast<uint32_t>(ParseInt(a, value(i), 0, 4294967295L));
        } else if (a == "--jobs") {
            o.jobs = static_cast<int>(ParseInt(a, value(i), 0, 1024));
        } else if (a == "--out") {
            o.out = value(i);
        } else if (a == "--profiles") {
            o.profiles = SplitList(value(i));
            // A list such as "," must stop here: LoadInputs reads an empty list as every profile
            // of the file.
            if (o.profiles.empty()) throw UsageError{"--profiles: no profile named"};
        } else if (a == "--profiles-file") {
            o.profilesFile = value(i);
        } else if (a == "--levels-file") {
            o.levelsFile = value(i);
        } else if (a == "--generator-file") {
            o.generatorFile = value(i);
        } else if (a == "--sweep") {
            const std::string arg = value(i);
            const size_t eq = arg.find('=');
            // Split at the first '=': "ReactionSeconds=0.2,0.3" gives the field "ReactionSeconds"
            // and the values "0.2" and "0.3", kept as text.
            if (eq == std::string::npos || eq == 0) throw UsageError{"--sweep: expected FIELD=V1,V2,..., not \"" + arg + "\""};
            o.sweepField = arg.substr(0, eq);
            o.sweepValues = SplitList(arg.substr(eq + 1));
            if (o.sweepValues.size() < 2) throw UsageError{"--sweep: name at least two values for " + o.sweepField};
        } else if (a == "--no-charts") {
            o.charts = false;
        } else if (a == "--compare") {
            // Two statements, so that A is surely taken before B; each call moves `i` on by one.
            o.compare.push_back(value(i));
            o.compare.push_back(value(i));
        } else if (a == "--worker") {
            o.worker = true;
        } else if (a == "--player") {
            o.workerArgs.player = static_cast<int>(ParseInt(a, value(i), 0, 1000000));
        } else if (a == "--profile") {
            o.workerArgs.profile = value(i);
        } else if (a == "--data-dir") {
            o.workerArgs.dataDir = value(i);
        } else {
            throw UsageError{"unknown argument \"" + a + "\""};
        }
    }
    if (!o.compare.empty() && !o.sweepField.empty()) throw UsageError{"--compare and --sweep do not go together"};
    // Copied only now, so a --seed or --levels given after --worker still counts. The player
    // number may be left out; the profile and the data folder may not.
    if (o.worker) {
        o.workerArgs.seed = o.seed;
        o.workerArgs.levels = o.levels;
        o.workerArgs.profilesFile = o.profilesFile;
        o.workerArgs.levelsFile = o.levelsFile;
        o.workerArgs.generatorFile = o.generatorFile;
        if (o.workerArgs.profile.empty() || o.workerArgs.dataDir.empty())
            throw UsageError{"--worker needs --profile and --data-dir"};
    }
    // Each mode has a default folder of its own, since OutDir refuses a folder that holds output
    // of another kind.
    if (o.out.empty()) o.out = !o.compare.empty() ? "balance-compare" : !o.sweepField.empty() ? "balance-sweep" : "balance-out";
    return o;
}

}  // namespace balance
