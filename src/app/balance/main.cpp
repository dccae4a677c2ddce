// The balance tool: a population of simulated players, each from a new account, played through
// the real game headless, one worker process per player at a time; then levels.csv, summary.csv,
// the charts and report.html in the output directory.
//
//   balance --players 200 --levels 60 --seed 1 --jobs 0 --out DIR
//   balance --compare DIR_A DIR_B --out DIR
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance/Record.h"
#include "app/balance/Worker.h"
#include "content/PlayerProfile.h"
#include "platform/log/Log.h"

// POSIX leaves this declaration to the program. The workers and the Python interpreter are started
// with the tool's own environment.
extern char** environ;

namespace balance {
// tools/balance_report.py as it was when the tool was built (a generated source).
std::string_view ReportScript();
}  // namespace balance

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keep in step with Parse(). The flags --worker, --player, --profile and --data-dir are left out
// on purpose: Spawn() passes them to the tool's own child processes.
constexpr const char* kUsage =
    "usage: balance [--players N] [--levels N] [--seed S] [--jobs J] [--out DIR]\n"
    "               [--profiles NAME,NAME...] [--profiles-file FILE] [--levels-file FILE] [--no-charts]\n"
    "       balance --compare DIR_A DIR_B [--out DIR]\n"
    "\n"
    "  --players N        simulated players, each from a new account (default 200)\n"
    "  --levels N         duels each player plays, won or lost (default 60)\n"
    "  --seed S           seed of the run; each player gets his own from it (default 1)\n"
    "  --jobs J           worker processes at a time; 0 = one per core (default 0)\n"
    "  --out DIR          where the CSVs, charts and report go (default balance-out)\n"
    "  --profiles LIST    the profiles to play, in turn (default: every profile of the file)\n"
    "  --profiles-file F  player profiles to read instead of the built-in data/profiles.json\n"
    "  --levels-file F    authored levels to play instead of the built-in data/levels.json\n"
    "  --no-charts        only the CSVs\n"
    "  --compare A B      the charts of two runs side by side (A left, B right)\n";

// A fault of the command line: message and usage on stderr, exit code 2.
struct UsageError {
    std::string message;
};

struct Options {
    int players = 200;
    int levels = 60;
    uint32_t seed = 1;
    // 0 stands for one per core and is resolved in Simulate().
    int jobs = 0;
    // Empty until Parse() fills in a default, which differs between a run and a comparison.
    std::string out;
    // Empty means every profile of the file; Simulate() fills in the names.
    std::vector<std::string> profiles;
    std::string profilesFile;
    std::string levelsFile;
    bool charts = true;
    std::vector<std::string> compare;
    // The worker mode: one player, started by the tool itself.
    bool worker = false;
    // Parse() copies the seed, the levels and the two file names here from the fields above, since
    // the worker gets them through the same flags as the tool.
    balance::WorkerArgs workerArgs;
};

// Both bounds are allowed. strtol reports overflow only through errno and does not clear it on
// success, so it is zeroed first; the check on `end` refuses text such as "12x".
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

Options Parse(int argc, char** argv) {
    Options o;
    // Moves the loop's own index on to the value, so the next round starts at the argument after
    // it. The flag's name was copied to `a` before that, so later messages still name the flag.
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
            // The upper bound is the largest 32-bit value, which needs a 64-bit long.
            o.seed = static_cast<uint32_t>(ParseInt(a, value(i), 0, 4294967295L));
        } else if (a == "--jobs") {
            o.jobs = static_cast<int>(ParseInt(a, value(i), 0, 1024));
        } else if (a == "--out") {
            o.out = value(i);
        } else if (a == "--profiles") {
            std::stringstream list(value(i));
            for (std::string name; std::getline(list, name, ',');) {
                // Empty names are skipped: "a,,b" gives a and b, while "," alone gives none and is
                // refused below.
                if (!name.empty()) o.profiles.push_back(name);
            }
            if (o.profiles.empty()) throw UsageError{"--profiles: no profile named"};
        } else if (a == "--profiles-file") {
            o.profilesFile = value(i);
        } else if (a == "--levels-file") {
            o.levelsFile = value(i);
        } else if (a == "--no-charts") {
            o.charts = false;
        } else if (a == "--compare") {
            // Two separate statements keep the order certain: A is read first, then B.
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
    // Done after the loop, so the order of the flags on the command line does not matter.
    if (o.worker) {
        o.workerArgs.seed = o.seed;
        o.workerArgs.levels = o.levels;
        o.workerArgs.profilesFile = o.profilesFile;
        o.workerArgs.levelsFile = o.levelsFile;
        if (o.workerArgs.profile.empty() || o.workerArgs.dataDir.empty())
            throw UsageError{"--worker needs --profile and --data-dir"};
    }
    if (o.out.empty()) o.out = o.compare.empty() ? "balance-out" : "balance-compare";
    return o;
}

