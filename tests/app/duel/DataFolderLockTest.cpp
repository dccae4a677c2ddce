// One game per data folder: a second game on a folder that another process holds refuses to
// start, says which folder, and leaves every file there as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/storage/DirLock.h"

namespace fs = std::filesystem;

namespace {

struct DataFolderLockTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        static int n = 0;
        dir = fs::temp_directory_path() / ("lock-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheNextOnceItLetsGo) {
    std::string error;
    eng::DirLock first, second, elsewhere;
    ASSERT_EQ(first.Acquire(dir.string(), error), eng::DirLock::Result::Locked) << error;
    EXPECT_EQ(second.Acquire(dir.string(), error), eng::DirLock::Result::Busy);
    EXPECT_FALSE(second.held());
    const fs::path other = dir / "other";
    fs::create_directories(other);
    EXPECT_EQ(elsewhere.Acquire(other.string(), error), eng::DirLock::Result::Locked) << "another folder is free";
    first.Release();
    EXPECT_EQ(second.Acquire(dir.string(), error), eng::DirLock::Result::Locked) << error;
    EXPECT_EQ(eng::DirLock().Acquire((dir / "missing").string(), error), eng::DirLock::Result::Failed);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the game; its exit status, with what it wrote to stderr.
int RunGame(const std::vector<std::string>& args, std::string& err) {
    const fs::path errFile = fs::temp_directory_path() / ("lock-test-err-" + std::to_string(::getpid()));
    std::string cmd = std::string(DUEL_GAME);
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(cmd.c_str());
    err = ReadAll(errFile);
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataFolderLockTest, ASecondGameOnTheFolderRefusesAndTouchesNothing) {
    // The folder as a running game leaves it: a save, a log, its events.
    const std::vector<std::string> files = {"SaveData.nak", "duel.log", "events.jsonl"};
    for (const std::string& f : files) std::ofstream(dir / f, std::ios::binary) << "kept bytes of " << f;
    std::string error;
    eng::DirLock running;  // this process stands for the game that plays there
    ASSERT_EQ(running.Acquire(dir.string(), error), eng::DirLock::Result::Locked) << error;
    const auto before = fs::last_write_time(dir / "SaveData.nak");

    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        std::vector<std::string> args = {"--data-dir", dir.string(), "--levels", "1", "--seed", "5"};
        if (headless) args.push_back("--headless");
        std::string err;
        EXPECT_EQ(RunGame(args, err), 1);
        EXPECT_NE(err.find("another game is using " + dir.string()), std::string::npos) << err;
        for (const std::string& f : files) EXPECT_EQ(ReadAll(dir / f), "kept bytes of " + f) << f;
        EXPECT_EQ(fs::last_write_time(dir / "SaveData.nak"), before);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names.size(), files.size() + 1) << "only the lock file is new";
    }

    // Once the first game is gone, the folder plays again.
    running.Release();
    std::string err;
    EXPECT_EQ(RunGame({"--headless", "--data-dir", dir.string(), "--levels", "1", "--seed", "5"}, err), 0) << err;
}

}  // namespace
