// The game's start with what a user may hand it: bad options, a data folder that cannot hold
// the save, a save that cannot be read, FIFOs where its files belong. Each is one clear line and
// a status (2 for the command line and the folder, 1 for a save it must not play over); a FIFO
// never holds the game; nothing of the user's is changed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../../account/Samples.h"
#include "account/AccountCodec.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int status = -1;
    std::string out;  // stdout and stderr together
};

GameRun Shell(const std::string& command) {
    GameRun r;
    FILE* p = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DuelStart, WhatTheUserHandsTheGameIsRefusedOrSetAsideWithAClearLine) {
    accounttest::TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const std::vector<uint8_t> bytes = game::EncodeAccount(accounttest::Samples()[1].account);
    const std::string save(bytes.begin(), bytes.end());
    const std::string game = DUEL_GAME;
    const std::string play = " --headless --levels 1 --seed 3";

    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> plant;  // in a fresh data folder
        std::string args;                                   // after the game, with {dir} for the folder
        bool unprivileged;
        int status;
        std::string says;  // a line of the output holds this ({dir} as above)
    };
    const auto fifo = [](const char* name) {
        return [name](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/" + name).c_str(), 0666), 0); };
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"--levels 0", nothing, "--headless --levels 0 --data-dir {dir}", false, 2,
         "--levels wants a whole number >= 1, not '0'"},
        {"a window larger than any screen", nothing, "--size 99999x99999 --data-dir {dir}", false, 2,
         "--size wants WIDTHxHEIGHT, each from 64 to 8192, not '99999x99999'"},
        {"--data-dir naming a file", [](const std::string& dir) { std::ofstream(dir + "/file") << "mine"; },
         play + " --data-dir {dir}/file", false, 2, "the data folder {dir}/file is not a folder"},
        {"--data-dir that cannot be written", [](const std::string& dir) { fs::create_directory(dir + "/closed"); },
         play + " --data-dir {dir}/closed", true, 2, "cannot write in the data folder {dir}/closed: permission denied"},
        {"a save nobody may read",
         [&](const std::string& dir) {
             std::ofstream(dir + "/SaveData.nak", std::ios::binary) << save;
             ::chmod((dir + "/SaveData.nak").c_str(), 0);
         },
         play + " --data-dir {dir}", true, 1, "cannot read {dir}/SaveData.nak: permission denied"},
        {"a FIFO for the save", fifo("SaveData.nak"), play + " --data-dir {dir}", false, 1,
         "{dir}/SaveData.nak is not a regular file"},
        {"a FIFO for the log", fifo("duel.log"), play + " --data-dir {dir}", false, 0,
         "no log file: {dir}/duel.log is not a regular file"},
        {"a FIFO for the events", fifo("events.jsonl"), play + " --data-dir {dir}", false, 0,
         "{dir}/events.jsonl is not a regular file"},
        {"a FIFO for the settings", fifo("settings.json"), play + " --data-dir {dir}", false, 0,
         "{dir}/settings.json is not a regular file"},
        {"a FIFO for the remote values", fifo("remote_config.json"), play + " --data-dir {dir}", false, 0,
         "{dir}/remote_config.json is not a regular file"},
        {"a FIFO for the levels", fifo("levels.json"), play + " --data-dir {dir}", false, 0,
         "{dir}/levels.json is not a regular file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.path() + "/run" + std::to_string(n++);
        fs::create_directory(dir);
        ::chmod(dir.c_str(), 0777);
        c.plant(dir);
        const auto fill = [&](std::string text) {
            for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
            return text;
        };
        std::string command = "cd " + dir + " && DUEL_LEVELS_FILE=" + dir + "/levels.json timeout 120 ";
        if (c.unprivileged) command += duel_test::UnprivilegedCommandPrefix();
        // The console shows warnings and errors, so that the test sees what the log file holds.
        const GameRun run = Shell(command + game + " " + fill(c.args));
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(fill(c.says)), std::string::npos) << run.out;
        if (c.status == 0) {
            EXPECT_NE(run.out.find("done after 1 levels"), std::string::npos) << run.out;
        }
        if (std::string(c.name) == "a save nobody may read") {
            ::chmod((dir + "/SaveData.nak").c_str(), 0600);
            EXPECT_EQ(Slurp(dir + "/SaveData.nak"), save) << "the save is as it was";
            EXPECT_FALSE(fs::exists(dir + "/SaveData.nak.bad"));
        }
        if (std::string(c.name) == "--data-dir naming a file") {
            EXPECT_EQ(Slurp(dir + "/file"), "mine");
        }
    }
}

}  // namespace

// The display server dies under a running game: the game ends at once with one line and status
// 1, no sanitizer report of a teardown run from inside Xlib, and the save as it was.
TEST(DuelStart, ALostDisplayEndsTheGameCleanlyWithTheSaveIntact) {
    if (Shell("command -v Xvfb").status != 0) GTEST_SKIP() << "no Xvfb";
    accounttest::TempDir tmp;
    const std::string d = tmp.path();
    const std::string script = "Xvfb -displayfd 3 -screen 0 800x1200x24 3>" + d +
                               "/display 2>/dev/null & X=$!\n"
                               "for i in $(seq 100); do [ -s " +
                               d +
                               "/display ] && break; sleep 0.1; done\n"
                               "DISPLAY=:$(cat " +
                               d + "/display) timeout 120 " + std::string(DUEL_GAME) + " --data-dir " + d + "/data > " + d +
                               "/out 2>&1 & G=$!\n"
                               "for i in $(seq 300); do grep -q 'OnSceneLoaded: Level' " +
                               d +
                               "/data/duel.log 2>/dev/null && break; sleep 0.1; done\n"
                               "sleep 1; cp " +
                               d + "/data/SaveData.nak " + d +
                               "/before\n"
                               "kill $X; wait $G; echo \"status $?\"\n";
    const GameRun run = Shell(script);
    const std::string out = Slurp(d + "/out");
    EXPECT_NE(run.out.find("status 1"), std::string::npos) << run.out << out;
    EXPECT_NE(out.find("duel: the display was lost; the game ends"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_FALSE(Slurp(d + "/before").empty());
    EXPECT_EQ(Slurp(d + "/data/SaveData.nak"), Slurp(d + "/before"));
}
