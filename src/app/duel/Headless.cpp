#include "app/duel/Headless.h"

#include "content/Bot.h"
#include "content/Scenes.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneManager.h"

namespace duelapp {

int PlayHeadless(const Options& options, uint32_t botSeed) {
    content::Bot::Options botOptions;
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