// Each player's own seed, spread from the run's seed so that neighbours differ in every bit.
uint32_t PlayerSeed(uint32_t seed, int player) {
    // The run's seed fills the upper half and the player's number is added below it, so different
    // pairs start from different values. Each mixing step can be undone and so keeps them apart;
    // only the cut to 32 bits at the end can make two players meet. The result depends on nothing
    // but the pair, so a player keeps his seed whatever the number of jobs.
    uint64_t z = (static_cast<uint64_t>(seed) << 32) + static_cast<uint64_t>(player) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const uint32_t s = static_cast<uint32_t>(z);
    // A worker is never given the seed 0; 1 takes its place.
    return s == 0 ? 1u : s;
}

// The link gives the absolute path of the running program, so the workers are the same binary
// however the tool was called. The fallback name is looked up in the current directory only, since
// posix_spawn does not search PATH.
std::string SelfPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("balance") : exe.string();
}

// 125.4 seconds become "2:05" and 3725 become "62:05", as there is no hours field. Update() passes
// -1 when it has no rate yet, which shows as dashes.
std::string Clock2(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    const long s = std::lround(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// The progress line: a bar on a terminal (redrawn in place), plain lines now and then otherwise.
class Progress {
public:
    // The product is taken in long: 100000 players with 100000 levels would overflow an int.
    // lastShown_ copies start_, so it must stay declared after it.
    Progress(int players, int levels)
        : players_(players),
          total_(static_cast<long>(players) * levels),
          tty_(isatty(STDOUT_FILENO) == 1),
          start_(Clock::now()),
          lastShown_(start_) {}

    // `force` is set when a player has ended. Other calls are held to one line every 0.2 seconds
    // on a terminal and every 5 seconds elsewhere.
    void Update(int playersDone, long levelsDone, bool force = false) {
        const auto now = Clock::now();
        const double since = std::chrono::duration<double>(now - lastShown_).count();
        // Plain lines (a log, a pipe) come every few seconds and every tenth of the players.
        if (!tty_ && force) {
            // With 200 players the tenth goes from 1 to 2 when the 40th is done, and a line is
            // printed; the 41st prints none unless 5 seconds have passed. The last player's line
            // is always let through.
            const int tenth = players_ > 0 ? playersDone * 10 / players_ : 10;
            force = tenth != lastTenth_ || playersDone == players_;
            lastTenth_ = tenth;
        }
        if (!force && since < (tty_ ? 0.2 : 5.0)) return;
        lastShown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // The average since the start, not the current speed. 1200 of 12000 levels after 60
        // seconds make 20 per second, so the 10800 left need 540 seconds, shown as "9:00".
        const double rate = elapsed > 0 ? levelsDone / elapsed : 0.0;
        const double left = rate > 0 ? (total_ - levelsDone) / rate : -1.0;
        char text[160];
        std::snprintf(text, sizeof text, "%d/%d players  %ld/%ld levels  %.0f levels/s  %s left", playersDone, players_,
                      levelsDone, total_, rate, Clock2(left).c_str());
        if (tty_) {
            constexpr int kWidth = 30;
            // 4000 of 12000 levels fill 10 of the 30 places. The resize below pads the rest with
            // dots, and would also cut a bar that came out too long.
            const int filled = total_ > 0 ? static_cast<int>(kWidth * levelsDone / total_) : kWidth;
            std::string bar(static_cast<size_t>(filled), '#');
            bar.resize(kWidth, '.');
            std::printf("\r[%s] %s ", bar.c_str(), text);
        } else {
            std::printf("%s\n", text);
        }
        // The redrawn line has no newline, so without a flush it could stay in the buffer.
        std::fflush(stdout);
    }
    void End() {
        // Leaves the redrawn line, so that later output does not start on top of it.
        if (tty_) std::printf("\n");
        std::fflush(stdout);
    }
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    int players_;
    long total_;
    bool tty_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    int lastTenth_ = 0;
};

// What the parent knows of one simulated player. Simulate() fills in the first four fields,
// Drain() adds the rows, and the last two are set when the worker ends or cannot be started.
struct Player {
    int index = 0;
    std::string profile;
    uint32_t seed = 0;
    std::string dir;  // relative to the output directory
    std::vector<balance::LevelRow> rows;
    std::string partial;  // a line not yet ended
    // Stays -1 until the worker has been waited for; a worker killed by a signal gets 128 plus the
    // signal's number.
    int exitCode = -1;
    std::string failure;  // empty when the player played every duel
};

// A worker that has not been waited for yet. The parent owns `fd`, the read end of its pipe, and
// must close it; `player` is an index into the list of players.
struct Running {
    pid_t pid = -1;
    int fd = -1;
    size_t player = 0;
};

// Starts one worker: its rows come through a pipe on descriptor 3, its own output goes to a
// file in its data directory.
bool Spawn(const Options& o, const std::string& self, const fs::path& out, Player& p, Running& r) {
    int pipeFd[2];
    // Both ends close on exec, so a worker does not inherit the pipes of the others. A stray copy
    // of a write end would keep that pipe open after its own worker had ended, and the parent
    // would go on waiting for it.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    const fs::path dir = out / p.dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<std::string> args = {self,         "--worker",
                                     "--player",   std::to_string(p.index),
                                     "--profile",  p.profile,
                                     "--seed",     std::to_string(p.seed),
                                     "--levels",   std::to_string(o.levels),
                                     "--data-dir", dir.string()};
    // The paths are passed on as given: the worker keeps the current directory, so relative ones
    // still lead to the same files.
    if (!o.profilesFile.empty()) args.insert(args.end(), {"--profiles-file", o.profilesFile});
    if (!o.levelsFile.empty()) args.insert(args.end(), {"--levels-file", o.levelsFile});
    // These pointers lead into the strings of `args`, which must not change or go away before the
    // spawn call has returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string console = (dir / "worker.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so stderr follows stdout into worker.txt only
    // because the file is opened first.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The copy made on descriptor 3 does not close on exec, unlike the original, and so reaches
    // the worker, where main() opens it.
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 3);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, which is why `rc` goes to strerror
    // below.
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or its reads would never see the end of the
    // pipe.
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        p.failure = std::string("could not start: ") + std::strerror(rc);
        return false;
    }
    r.pid = pid;
    r.fd = pipeFd[0];
    return true;
}

