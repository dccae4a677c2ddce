#pragma once
// The headless game: a bot plays at a fixed frame time. Shared by the desktop entry point and
// the WebAssembly one, so that both print the same lines for the same seed.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/duel/Options.h"
#include "content/Bot.h"

namespace eng {
class DirLock;
class FileLogSink;
}  // namespace eng

namespace duelapp {

// The log file in the data folder, beside the save.
inline constexpr const char* kLogFile = "duel.log";

// What the entry points do first, before the choice between a window and the bot: read the
// options (for --help, or bad ones with the usage, there is nothing to run), point the data
// folder where asked and take its lock (a second game on the folder says "another game is
// using DIR" and exits 1, before it touches any file there), open the log file there, seed the
// random source, register the scenes.
struct Launch {
    std::optional<Options> options;  // none: exit with exitCode
    int exitCode = 0;
    std::unique_ptr<eng::DirLock> lock;     // the data folder's, for the whole run
    std::unique_ptr<eng::FileLogSink> log;  // removes itself from the log when it goes
    uint32_t botSeed = 0;
    Launch();
    Launch(Launch&&) noexcept;
    ~Launch();
};
Launch Begin(int argc, char** argv);

// The bot of the headless game: the player profile "bot", the levels asked for, its seed.
content::Bot::Options HeadlessBotOptions(const Options& options, uint32_t botSeed);

// Plays until the bot is done (options.levels finished duels; 0: for ever). 0, or 1 when a
// level got stuck.
int PlayHeadless(const Options& options, uint32_t botSeed);

// Seeds the global random source from --seed, where one is given, and returns the bot's seed:
// the same number, or a fresh one from the system without --seed.
uint32_t SeedRandom(const Options& options);

}  // namespace duelapp
