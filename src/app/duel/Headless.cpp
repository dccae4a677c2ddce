#include "app/duel/Headless.h"

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/DataDir.h"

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
    launch.log = std::make_unique<eng::FileLogSink>(eng::DataDir::Path() + "/" + kLogFile);
    launch.botSeed = SeedRandom(*parsed);
    content::RegisterScenes();
    launch.options = std::move(parsed);
    return launch;
}

uint32_t SeedRandom(const Options& options) {
    if (!options.seed) return std::random_device{}();
    eng::Random::InitState(*options.seed);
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
