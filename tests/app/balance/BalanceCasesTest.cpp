// What the balance tool does with bad input and failing workers, one case a row: it refuses
// with exit 2 and one line naming the file (and line or field) before it writes anything,
// never deletes or overwrites what it did not write, and counts a player whose worker could
// not start or crashed as a failure, named, with exit 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "BalanceSupport.h"

namespace {

using namespace balancetest;

// Copies a run's tables (not its players' folders) for a hand edit.
fs::path CopyRun(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    // copy_file throws if a table is missing or the target already exists, so `to` must be a
    // folder without these files.
    for (const char* f : {"levels.csv", "summary.csv", "players.csv", "funnel.csv", "settings.json"})
        fs::copy_file(from / f, to / f);
    return to;
}

// Line `line` (1 = the header) of a file, replaced.
void EditLine(const fs::path& file, int line, const std::function<std::string(const std::string&)>& edit) {
    // The whole file is read before it is opened again for writing, because trunc empties it. Each
    // line is written back with a newline, and a line number past the end changes nothing.
    std::istringstream in(Read(file));
    std::string out, l;
    for (int n = 1; std::getline(in, l); ++n) out += (n == line ? edit(l) : l) + "\n";
    std::ofstream(file, std::ios::trunc) << out;
}

// A cell of a CSV line replaced.
std::string Cell(const std::string& l, size_t index, const std::string& value) {
    std::vector<std::string> cells = SplitCsv(l);
    // at() throws for a column the row does not have, so a wrong index in a case stops the test
    // and does not leave the file unedited.
    cells.at(index) = value;
    std::string out;
    // The cells are joined with bare commas and no quoting, so a value that itself holds a comma
    // would turn into two cells.
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out;
}

// Writes a small shell script that takes the worker's place. The stream closes at the end of its
// statement, and the permissions then add the execute bit without which the tool could not start
// it.
fs::path Script(const fs::path& dir, const std::string& body) {
    const fs::path f = dir / "worker.sh";
    std::ofstream(f) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(f, fs::perms::owner_all);
    return f;
}

// One row of the table. The loop calls setup on a fresh folder, runs the command it returns,
// compares the exit code with rc, looks for `said` in stderr and then calls check on the same
// folder.
struct Case {
    const char* name;
    // Prepares the case's folder and gives the arguments (and any environment before them).
    std::function<std::string(const fs::path& dir)> setup;
    int rc;
    const char* said;  // in what the tool wrote to stderr
    // What must hold afterwards.
    std::function<void(const fs::path& dir)> check;
    bool oneLine = false;  // the refusal is one line
};

// Puts quotes around a path without escaping, so the path must not contain a single quote itself.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(BalanceTool, RefusesBadInputAndNamesFailedWorkersWithoutLosingAFile) {
    // The leading space has a meaning: the loop puts the tool's path in front of arguments that
    // begin with a space or with "--", and runs anything else as a complete command.
    const std::string few = " --players 2 --levels 1 --no-charts";
    // Checks both sides of a refusal: the user's three files keep their text, and neither a table
    // nor the tool's marker has appeared among them.
    const auto untouched = [](const fs::path& d) {
        EXPECT_EQ(Read(d / "out/settings.json"), "{\"mine\": 1}");
        EXPECT_EQ(Read(d / "out/report.html"), "my report");
        EXPECT_EQ(Read(d / "out/players/mine/thesis.txt"), "my thesis");
        EXPECT_FALSE(fs::exists(d / "out/levels.csv"));
        EXPECT_FALSE(fs::exists(d / "out/.balance-out"));
    };
    // The folder must not exist at all, so the tool has to refuse before it creates its output
    // folder.
    const auto nothingWritten = [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out")); };
    // Returns a check that holds its own copy of `why`, since the parameter is gone by the time
    // the check runs. The 2 matches "--players 2" in `few`: a player whose worker failed still
    // gets his row in players.csv, with the reason in it.
    const auto twoFailures = [](const std::string& why) {
        return [why](const fs::path& d) {
            const Table players = ReadCsv(d / "out/players.csv");
            ASSERT_EQ(players.size(), 2u);
            for (const auto& p : players) EXPECT_NE(p.at("failure").find(why), std::string::npos) << p.at("failure");
        };
    };
    const auto compareEdit = [](const char* file, int line, std::function<std::string(const std::string&)> edit) {
        return [=](const fs::path& d) {
            const fs::path a = CopyRun(Runs::Get().Main(), d / "a");
            if (line == 0) {
                std::ofstream(a / file, std::ios::trunc) << edit("");
            } else {
                EditLine(a / file, line, edit);
            }
            return "--compare " + Q(a) + " " + Q(Runs::Get().Main()) + " --out " + Q(d / "out");
        };
    };
    const Case cases[] = {
        {"a folder of the user's holding a settings.json",
         [&](const fs::path& d) {
             // These names are ones a real run uses too, and only the marker .balance-out is
             // missing. Familiar names must not be enough for the tool to treat the folder as its
             // own.
             fs::create_directories(d / "out/players/mine");
             std::ofstream(d / "out/settings.json") << "{\"mine\": 1}";
             std::ofstream(d / "out/report.html") << "my report";
             std::ofstream(d / "out/players/mine/thesis.txt") << "my thesis";
             return few + " --out " + Q(d / "out");
         },
         2, "did not write", untouched, true},
        {"a marker naming a path outside the folder",
         [&](const fs::path& d) {
             fs::create_directories(d / "out");
             // An "f" line names a file relative to the output folder, so this one leads to
             // victim.txt beside it. A cleanup that followed the line would delete a file outside
             // the folder.
             std::ofstream(d / "out/.balance-out") << "duel balance output 1 run\nf ../victim.txt\n";
             std::ofstream(d / "victim.txt") << "keep";
             return few + " --out " + Q(d / "out");
         },
         2, "is not the tool's", [](const fs::path& d) { EXPECT_EQ(Read(d / "victim.txt"), "keep"); }, true},
        {"a comparison into a run's folder",
         [&](const fs::path& d) {
             // Keeps a copy of the report as it was before the command, for the check to compare
             // with afterwards.
             std::ofstream(d / "before.html") << Read(Runs::Get().Main() / "report.html");
             return "--compare " + Q(Runs::Get().Main()) + " " + Q(Runs::Get().Main()) + " --out " + Q(Runs::Get().Main());
         },
         2, "holds a balance run, not a compare",
         [](const fs::path& d) { EXPECT_EQ(Read(Runs::Get().Main() / "report.html"), Read(d / "before.html")); }, true},
        {"an empty list of profiles",
         [&](const fs::path& d) {
             std::ofstream(d / "p.json") << "[]";
             return few + " --profiles-file " + Q(d / "p.json") + " --out " + Q(d / "out");
         },
         2, "no profiles in", nothingWritten, true},
        {"an empty list of profiles from the environment",
         [&](const fs::path& d) {
             std::ofstream(d / "p.json") << "[]";
             return "DUEL_PROFILES_FILE=" + Q(d / "p.json") + " " + DUEL_BALANCE + few + " --out " + Q(d / "out");
         },
         2, "no profiles in", nothingWritten, true},
        {"a levels file the game refuses",
         [&](const fs::path& d) {
             std::ofstream(d / "l.json") << R"([{"SkinId": 1, "Health": "x", "Damage": 5}])";
             return few + " --levels-file " + Q(d / "l.json") + " --out " + Q(d / "out");
         },
         2, "l.json: level 0", nothingWritten, true},
        {"a levels file with a skin the scene lacks",
         [&](const fs::path& d) {
             std::ofstream(d / "l.json") << R"([{"SkinId": 99, "Health": 30, "Damage": 5}])";
             return few + " --levels-file " + Q(d / "l.json") + " --out " + Q(d / "out");
         },
         2, "l.json: level 0: \"SkinId\" is 99, out of range", nothingWritten, true},
        {"a levels file that is missing",
         [&](const fs::path& d) { return few + " --levels-file " + Q(d / "none.json") + " --out " + Q(d / "out"); }, 2,
         "none.json: No such file", nothingWritten, true},
        {"a levels file that is a FIFO",
         [&](const fs::path& d) {
             // Opening a FIFO for reading waits until someone writes to it, and nobody does here.
             // The tool has to look at the file's type first, or the case would hang.
             mkfifo((d / "fifo.json").c_str(), 0600);
             return few + " --levels-file " + Q(d / "fifo.json") + " --out " + Q(d / "out");
         },
         2, "fifo.json is not a regular file", nothingWritten, true},
        {"a sweep value the generator refuses",
         [&](const fs::path& d) { return few + " --sweep HealthFactorMin=5,9 --out " + Q(d / "out"); }, 2,
         "\"HealthFactorMin\" is above \"HealthFactorMax\"", nothingWritten, true},
        {"workers that cannot start",
         [&](const fs::path& d) {
             // Exit 1 and not 2: the arguments are good, so the run goes ahead and records each
             // player as failed.
             return "DUEL_BALANCE_WORKER=" + Q(d / "missing") + " " + DUEL_BALANCE + few + " --out " + Q(d / "out");
         },
         1, "player 1 (", twoFailures("could not start")},
        {"workers killed by a signal",
         [&](const fs::path& d) {
             // $$ is the script's own process id, so the worker ends itself with signal 11. It
             // stands inside the script file, where the worker's shell expands it, not the shell
             // that starts the tool.
             return "DUEL_BALANCE_WORKER=" + Q(Script(d, "kill -SEGV $$")) + " " + DUEL_BALANCE + few + " --out " + Q(d / "out");
         },
         1, "crashed: killed by signal 11 (Segmentation fault)", twoFailures("killed by signal 11")},
        {"workers stopped by a sanitizer",
         [&](const fs::path& d) {
             // The script writes to both streams, and the reason expected below is the sanitizer's
             // line from stderr, not the "starting" on stdout.
             const fs::path w =
                 Script(d, "echo starting\necho '==7==ERROR: AddressSanitizer: heap-use-after-free on 0x1' >&2\nexit 1");
             return "DUEL_BALANCE_WORKER=" + Q(w) + " " + DUEL_BALANCE + few + " --out " + Q(d / "out");
         },
         1, "crashed: ended with code 1: ==7==ERROR: AddressSanitizer: heap-use-after-free", twoFailures("AddressSanitizer")},
        {"a comparison of a run with the wrong columns",
         compareEdit("summary.csv", 0, [](const std::string&) { return "a,b,c\n1,2,3\n"; }), 2,
         "summary.csv line 1: no column \"profile\"", nothingWritten, true},
        {"a comparison of a run with junk in a cell",
         compareEdit("levels.csv", 3, [](const std::string& l) { return Cell(l, 2, "x7"); }), 2,
         "levels.csv line 3: column \"level\"", nothingWritten, true},
        {"a comparison of a run with NaN", compareEdit("summary.csv", 2, [](const std::string& l) { return Cell(l, 5, "nan"); }),
         2, "summary.csv line 2: column \"win_rate\"", nothingWritten, true},
        {"a comparison of a run with a short row",
         compareEdit("levels.csv", 4,
                     [](const std::string& l) {
                         // Keeps only the first three cells of the row, the number the tool's
                         // message must give.
                         const std::vector<std::string> c = SplitCsv(l);
                         return c[0] + "," + c[1] + "," + c[2];
                     }),
         2, "levels.csv line 4: 3 cells", nothingWritten, true},
        {"a comparison of a run with an empty file", compareEdit("levels.csv", 0, [](const std::string&) { return ""; }), 2,
         "levels.csv line 1: empty", nothingWritten, true},
        {"a comparison of a run with binary bytes",
         compareEdit("levels.csv", 0, [](const std::string&) { return std::string("player\n\xff\xfe\x01\x02", 11); }), 2,
         "levels.csv line 2: not text", nothingWritten, true},
    };
    accounttest::TempDir tmp;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered folder for each case, so that the files of one case cannot change the result
        // of another.
        const fs::path d = fs::path(tmp.path()) / std::to_string(n++);
        fs::create_directories(d);
        std::string args = c.setup(d);
        // Arguments that begin with the environment carry the tool's path themselves.
        const std::string command = (args.rfind(" ", 0) == 0 || args.rfind("--", 0) == 0) ? DUEL_BALANCE + (" " + args) : args;
        // Both output files go beside "out" and not into it; otherwise the redirection would need
        // the very folder that must not exist after a refusal.
        EXPECT_EQ(Shell(command + " > " + Q(d / "stdout.txt") + " 2> " + Q(d / "stderr.txt")), c.rc);
        const std::string said = Read(d / "stderr.txt");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.oneLine) {
            // Counts newline characters, so the one line must also end with a newline.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        c.check(d);
    }
}

