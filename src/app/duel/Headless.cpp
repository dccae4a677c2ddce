#include "app/duel/Headless.h"

#include <optional>
#include <random>

#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"

namespace duelapp {

uint32_t SeedRandom(const Options& options) {
    if (!options.seed) return std::random_device{}();
    eng::Random::InitState(*options.seed);
    return static_cast<uint32_t>(*options.seed);
}

int PlayHeadless(const Options& options, uint32_t botSeed) {
    content::Bot::Options botOptions;
    // The headless bot is the profile "bot" of the player profiles.
    if (std::optional<content::PlayerProfile> profile = content::FindProfile("bot")) {
        botOptions.profile = *profile;
    } else {
        eng::Log::Error("Profiles: no profile \"bot\"; the bot plays as built");
    }
    botOptions.levels = options.levels;
    botOptions.seed = botSeed;
    content::Bot bot(botOptions);
    eng::SceneManager::LoadScene(content::kStartupScene);
    bot.Run();
    eng::Engine::Quit();
    eng::Engine::Reset();
    return bot.Stuck() ? 1 : 0;
}

}  // namespace duelapp
