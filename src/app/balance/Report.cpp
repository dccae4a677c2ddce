/*
 * Draws the report by running Python scripts carried inside the program. RunReport unpacks them
 * into a fresh temporary folder, starts balance_report.py with the caller's arguments, waits for
 * it, removes the folder and reduces the outcome to 0, 2 or 3.
 */
#include "app/balance/Report.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/log/Log.h"

extern char** environ;

namespace balance {

// tools/balance_*.py as they were when the tool was built (generated sources).
std::string_view ReportScript();
std::string_view ChartsScript();
std::string_view StatsScript();
std::string_view CompareScript();
std::string_view SweepScript();

namespace fs = std::filesystem;

int RunReport(const std::vector<std::string>& scriptArgs) {
    // The scripts go to a folder of their own, never into the output.
    std::string pattern = (fs::temp_directory_path() / "balance-report-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in pattern itself, so pattern holds the real
    // name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        eng::Log::Error(std::string("Balance: cannot make a folder for the report scripts: ") + std::strerror(errno));
        return 3;
    }
    const fs::path dir = pattern;
    const std::pair<const char*, std::string_view> scripts[] = {
        {"balance_report.py", ReportScript()},   {"balance_charts.py", ChartsScript()}, {"balance_stats.py", StatsScript()},
        {"balance_compare.py", CompareScript()}, {"balance_sweep.py", SweepScript()},
    };
    std::error_code ec;
    // Python puts the running script's folder on its import path, so scripts lying side by side
    // can import one another.
    for (const auto& [name, text] : scripts) {
        std::ofstream f(dir / name, std::ios::binary);
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!f) {
            eng::Log::Error("Balance: could not write " + (dir / name).string());
            fs::remove_all(dir, ec);
            return 3;
        }
    }
    // The Debian interpreter is the one that has Debian's matplotlib; DUEL_PYTHON names another.
    std::string python = "python3";
    // An empty DUEL_PYTHON counts as unset.
    if (const char* env = std::getenv("DUEL_PYTHON"); env != nullptr && *env != '\0') {
        python = env;
    } else if (fs::exists("/usr/bin/python3", ec)) {
        python = "/usr/bin/python3";
    }
    std::vector<std::string> args = {python, "-B", (dir / "balance_report.py").string()};
    args.insert(args.end(), scriptArgs.begin(), scriptArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    // Unlike the pool's posix_spawn, this one searches PATH, which the bare name "python3" needs.
    const int rc = posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc == 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Only now is the folder no longer needed, as the child has ended or never started. Removing
    // it before rc is checked covers both cases.
    fs::remove_all(dir, ec);
    if (rc != 0) {
        eng::Log::Error("Balance: could not start " + python + " for the charts: " + std::strerror(rc));
        return 3;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    // Exit code 2 is passed on as refused input; other codes and death by a signal become 3.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return 2;
    return 3;
}

}  // namespace balance
