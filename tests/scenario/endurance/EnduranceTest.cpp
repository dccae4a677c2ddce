// The bot plays level after level headless from a new account, the way a night-long run would.
// After a warm-up the process's memory must stay flat, nothing may be logged as an error, and
// the save file must hold what the bot reported. A short run is part of every test run; the
// long one (a thousand levels) carries the CTest label "long": ./test -L long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "content/Bot.h"
#include "content/Scenes.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "support/BotRecord.h"
#include "ui/TutorialMgr.h"

#if defined(__SANITIZE_ADDRESS__)
#define DUEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUEL_ASAN 1
#endif
#endif
#ifdef DUEL_ASAN
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;

// Levels played before the memory is first read: pools, caches, the sound history and the
// allocator's own lists have their size by then.
constexpr int kWarmupLevels = 10;
// Allowed growth of memory between the end of the warm-up and the end of the run.
constexpr double kGrowthBoundMiB = 8.0;

// Memory in use, in MiB. Resident set size from /proc/self/statm; under AddressSanitizer the
// resident size mostly shows its quarantine of freed blocks, so the live heap is read instead.
double MemoryMiB() {
#ifdef DUEL_ASAN
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#endif
}

struct Endurance : bot_test::BotRunTest {
    Endurance() : BotRunTest("endurance") {}
    void SetUp() override {
        BotRunTest::SetUp();
        eng::Audio::SetOutput(nullptr);
    }

    void Play(int levels) {
        ASSERT_GT(levels, kWarmupLevels);
        eng::LogCapture log;
        eng::Random::InitState(11);
        content::RegisterScenes();
        content::Bot::Options options;
        options.levels = levels;
        options.seed = 11;
        // Only the last lines are kept for the failure message; the bot keeps all of them.
        options.output = [](const std::string&) {};
        content::Bot bot(options);
        eng::SceneManager::LoadScene(content::kStartupScene);

        // A level takes well under a game minute; a bot that hangs fails instead of spinning.
        const uint64_t frameBudget = 60ull * 60ull * 2ull * static_cast<uint64_t>(levels);
        uint64_t frames = 0;
        double warm = -1.0, peak = 0.0;
        int errorCount = 0;
        std::ostringstream errors;
        // The capture is emptied as the run goes, so that its own lines do not count as growth.
        auto takeErrors = [&] {
            for (const eng::LogEntry& e : log.Entries()) {
                if (e.level != eng::LogLevel::Error) continue;
                if (++errorCount <= 20) errors << e.message << "\n";
            }
            log.Clear();
        };
        while (!bot.Done() && frames < frameBudget) {
            bot.Tick();
            ++frames;
            if (frames % 600 == 0) takeErrors();
            if (warm < 0.0 && bot.tally().levels >= kWarmupLevels) {
                takeErrors();
                warm = MemoryMiB();
            }
            if (warm >= 0.0 && frames % 600 == 0) peak = std::max(peak, MemoryMiB());
        }
        takeErrors();
        const double end = MemoryMiB();
        peak = std::max(peak, end);

        const std::vector<std::string>& lines = bot.lines();
        std::ostringstream tail;
        for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) tail << lines[i] << "\n";
        SCOPED_TRACE("last lines of the bot:\n" + tail.str());
        ASSERT_TRUE(bot.Done()) << "the bot did not finish in " << frames << " frames";
        ASSERT_FALSE(bot.Stuck());
        EXPECT_EQ(bot.tally().levels, levels);

        // Memory: flat after the warm-up.
        ASSERT_GE(warm, 0.0);
        std::printf("memory after level %d: %.1f MiB, at the end (level %d): %.1f MiB, peak %.1f MiB\n", kWarmupLevels, warm,
                    levels, end, peak);
        EXPECT_LT(peak - warm, kGrowthBoundMiB) << "memory grew from " << warm << " MiB to " << peak << " MiB";

        // No error line in the whole run.
        EXPECT_EQ(errorCount, 0) << errors.str();

        // The save file, read back as the next launch would, holds what the bot reported.
        const bot_test::BotRecord r = bot_test::ReadBotLines(lines);
        EXPECT_EQ(r.wins + r.losses, levels);
        const game::AccountData a = bot_test::ExpectSaveHolds(dir / "SaveData.nak", r);
        EXPECT_EQ(a, game::AccountMgr::AccountData);
    }
};

TEST_F(Endurance, FortyLevelsKeepMemoryFlatAndTheSaveTrue) { Play(40); }

// Run by the "long" test of tests/CMakeLists.txt (./test -L long).
TEST_F(Endurance, DISABLED_AThousandLevelsKeepMemoryFlatAndTheSaveTrue) { Play(1000); }

}  // namespace