// A folder an earlier run made is written again, and only what that run wrote goes.
TEST(BalanceTool, ARunsFolderIsReusedAndTheUsersFilesInItStay) {
    accounttest::TempDir tmp;
    const fs::path out = fs::path(tmp.path()) / "out";
    // The player count is left out here because the two runs differ only in it: two players first,
    // then one.
    const std::string run = std::string(DUEL_BALANCE) + " --levels 1 --no-charts --seed 2 --out " + Q(out) + " > /dev/null 2>&1";
    ASSERT_EQ(Shell(run + " --players 2"), 0);
    // The second player has index 1 and the profile hasty. The later run has only player 0, so
    // this folder must go.
    ASSERT_TRUE(fs::exists(out / "players/0001-hasty/SaveData.nak"));
    // The user's folder sits inside players/, next to the folders the tool removes; clearing
    // players/ as a whole would take it too.
    fs::create_directories(out / "players/mine");
    std::ofstream(out / "notes.txt") << "my notes";
    std::ofstream(out / "players/mine/x.txt") << "mine";
    ASSERT_EQ(
        Shell(std::string(DUEL_BALANCE) + " --levels 1 --no-charts --seed 2 --players 1 --out " + Q(out) + " > /dev/null 2>&1"),
        0);
    EXPECT_EQ(Read(out / "notes.txt"), "my notes");
    EXPECT_EQ(Read(out / "players/mine/x.txt"), "mine");
    EXPECT_FALSE(fs::exists(out / "players/0001-hasty")) << "the earlier run's player is gone";
    EXPECT_EQ(ReadCsv(out / "players.csv").size(), 1u);
    const std::string marker = Read(out / ".balance-out");
    // The marker lists the new run's files by their path within the folder. The user's notes must
    // not be listed, because listed files are the ones a later run may remove.
    EXPECT_NE(marker.find("f players/0000-bot/SaveData.nak"), std::string::npos);
    EXPECT_EQ(marker.find("notes.txt"), std::string::npos) << "the user's file is not claimed";
}

}  // namespace