// Takes whole lines from a worker's pipe; false once the pipe is closed.
bool Drain(Running& r, Player& p, long& levelsDone) {
    char buf[8192];
    // One read per call: poll() has just reported the pipe ready, and a second read could block
    // the loop that serves the other workers.
    const ssize_t n = read(r.fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // Zero bytes mean that the write end is closed; a read error other than the two above is
    // treated the same way.
    if (n <= 0) return false;
    p.partial.append(buf, static_cast<size_t>(n));
    // A read can end in the middle of a row. If "row1\nro" arrives, row1 is taken and "ro" waits
    // in `partial` for the next read to complete it.
    for (size_t nl; (nl = p.partial.find('\n')) != std::string::npos;) {
        const std::string line = p.partial.substr(0, nl);
        p.partial.erase(0, nl + 1);
        if (std::optional<balance::LevelRow> row = balance::FromCsv(line)) {
            p.rows.push_back(*row);
            ++levelsDone;
        } else {
            // The line is not counted, so a worker that otherwise ends well is later reported as
            // having played too few levels.
            eng::Log::Error("Balance: player " + std::to_string(p.index) + " wrote a line that is not a row: " + line);
        }
    }
    return true;
}

// Profile numbers are floats; 0.01 is shown as 0.01 and not as 0.009999999776.
double Round4(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; }

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Groups the rows by profile and level. The map's order is the order of the file: by profile name,
// then by level as a number, so 2 comes before 10.
void WriteSummary(const std::vector<Player>& players, const fs::path& file) {
    struct Cell {
        int duels = 0;
        int wins = 0;
        std::vector<double> seconds, earned, after;
        std::vector<int> who;
    };
    std::map<std::pair<std::string, int>, Cell> cells;
    for (const Player& p : players) {
        for (const balance::LevelRow& r : p.rows) {
            Cell& c = cells[{r.profile, r.level}];
            ++c.duels;
            c.wins += r.won ? 1 : 0;
            c.seconds.push_back(r.duelSeconds);
            c.earned.push_back(r.coinsEarned);
            c.after.push_back(r.coinsAfter);
            // Counts each player once per cell. Comparing with the last entry is enough because
            // all rows of one player are visited together: a player who loses level 3 and then
            // wins it adds two duels but one player.
            if (c.who.empty() || c.who.back() != r.player) c.who.push_back(r.player);
        }
    }
    std::ofstream f(file);
    f << "profile,level,players,duels,wins,win_rate,win_low,win_high,median_duel_seconds,median_coins_earned,"
         "median_coins_after\n";
    for (const auto& [key, c] : cells) {
        // A cell exists only once a row has gone into it, so `duels` is at least 1 in the division
        // below.
        const balance::Interval ci = balance::Wilson(c.wins, c.duels);
        f << key.first << ',' << key.second << ',' << c.who.size() << ',' << c.duels << ',' << c.wins << ','
          << Fixed(static_cast<double>(c.wins) / c.duels, 4) << ',' << Fixed(ci.low, 4) << ',' << Fixed(ci.high, 4) << ','
          << Fixed(balance::Median(c.seconds), 3) << ',' << Fixed(balance::Median(c.earned), 1) << ','
          << Fixed(balance::Median(c.after), 1) << '\n';
    }
}

// Runs the report script built into the tool: python3 with matplotlib draws the charts.
int RunReport(const std::vector<std::string>& scriptArgs, const fs::path& outDir) {
    const fs::path script = outDir / ".balance_report.py";
    std::error_code ec;
    {
        // The inner block closes the stream, so the whole script is on disk before Python opens
        // it.
        std::ofstream f(script, std::ios::binary);
        const std::string_view text = balance::ReportScript();
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!f) {
            eng::Log::Error("Balance: could not write " + script.string());
            return 1;
        }
    }
    // The Debian interpreter is the one that has Debian's matplotlib; DUEL_PYTHON names another.
    std::string python = "python3";
    // An empty variable counts as not set.
    if (const char* env = std::getenv("DUEL_PYTHON"); env != nullptr && *env != '\0') {
        python = env;
    } else if (fs::exists("/usr/bin/python3", ec)) {
        python = "/usr/bin/python3";
    }
    std::vector<std::string> args = {python, script.string()};
    args.insert(args.end(), scriptArgs.begin(), scriptArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    // Unlike the call that starts the workers, this one searches PATH when the name holds no
    // slash, as the plain "python3" needs.
    const int rc = posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc == 0) waitpid(pid, &status, 0);
    // Removed whether or not the interpreter could be started, but only after waiting for it,
    // since it reads this file.
    fs::remove(script, ec);
    if (rc != 0) {
        eng::Log::Error("Balance: could not start " + python + " for the charts: " + std::strerror(rc));
        return 1;
    }
    // A script killed by a signal has no exit status, so it is caught by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        eng::Log::Error("Balance: the report script failed (see above); the CSVs are written");
        return 1;
    }
    return 0;
}

