// A saving process killed at random moments never leaves a save that fails to load: the file
// holds the last completed record or the one being written.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDir.h"

namespace {

namespace fs = std::filesystem;

// Saves records with Level 1, 2, 3, ... and reports each completed one on the pipe.
[[noreturn]] void SaveForever(int reportFd, int firstLevel) {
    eng::Log::SetConsoleEnabled(false);
    auto& a = game::AccountMgr::AccountData;
    a = game::AccountData{};
    a.Upgrades[game::UpgradeType::Health] = 0;
    a.Upgrades[game::UpgradeType::Damage] = 0;
    for (int level = firstLevel;; ++level) {
        a.Level = level;
        a.Currency = level * 10;
        game::AccountMgr::Save();
        const int32_t done = level;
        if (write(reportFd, &done, sizeof done) != sizeof done) _exit(3);
    }
}

TEST(SaveCrashTest, KilledAtRandomMomentsTheFileAlwaysLoadsWithTheLastOrTheNextRecord) {
    const fs::path dir = fs::temp_directory_path() / ("duel-crash-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    eng::DataDir::SetPath(dir.string());
    const std::string file = game::AccountMgr::FilePath();
    double saveUs = 0.0;

    // Kill moments spread over the first few saves of each child, whatever this machine's speed:
    // time some saves here first.
    {
        auto& a = game::AccountMgr::AccountData;
        a = game::AccountData{};
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) game::AccountMgr::Save();
        saveUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 20.0;
        fs::remove(file);
    }
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 2000 + static_cast<int>(saveUs * 4.0));
    int lastCompleted = 0;
    int killsDuringWork = 0;
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(fds[1], lastCompleted + 1);
        }
        close(fds[1]);
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        int32_t reported = 0;
        int count = 0;
        while (read(fds[0], &reported, sizeof reported) == sizeof reported) {
            lastCompleted = reported;
            ++count;
        }
        close(fds[0]);
        killsDuringWork += count > 0 ? 1 : 0;

        if (!fs::exists(file)) {
            ASSERT_EQ(lastCompleted, 0) << "a completed save must leave a file";
            continue;
        }
        std::FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes;
        uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        auto loaded = game::DecodeAccount(bytes);
        ASSERT_TRUE(loaded) << "round " << round << ": " << loaded.error();
        // Either the last completed record, or the one whose rename landed just before the kill.
        EXPECT_TRUE(loaded->Level == lastCompleted || loaded->Level == lastCompleted + 1)
            << "round " << round << ": file has " << loaded->Level << ", last completed " << lastCompleted;
        EXPECT_EQ(loaded->Currency, loaded->Level * 10);
        lastCompleted = loaded->Level;
    }
    EXPECT_GT(killsDuringWork, kRounds / 10) << "kills should land while saves are running (one save: " << saveUs << " us)";
    fs::remove_all(dir);
}

}  // namespace
