/*
 * Plays the players in worker processes, a few at once, and leaves rows or a failure text on each
 * Player. A single poll loop in RunPlayers drives it: Spawn starts a worker with a pipe, Drain
 * turns what arrives into rows, and once the pipe closes the worker is reaped and Failure judges
 * its exit status together with the rows gathered. A player that cannot start and one whose worker
 * has ended both count as done, which is what lets the loop finish.
 */
#include "app/balance/Pool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "app/balance/Progress.h"
#include "app/balance/Worker.h"
#include "platform/log/Log.h"

extern char** environ;

namespace balance {

namespace fs = std::filesystem;

namespace {

// A worker started and not yet reaped. The descriptor is the pipe's read end; nothing closes it on
// destruction, so RunPlayers must close it and wait for the pid before dropping the entry.
struct Running {
    pid_t pid = -1;
    int fd = -1;
    size_t player = 0;
};

// Starts one worker: its rows come through a pipe on descriptor 3, its own output goes to a
// file in its data directory. False, with the player's failure set, when it cannot start.
bool Spawn(const PoolSettings& s, Player& p, Running& r) {
    const fs::path dir = s.out / p.dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        p.failure = "could not start: cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    int pipeFd[2];
    // Close-on-exec keeps later workers from inheriting the read ends of earlier ones. The copy
    // made on descriptor 3 below does not carry the flag, so it survives into the worker.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) {
        p.failure = std::string("could not start: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> args = {s.program,    "--worker",
                                     "--player",   std::to_string(p.index),
                                     "--profile",  p.profile,
                                     "--seed",     std::to_string(p.seed),
                                     "--levels",   std::to_string(s.levels),
                                     "--data-dir", dir.string()};
    args.insert(args.end(), s.workerArgs.begin(), s.workerArgs.end());
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string console = (dir / "worker.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file gives both streams one write position, so neither overwrites the
    // other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, s.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of its write end: while it is open, read would never report the end
    // of the pipe, even after the worker has exited.
    close(pipeFd[1]);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        close(pipeFd[0]);
        p.failure = "could not start " + s.program + ": " + std::strerror(rc);
        return false;
    }
    r.pid = pid;
    r.fd = pipeFd[0];
    return true;
}

// Takes whole lines from a worker's pipe; false once the pipe is closed.
bool Drain(Running& r, Player& p, long& levelsDone) {
    char buf[8192];
    const ssize_t n = read(r.fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    p.partial.append(buf, static_cast<size_t>(n));
    // A read may stop in the middle of a row. The rest waits in p.partial until a later read
    // brings its newline, so a row cut short by a crash is never counted.
    for (size_t nl; (nl = p.partial.find('\n')) != std::string::npos;) {
        const std::string line = p.partial.substr(0, nl);
        p.partial.erase(0, nl + 1);
        if (std::optional<LevelRow> row = FromCsv(line)) {
            p.rows.push_back(*row);
            ++levelsDone;
        } else {
            eng::Log::Error("Balance: player " + std::to_string(p.index) + " wrote a line that is not a row: " + line);
        }
    }
    return true;
}

// Why a worker that has ended failed; empty when it did not.
std::string Failure(const PoolSettings& s, const Player& p, int status) {
    const fs::path console = s.out / p.dir / "worker.txt";
    const std::string first = FirstErrorLine(console);
    const std::string see = " (see " + p.dir + "/worker.txt)";
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return "crashed: killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")" +
               (first.empty() ? "" : ": " + first) + see;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kWorkerStuck) return "stuck in a level (see " + p.dir + "/bot.txt)";
    if (code != 0) return "crashed: ended with code " + std::to_string(code) + (first.empty() ? "" : ": " + first) + see;
    // Even a clean exit must bring the right number of rows, unless the last one says the player
    // quit: 12 rows of 20 without it is a failure.
    if (static_cast<int>(p.rows.size()) != s.levels && !p.quit()) {
        return "played " + std::to_string(p.rows.size()) + " of " + std::to_string(s.levels) + " levels" + see;
    }
    return "";
}

}  // namespace

std::string FirstErrorLine(const fs::path& console) {
    std::ifstream in(console);
    std::string line, first;
    static const char* const kMarks[] = {"ERROR: AddressSanitizer",
                                         "ERROR: LeakSanitizer",
                                         "runtime error:",
                                         "terminate called",
                                         "Assertion",
                                         "Aborted",
                                         "ERROR:"};
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (first.empty()) first = line;
        // The earliest line with a mark wins, whatever the order of the marks; the cut at 300
        // characters keeps the failure text short.
        for (const char* mark : kMarks) {
            if (line.find(mark) != std::string::npos) return line.substr(0, 300);
        }
    }
    return first.substr(0, 300);
}

double RunPlayers(const PoolSettings& s, std::vector<Player>& players) {
    Progress progress(static_cast<int>(players.size()), static_cast<long>(players.size()) * s.levels);
    std::vector<Running> running;
    size_t next = 0;
    int done = 0;
    long levelsDone = 0;
    while (done < static_cast<int>(players.size())) {
        // A player that fails to start takes no slot, so the next one is tried at once. s.jobs
        // must be at least 1, or nothing would start and the outer loop would not end.
        while (static_cast<int>(running.size()) < s.jobs && next < players.size()) {
            Running r;
            r.player = next;
            if (Spawn(s, players[next], r)) {
                running.push_back(r);
            } else {
                ++done;
                progress.Drop(s.levels);
            }
            ++next;
        }
        std::vector<pollfd> fds;
        for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
        // The 200 ms limit lets the progress line move on while no worker writes.
        if (!fds.empty()) poll(fds.data(), fds.size(), 200);
        // fds[k] belongs to running[k], so both are erased together below, and k then stays put
        // because the next worker has moved into its place.
        for (size_t k = 0; k < running.size();) {
            Running& r = running[k];
            Player& p = players[r.player];
            const bool ready = (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            if (!ready || Drain(r, p, levelsDone)) {
                ++k;
                continue;
            }
            // The pipe is closed: the worker has ended.
            close(r.fd);
            int status = 0;
            while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
            }
            p.failure = Failure(s, p, status);
            // Levels that will not come leave the total: with 12 rows of 20, 8 are dropped.
            progress.Drop(s.levels - static_cast<long>(p.rows.size()));
            progress.Update(done + 1, levelsDone, true);
            ++done;
            fds.erase(fds.begin() + static_cast<long>(k));
            running.erase(running.begin() + static_cast<long>(k));
        }
        progress.Update(done, levelsDone);
    }
    progress.End();
    return progress.Elapsed();
}

}  // namespace balance