// Checks the profiles, the levels file and the output directory, runs the workers, then writes the
// tables, the settings and the report. Returns 0 when all went well, 1 when a player failed, 2
// when the run could not begin, and 3 when only the report failed.
int Simulate(const Options& o) {
    if (!o.profilesFile.empty()) content::SetProfilesFile(o.profilesFile);
    std::vector<std::string> names = o.profiles;
    if (names.empty()) {
        for (const content::PlayerProfile& p : content::Profiles()) names.push_back(p.name);
    }
    // Done before the output directory is touched, so a misspelt name does not cost the results of
    // an earlier run.
    for (const std::string& n : names) {
        if (!content::FindProfile(n)) {
            std::fprintf(stderr, "balance: no player profile \"%s\" in %s\n", n.c_str(),
                         content::ProfilesFilePath().empty() ? "the built-in profiles" : content::ProfilesFilePath().c_str());
            return 2;
        }
    }
    if (!o.levelsFile.empty() && !fs::is_regular_file(o.levelsFile)) {
        std::fprintf(stderr, "balance: --levels-file %s: no such file\n", o.levelsFile.c_str());
        return 2;
    }

    const fs::path out = o.out;
    std::error_code ec;
    // Only a directory of an earlier run is written over: never someone's other files.
    if (fs::exists(out, ec) && !fs::is_empty(out, ec) && !fs::exists(out / "settings.json", ec)) {
        std::fprintf(stderr, "balance: %s holds other files; name a new or an earlier run's directory\n", out.string().c_str());
        return 2;
    }
    // Old player directories must go, because a worker that found a save there would not start
    // from a new account. settings.json is left until the end: it marks the directory as a run's
    // own, so a rerun that was interrupted can be started there again.
    fs::remove_all(out / "players", ec);
    for (const char* old : {"levels.csv", "summary.csv", "players.csv", "report.html"}) fs::remove(out / old, ec);
    fs::create_directories(out / "players", ec);
    // Only the last call decides here, as each one sets `ec` afresh; old files that were not there
    // to remove do no harm.
    if (ec) {
        std::fprintf(stderr, "balance: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 2;
    }

    // The library may answer 0 when it cannot tell the number of cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int jobs = std::min(o.players, o.jobs == 0 ? static_cast<int>(cores) : o.jobs);
    // Sized once and not changed afterwards; the running workers refer to their players by index.
    std::vector<Player> players(static_cast<size_t>(o.players));
    for (int i = 0; i < o.players; ++i) {
        Player& p = players[static_cast<size_t>(i)];
        p.index = i;
        // The profiles are dealt in turn: with three names, players 0 and 3 get the first and
        // player 4 the second.
        p.profile = names[static_cast<size_t>(i) % names.size()];
        p.seed = PlayerSeed(o.seed, i);
        char dir[32];
        std::snprintf(dir, sizeof dir, "players/%04d-", i);
        p.dir = dir + p.profile;
    }

    std::printf(
        "balance: %d players x %d levels, profiles %s, seed %u, %d jobs, into %s\n", o.players, o.levels,
        [&names] {
            std::string s;
            for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
            return s;
        }()
            .c_str(),
        o.seed, jobs, out.string().c_str());
    std::fflush(stdout);

    const std::string self = SelfPath();
    Progress progress(o.players, o.levels);
    std::vector<Running> running;
    size_t next = 0;
    int done = 0;
    long levelsDone = 0;
    // `done` counts players whose worker has ended and those whose worker could not be started, so
    // the loop ends even if no worker ever ran.
    while (done < o.players) {
        // Fills every free place. A failed start takes no place, so the next player is tried in
        // the same round.
        while (static_cast<int>(running.size()) < jobs && next < players.size()) {
            Running r;
            r.player = next;
            if (Spawn(o, self, out, players[next], r)) {
                running.push_back(r);
            } else {
                ++done;
            }
            ++next;
        }
        std::vector<pollfd> fds;
        // Built anew each round, so that fds[k] belongs to running[k]; the loop below relies on
        // this.
        for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
        // The limit of 200 ms lets the progress line move on while all the workers are silent.
        if (!fds.empty()) poll(fds.data(), fds.size(), 200);
        for (size_t k = 0; k < running.size();) {
            Running& r = running[k];
            Player& p = players[r.player];
            const bool ready = (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            // Takes what one read gives and goes on to the next worker; anything left in the pipe
            // makes it ready again in the next round.
            if (ready && Drain(r, p, levelsDone)) {
                ++k;
                continue;
            }
            if (!ready) {
                ++k;
                continue;
            }
            // The pipe is closed: the worker has ended.
            close(r.fd);
            int status = 0;
            // Collects the exit status and leaves no zombie. It may wait a moment, as the pipe
            // closes shortly before the worker exits.
            waitpid(r.pid, &status, 0);
            // Signal 9, for example, gives 137, as a shell would report it.
            p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            if (p.exitCode == 1) {
                p.failure = "stuck in a level (see " + p.dir + "/bot.txt)";
            } else if (p.exitCode != 0) {
                // A worker that ends with 0 must also have delivered one row per level, which the
                // next branch checks.
                p.failure = "ended with code " + std::to_string(p.exitCode) + " (see " + p.dir + "/worker.txt)";
            } else if (static_cast<int>(p.rows.size()) != o.levels) {
                p.failure = "played " + std::to_string(p.rows.size()) + " of " + std::to_string(o.levels) + " levels";
            }
            ++done;
            // Both lists lose the same place, so they stay in step. The next worker moves into
            // place k, and therefore k is not advanced here.
            fds.erase(fds.begin() + static_cast<long>(k));
            running.erase(running.begin() + static_cast<long>(k));
            progress.Update(done, levelsDone, true);
        }
        progress.Update(done, levelsDone);
    }
    progress.End();
    const double seconds = progress.Elapsed();

    {
        std::ofstream f(out / "levels.csv");
        f << balance::CsvHeader() << '\n';
        // Written in the order of the players, not in the order the rows arrived, so the number of
        // jobs does not change the order of the lines.
        for (const Player& p : players) {
            for (const balance::LevelRow& r : p.rows) f << balance::ToCsv(r) << '\n';
        }
    }
    WriteSummary(players, out / "summary.csv");
    int failed = 0;
    {
        std::ofstream f(out / "players.csv");
        f << "player,profile,seed,levels,wins,coins_after,data_dir,failure\n";
        for (const Player& p : players) {
            int wins = 0;
            for (const balance::LevelRow& r : p.rows) wins += r.won ? 1 : 0;
            f << p.index << ',' << p.profile << ',' << p.seed << ',' << p.rows.size() << ',' << wins << ','
              << (p.rows.empty() ? 0 : p.rows.back().coinsAfter) << ',' << p.dir << ',' << p.failure << '\n';
            if (!p.failure.empty()) {
                ++failed;
                std::fprintf(stderr, "balance: player %d (%s, seed %u): %s\n", p.index, p.profile.c_str(), p.seed,
                             p.failure.c_str());
            }
        }
    }
    // The ordered kind keeps the keys in the order they are set here instead of sorting them by
    // name.
    nlohmann::ordered_json settings;
    settings["players"] = o.players;
    settings["levels"] = o.levels;
    settings["seed"] = o.seed;
    // The number really used, after 0 was resolved and the count was limited to the players.
    settings["jobs"] = jobs;
    settings["cores"] = cores;
    nlohmann::ordered_json profiles = nlohmann::ordered_json::array();
    for (const std::string& n : names) {
        // Every name was looked up at the start of the run, so there is a profile to take here.
        const content::PlayerProfile p = *content::FindProfile(n);
        profiles.push_back({{"Name", p.name},
                            {"About", p.about},
                            {"Aim", std::string(content::ToString(p.aim))},
                            {"ReactionSeconds", Round4(p.reactionSeconds)},
                            {"ReactionSpread", Round4(p.reactionSpread)},
                            {"EarlyShotChance", Round4(p.earlyShotChance)},
                            {"BonusShotChance", Round4(p.bonusShotChance)},
                            {"Purchase", std::string(content::ToString(p.purchase))},
                            {"UpgradeChance", Round4(p.upgradeChance)},
                            {"PurchasesPerVisit", p.purchasesPerVisit},
                            {"SkinChance", Round4(p.skinChance)},
                            {"RewardedAds", p.rewardedAds}});
    }
    settings["profiles"] = profiles;
    settings["profiles_file"] = content::ProfilesFilePath().empty() ? "built-in data/profiles.json" : content::ProfilesFilePath();
    settings["levels_file"] = o.levelsFile.empty() ? "built-in data/levels.json" : o.levelsFile;
    settings["wall_seconds"] = std::round(seconds * 10.0) / 10.0;
    settings["levels_played"] = levelsDone;
    settings["levels_per_second"] = seconds > 0 ? std::round(levelsDone / seconds * 10.0) / 10.0 : 0.0;
    settings["failed_players"] = failed;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the report script starts. Its presence also lets a later run write over this directory.
    std::ofstream(out / "settings.json") << settings.dump(2) << '\n';

    std::printf("balance: %ld levels in %.1f s (%.0f levels/s); %d of %d players failed\n", levelsDone, seconds,
                seconds > 0 ? levelsDone / seconds : 0.0, failed, o.players);
    // A failed player outranks a failed report: 3 is returned only when every player got through.
    int rc = failed > 0 ? 1 : 0;
    if (o.charts) {
        if (RunReport({"report", out.string()}, out) != 0)
            rc = rc == 0 ? 3 : rc;
        else
            std::printf("balance: report in %s\n", (out / "report.html").string().c_str());
    }
    return rc;
}

// Needs only the summary.csv of both runs to begin, and checks for it before making the output
// directory. Returns 2 for a wrong directory and 3 when the report script fails.
int Compare(const Options& o) {
    for (const std::string& d : o.compare) {
        if (!fs::exists(fs::path(d) / "summary.csv")) {
            std::fprintf(stderr, "balance: %s is not a balance run (no summary.csv)\n", d.c_str());
            return 2;
        }
    }
    std::error_code ec;
    fs::create_directories(o.out, ec);
    if (ec) {
        std::fprintf(stderr, "balance: cannot create %s: %s\n", o.out.c_str(), ec.message().c_str());
        return 2;
    }
    if (RunReport({"compare", o.out, o.compare[0], o.compare[1]}, o.out) != 0) return 3;
    std::printf("balance: comparison in %s\n", (fs::path(o.out) / "report.html").string().c_str());
    return 0;
}

}  // namespace

// Runs in one of three modes: as a worker for one player, as a comparison of two runs, or as a
// whole simulation. The worker mode is tested first because the tool starts itself in it.
int main(int argc, char** argv) {
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "balance: %s\n%s", e.message.c_str(), kUsage);
        return 2;
    }
    if (o.worker) {
        // Spawn() puts the pipe's write end on this descriptor. Started by hand, the program
        // normally has nothing open there, so fdopen fails and the message explains why.
        std::FILE* rows = fdopen(3, "w");
        if (rows == nullptr) {
            std::fprintf(stderr, "balance: the worker mode is started by balance itself\n");
            return 2;
        }
        const int rc = balance::RunWorker(o.workerArgs, rows);
        // Closes the write end, which the parent takes as the sign that this worker is done; it
        // then waits for the exit code returned here.
        std::fclose(rows);
        return rc;
    }
    if (!o.compare.empty()) return Compare(o);
    return Simulate(o);
}
