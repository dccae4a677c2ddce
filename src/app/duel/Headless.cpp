#include "app/duel/Headless.h"

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "account/AccountMgr.h"
#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/DirLock.h"

namespace duelapp {

Launch::Launch() = default;
Launch::Launch(Launch&&) noexcept = default;
Launch::~Launch() = default;

Launch Begin(int argc, char** argv) {
    Launch launch;
    std::string error;
    std::optional<Options> parsed = ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), Usage().c_str());
        launch.exitCode = 2;
        return launch;
    }
    if (parsed->help) {
        std::printf("%s", Usage().c_str());
        return launch;
    }
    if (!parsed->dataDir.empty()) eng::DataDir::SetPath(parsed->dataDir);
    // A folder that cannot hold the save would lose every level played: refused at once.
    if (const std::string problem = eng::DataDir::Problem(); !problem.empty()) {
        std::fprintf(stderr, "duel: %s (choose another with --data-dir DIR)\n", problem.c_str());
        launch.exitCode = 2;
        return launch;
    }
    const std::string dir = eng::DataDir::Path();
    launch.lock = std::make_unique<eng::DirLock>();
    switch (launch.lock->Acquire(dir, error)) {
        case eng::DirLock::Result::Locked: break;
        case eng::DirLock::Result::Busy:
            std::fprintf(stderr, "another game is using %s\n", dir.c_str());
            launch.exitCode = 1;
            return launch;
        case eng::DirLock::Result::Failed:
            // A folder that cannot be locked (a file system without locks) still plays.
            eng::Log::Warning("Data folder: " + error + "; a second game on it would not be stopped");
            break;
    }
    // A save that is there but cannot be read may be whole: the game stops rather than play
    // a new account beside it, and leaves it as it is.
    if (const std::string problem = game::AccountMgr::ReadProblem(); !problem.empty()) {
        std::fprintf(stderr,
                     "duel: %s\nThe save file is left as it is and the game stops, so that nothing of it is lost; "
                     "let the game read and write it, or move it away to start a new account.\n",
                     problem.c_str());
        launch.exitCode = 1;
        return launch;
    }
    launch.log = std::make_unique<eng::FileLogSink>(eng::DataDir::Path() + "/" + kLogFile);
    if (!launch.log->IsOpen()) std::fprintf(stderr, "duel: no log file: %s\n", launch.log->error().c_str());
    launch.botSeed = SeedRandom(*parsed);
    content::RegisterScenes();
    launch.options = std::move(parsed);
    return launch;
}

uint32_t SeedRandom(const Options& options) {
    if (!options.seed) return std::random_device{}();
    eng::Random::InitState(*options.seed);
    // The bot gets only the low 32 bits, so seed 4294967298 gives it 2.
    return static_cast<uint32_t>(*options.seed);
}

content::Bot::Options HeadlessBotOptions(const Options& options, uint32_t botSeed) {
    content::Bot::Options botOptions;
    // The headless bot is the profile "bot" of the player profiles.
    if (std::optional<content::PlayerProfile> profile = content::FindProfile("bot")) {
        botOptions.profile = *profile;
    } else {
        eng::Log::Error("Profiles: no profile \"bot\"; the bot plays as built");
    }
    botOptions.levels = options.levels;
    botOptions.seed = botSeed;
    return botOptions;
}

int PlayHeadless(const Options& options, uint32_t botSeed) {
    content::Bot bot(HeadlessBotOptions(options, botSeed));
    eng::SceneManager::LoadScene(content::kStartupScene);
    bot.Run();
    eng::Engine::Quit();
    eng::Engine::Reset();
    return bot.Stuck() ? 1 : 0;
}

}  // namespace duelapp
